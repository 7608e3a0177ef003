/*
 * Builds the parts of a ship record that take more than one plain store: its counted name, and the
 * standard contents of a new ship.
 */
#include "data/ship_record.h"

#include <algorithm>
#include <cassert>

#include "text/counted_text.h"

namespace gx {

void ShipRecord::setName(std::string_view text) { storeCountedText(field(kName, kNameWidth), text); }

void ShipRecord::makeStandardShip(const Template& shipTemplate, std::span<const std::uint8_t> stamp) {
  assert(stamp.size() < kBuiltStampWidth);
  // Zeroes bytes 42 to 155, Sector, Owner and MakerCode among them, so the caller must set those
  // three afterwards.
  fill(kAuxBlockA, kLength - kAuxBlockA, 0);
  // The stamp is stored as it comes, count byte first; blanks fill the field.
  std::span<std::uint8_t> built = field(kBuiltStamp, kBuiltStampWidth);
  std::fill(built.begin(), built.end(), std::uint8_t{0x20});
  std::copy(stamp.begin(), stamp.end(), built.begin());
  storeCountedText(field(kAuxText, kAuxTextWidth), "");
  setInUse(1);
  setU32(kSpecLongA, shipTemplate.specLongA);
  setU32(kSpecLongB, shipTemplate.specLongB);
  setU8(kSpecByteA, shipTemplate.specByteA);
  setU8(kClassCode, shipTemplate.classCode);
  setU8(kSpecByteB, shipTemplate.specByteB);
  // Bytes 146 to 155 become blanks; the block's first two stay NUL from the first fill.
  fill(kAuxBlockD + 2, 10, 0x20);
}

}  // namespace gx
