#pragma once

#include <string_view>

#include "data/bytes.h"

namespace gx {

// The length of a ship record in GXSHIP.DAT. (Tools read it here too.)
inline constexpr std::size_t kShipRecordLength = 156;

// The fields of a ship of GXSHIP.DAT (156 bytes), over the bytes that Bytes
// holds (a record of its own) or views (a record where it lies).
template <typename Bytes>
class ShipFields : public Bytes {
 public:
  using Bytes::Bytes;

  static constexpr std::size_t kName = 0;
  static constexpr std::size_t kAuxBlockA = 42;   // 4 bytes
  static constexpr std::size_t kBuiltStamp = 46;  // counted text of 30
  static constexpr std::size_t kBuiltStampWidth = 31;
  static constexpr std::size_t kAuxText = 77;  // counted text of 10
  static constexpr std::size_t kAuxTextWidth = 11;
  static constexpr std::size_t kInUse = 88;
  static constexpr std::size_t kSpecLongA = 89;
  static constexpr std::size_t kSpecLongB = 93;
  static constexpr std::size_t kSpecByteA = 97;
  static constexpr std::size_t kSector = 102;
  static constexpr std::size_t kOwner = 106;
  static constexpr std::size_t kClassCode = 112;
  static constexpr std::size_t kMakerCode = 113;
  static constexpr std::size_t kSpecByteB = 117;
  static constexpr std::size_t kAuxBlockC = 142;  // 2 bytes
  static constexpr std::size_t kAuxBlockD = 144;  // 12 bytes

  std::span<const std::uint8_t> name() const { return this->field(kName, kNameWidth); }
  std::span<const std::uint8_t> builtStamp() const { return this->field(kBuiltStamp, kBuiltStampWidth); }
  std::uint8_t inUse() const { return this->u8(kInUse); }
  std::uint32_t specLongA() const { return this->u32(kSpecLongA); }
  std::uint32_t specLongB() const { return this->u32(kSpecLongB); }
  std::uint8_t specByteA() const { return this->u8(kSpecByteA); }
  std::uint8_t specByteB() const { return this->u8(kSpecByteB); }
  std::uint16_t sector() const { return this->u16(kSector); }
  std::int16_t owner() const { return this->i16(kOwner); }
  std::uint8_t classCode() const { return this->u8(kClassCode); }
  std::uint8_t makerCode() const { return this->u8(kMakerCode); }

  // Derived states.
  bool isEmpty() const { return this->u8(kName) == 0; }
  bool isFree() const { return isEmpty() || inUse() == 0; }
  bool countsAsDeleted() const { return sector() == 0; }
  bool isPrivatelyOwned() const { return owner() > 0; }
  bool isCorporateOwned() const { return owner() < 0; }
};

// A ship record of its own.
class ShipRecord : public ShipFields<RecordBytes<kShipRecordLength>> {
 public:
  using ShipFields::ShipFields;

  void setName(std::string_view text);
  void setInUse(std::uint8_t value) { setU8(kInUse, value); }
  void setSector(std::uint16_t value) { setU16(kSector, value); }
  void setOwner(std::int16_t value) { setI16(kOwner, value); }
  void setMakerCode(std::uint8_t value) { setU8(kMakerCode, value); }

  // A new ship: every byte from AuxBlockA on gets the value of a standard
  // ship, AuxBlockC included (two NUL bytes), the template's fields and the
  // built stamp as given; InUse 1; Name, Sector, Owner and MakerCode are left
  // for the caller.
  struct Template {
    std::uint8_t classCode;
    std::uint32_t specLongA;
    std::uint32_t specLongB;
    std::uint8_t specByteA;
    std::uint8_t specByteB;
  };
  void makeStandardShip(const Template& shipTemplate, std::span<const std::uint8_t> stamp);
};

// A ship where it lies, in a block read ahead.
using ShipView = ShipFields<RecordView<kShipRecordLength>>;

}  // namespace gx
