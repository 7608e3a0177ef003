#pragma once

#include "data/bytes.h"

namespace gx {

// A player of GXUSER.DAT (1426 bytes). Only five fields mean anything here;
// the rest is carried.
class PlayerRecord : public RecordBytes<1426> {
 public:
  using RecordBytes::RecordBytes;

  static constexpr std::size_t kName = 0;
  static constexpr std::size_t kLossMark = 86;
  static constexpr std::size_t kSector = 1401;
  static constexpr std::size_t kInUse = 1405;
  static constexpr std::size_t kShipNumber = 1418;

  std::span<const std::uint8_t> name() const { return field(kName, kNameWidth); }
  std::uint16_t lossMark() const { return u16(kLossMark); }
  std::uint16_t sector() const { return u16(kSector); }
  std::uint8_t inUse() const { return u8(kInUse); }
  std::uint16_t shipNumber() const { return u16(kShipNumber); }
  void setShipNumber(std::uint16_t number) { setU16(kShipNumber, number); }

  // Derived states.
  bool isEmpty() const { return u8(kName) == 0; }
  bool isDeleted() const { return !isEmpty() && inUse() == 0; }
  bool isShipDestroyed() const { return !isEmpty() && sector() == 0 && lossMark() != 0; }
  // A player who plays: a record that holds one, neither deleted nor with
  // his ship destroyed.
  bool isActive() const { return !isEmpty() && !isDeleted() && !isShipDestroyed(); }
};

}  // namespace gx
