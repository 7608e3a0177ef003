#pragma once

#include <cstdint>

namespace gx {

// Who a ship's owner code names: 0 nobody, n > 0 player n, c <= -10
// corporation -c - 10. Codes -1 to -9 name no record at all.
enum class OwnerKind { kNobody, kPlayer, kCorporation, kInvalid };

constexpr OwnerKind ownerKind(std::int16_t code) {
  if (code == 0) return OwnerKind::kNobody;
  if (code > 0) return OwnerKind::kPlayer;
  return code <= -10 ? OwnerKind::kCorporation : OwnerKind::kInvalid;
}

// The corporation number of a corporation's owner code.
constexpr int corporationNumber(std::int16_t code) { return -static_cast<int>(code) - 10; }

}  // namespace gx
