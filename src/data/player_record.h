#pragma once

#include "data/bytes.h"

namespace gx {

// The length of a player record in GXUSER.DAT. (Tools read it here too.)
inline constexpr std::size_t kPlayerRecordLength = 1426;

// The fields of a player of GXUSER.DAT (1426 bytes), over the bytes that
// Bytes holds or views. Only five fields mean anything here; the rest is
// carried.
template <typename Bytes>
class PlayerFields : public Bytes {
 public:
  using Bytes::Bytes;

  static constexpr std::size_t kName = 0;
  static constexpr std::size_t kLossMark = 86;
  static constexpr std::size_t kSector = 1401;
  static constexpr std::size_t kInUse = 1405;
  static constexpr std::size_t kShipNumber = 1418;

  std::span<const std::uint8_t> name() const { return this->field(kName, kNameWidth); }
  std::uint16_t lossMark() const { return this->u16(kLossMark); }
  std::uint16_t sector() const { return this->u16(kSector); }
  std::uint8_t inUse() const { return this->u8(kInUse); }
  std::uint16_t shipNumber() const { return this->u16(kShipNumber); }

  // Derived states.
  bool isEmpty() const { return this->u8(kName) == 0; }
  bool isDeleted() const { return !isEmpty() && inUse() == 0; }
  bool isShipDestroyed() const { return !isEmpty() && sector() == 0 && lossMark() != 0; }
  // A player who plays: a record that holds one, neither deleted nor with
  // his ship destroyed.
  bool isActive() const { return !isEmpty() && !isDeleted() && !isShipDestroyed(); }
};

// A player record of its own.
class PlayerRecord : public PlayerFields<RecordBytes<kPlayerRecordLength>> {
 public:
  using PlayerFields::PlayerFields;
  void setShipNumber(std::uint16_t number) { setU16(kShipNumber, number); }
};

// A player where he lies, in a block read ahead.
using PlayerView = PlayerFields<RecordView<kPlayerRecordLength>>;

}  // namespace gx
