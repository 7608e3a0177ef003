/*
 * Pins down the byte layout of the ship, player and corporation records and the meaning of owner
 * codes. Raw bytes are put at fixed offsets and read through the accessors, and for ships values
 * are also set and found again in the bytes. Tables of cases then check the states derived from
 * those fields, such as empty, free, deleted or active. The program reads and writes these records
 * in existing data files, so a shifted offset would damage them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "data/corp_record.h"
#include "data/owner_code.h"
#include "data/player_record.h"
#include "data/ship_record.h"

namespace gx {
namespace {

// Gives each byte a known value, so that a test does not depend on what a new record holds.
template <typename Record>
void fillWith(Record& record, std::uint8_t value) {
  std::fill(record.bytes().begin(), record.bytes().end(), value);
}

TEST(ShipRecordLayout, FieldsSitAtTheirOffsetsLittleEndian) {
  static_assert(ShipRecord::kLength == 156);
  ShipRecord ship;
  fillWith(ship, 0);
  // A view of the record and not a copy: the accessors below see what is written through b, and b
  // later shows what the setters wrote.
  auto b = ship.bytes();
  b[88] = 7;
  b[89] = 0x01, b[90] = 0x02, b[91] = 0x03, b[92] = 0x04;
  b[93] = 0xFF, b[94] = 0xFF, b[95] = 0xFF, b[96] = 0xFF;
  b[97] = 0x61;
  // 0x9C40 is 40000, above 32767, so a sector read as a signed number would come out negative. The
  // owner below is signed: 0xFFF5 is -11.
  b[102] = 0x40, b[103] = 0x9C;  // 40000
  b[106] = 0xF5, b[107] = 0xFF;  // -11
  b[112] = 19;
  b[113] = 29;
  b[117] = 0x99;
  EXPECT_EQ(ship.inUse(), 7);
  EXPECT_EQ(ship.specLongA(), 0x04030201u);
  EXPECT_EQ(ship.specLongB(), 0xFFFFFFFFu);
  EXPECT_EQ(ship.specByteA(), 0x61);
  EXPECT_EQ(ship.sector(), 40000);
  EXPECT_EQ(ship.owner(), -11);
  EXPECT_EQ(ship.classCode(), 19);
  EXPECT_EQ(ship.makerCode(), 29);
  EXPECT_EQ(ship.specByteB(), 0x99);

  // 0xEE appears in none of the values set below, so any byte that differs from it afterwards was
  // written by a setter.
  fillWith(ship, 0xEE);
  ship.setSector(0x1234);
  ship.setOwner(-32768);
  ship.setInUse(1);
  ship.setMakerCode(26);
  EXPECT_EQ(b[102], 0x34);
  EXPECT_EQ(b[103], 0x12);
  EXPECT_EQ(b[106], 0x00);
  EXPECT_EQ(b[107], 0x80);
  EXPECT_EQ(b[88], 1);
  EXPECT_EQ(b[113], 26);
  // Nothing else moved.
  int touched = 0;
  for (std::size_t k = 0; k < b.size(); ++k) touched += b[k] != 0xEE;
  // Two bytes each for sector and owner and one each for the in-use mark and the maker make 6.
  EXPECT_EQ(touched, 6);
}

// Byte 0 alone decides whether a record is empty, and an empty or unused record is free. Deleted
// follows from sector 0, not from the in-use mark: the third case is out of use in sector 5 and
// not deleted.
TEST(ShipRecordLayout, DerivedStates) {
  struct Case {
    std::uint8_t count, inUse;
    std::uint16_t sector;
    std::int16_t owner;
    bool empty, free, deleted, privatelyOwned, corporateOwned;
  } cases[] = {
      {0, 1, 5, 3, true, true, false, true, false},    // count 0: empty whatever else it holds
      {5, 1, 5, 3, false, false, false, true, false},  // a ship in use
      {5, 0, 5, 0, false, true, false, false, false},  // named, out of use: free, still a ship
      {5, 1, 0, -11, false, false, true, false, true},
      {5, 0, 0, 0, false, true, true, false, false},
      {5, 1, 7, -32768, false, false, false, false, true},  // the lowest code is a corporation's too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    ShipRecord ship;
    fillWith(ship, 0x41);
    ship.bytes()[0] = c.count;
    ship.setInUse(c.inUse);
    ship.setSector(c.sector);
    ship.setOwner(c.owner);
    EXPECT_EQ(ship.isEmpty(), c.empty);
    EXPECT_EQ(ship.isFree(), c.free);
    EXPECT_EQ(ship.countsAsDeleted(), c.deleted);
    EXPECT_EQ(ship.isPrivatelyOwned(), c.privatelyOwned);
    EXPECT_EQ(ship.isCorporateOwned(), c.corporateOwned);
  }
}

// A destroyed ship needs both sector 0 and a loss mark; a player is active when in use and not
// destroyed. An empty record is none of these.
TEST(PlayerRecordLayout, FieldsAndStates) {
  static_assert(PlayerRecord::kLength == 1426);
  PlayerRecord player;
  fillWith(player, 0);
  auto b = player.bytes();
  b[0] = 4;
  b[86] = 0x05;
  b[1401] = 0x40, b[1402] = 0x9C;
  b[1405] = 2;
  b[1418] = 0xFF, b[1419] = 0xFF;
  EXPECT_EQ(player.lossMark(), 5);
  EXPECT_EQ(player.sector(), 40000);
  EXPECT_EQ(player.inUse(), 2);
  EXPECT_EQ(player.shipNumber(), 65535);

  struct Case {
    std::uint8_t count, inUse;
    std::uint16_t sector, lossMark;
    bool empty, deleted, destroyed, active;
  } cases[] = {
      {0, 0, 0, 5, true, false, false, false},  // empty: neither mark, and no player
      {3, 1, 9, 0, false, false, false, true},
      {3, 0, 9, 0, false, true, false, false},
      {3, 1, 0, 5, false, false, true, false},
      {3, 0, 0, 5, false, true, true, false},
      {3, 1, 0, 0, false, false, false, true},  // sector 0 alone destroys nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    // The record is shared by the cases, so it is cleared before each one.
    fillWith(player, 0);
    b[0] = c.count;
    b[1405] = c.inUse;
    b[1401] = static_cast<std::uint8_t>(c.sector);
    b[86] = static_cast<std::uint8_t>(c.lossMark);
    EXPECT_EQ(player.isEmpty(), c.empty);
    EXPECT_EQ(player.isDeleted(), c.deleted);
    EXPECT_EQ(player.isShipDestroyed(), c.destroyed);
    EXPECT_EQ(player.isActive(), c.active);
  }
}

// The name is 42 bytes long even though the count byte says 2, so the count does not set its
// length.
TEST(CorpRecordLayout, NameOnly) {
  static_assert(CorpRecord::kLength == 110);
  CorpRecord corp;
  fillWith(corp, 'x');
  corp.bytes()[0] = 2;
  EXPECT_EQ(corp.name().size(), 42u);
  EXPECT_FALSE(corp.isEmpty());
}

// A corporation's number is -10 minus the code, so -11 gives 1 and -35 gives 25. The lowest code,
// -32768, gives 32758; its negation does not fit in 16 bits, so the sum needs a wider type.
TEST(OwnerCodes, MapToNobodyPlayersAndCorporations) {
  EXPECT_EQ(ownerKind(0), OwnerKind::kNobody);
  EXPECT_EQ(ownerKind(1), OwnerKind::kPlayer);
  EXPECT_EQ(ownerKind(32767), OwnerKind::kPlayer);
  for (int c = -9; c <= -1; ++c) EXPECT_EQ(ownerKind(static_cast<std::int16_t>(c)), OwnerKind::kInvalid);
  EXPECT_EQ(ownerKind(-10), OwnerKind::kCorporation);
  EXPECT_EQ(corporationNumber(-10), 0);
  EXPECT_EQ(corporationNumber(-11), 1);
  EXPECT_EQ(corporationNumber(-35), 25);
  EXPECT_EQ(corporationNumber(-32768), 32758);
}

}  // namespace
}  // namespace gx
