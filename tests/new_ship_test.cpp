// New ships from the three templates: their bytes, their names, and the
// player's move onto them.

#include <gmock/gmock.h>

#include "transcript.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

using fixture::Bytes;
using fixture::Player;
using fixture::Ship;

// What differs between the three templates; newShipRecord fixes the rest. A name has room for 41
// characters, bytes 1 to 41 of the record.
struct Expected {
  std::string name;
  std::uint8_t classCode;
  std::uint32_t specLongA, specLongB;
  std::uint8_t specByteA, specByteB;
};

// Stores the low width bytes of value, lowest first: 40000 (0x9C40) at 102 with width 2 puts 0x40
// at 102 and 0x9C at 103. The caller keeps at + width within the record.
void put(Bytes& r, std::size_t at, std::uint32_t value, int width) {
  for (int k = 0; k < width; ++k) r[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// The record of a new ship, byte by byte as the game expects it.
Bytes newShipRecord(const Expected& e, std::uint16_t sector, std::int16_t owner, std::uint8_t maker,
                    const std::string& stamp) {
  // Bytes that no line below sets, such as 42 to 45, stay zero and are compared too, so a stray
  // byte in a gap fails the test.
  Bytes r(156, 0);
  // A count byte, then the name padded with spaces to 41 characters: "Galileo" gives 7, its
  // letters at 1 to 7 and spaces at 8 to 41.
  r[0] = static_cast<std::uint8_t>(e.name.size());
  for (std::size_t k = 1; k < 42; ++k) r[k] = k <= e.name.size() ? e.name[k - 1] : ' ';
  // The count of the stamp's characters. The stamp passed in must have at least 28 of them; the
  // two spaces after it are not counted.
  r[46] = 28;
  for (std::size_t k = 0; k < 28; ++k) r[47 + k] = stamp[k];
  r[75] = r[76] = ' ';
  r[77] = 0;
  for (std::size_t k = 78; k < 88; ++k) r[k] = ' ';
  r[88] = 1;
  put(r, 89, e.specLongA, 4);
  put(r, 93, e.specLongB, 4);
  r[97] = e.specByteA;
  put(r, 102, sector, 2);
  put(r, 106, static_cast<std::uint16_t>(owner), 2);
  r[112] = e.classCode;
  r[113] = maker;
  r[117] = e.specByteB;
  for (std::size_t k = 146; k < 156; ++k) r[k] = ' ';
  return r;
}

class NewShipTest : public RunTest {};

// Ann, Bo and Cy each leave the crowded ship by a different template, into the free records 2, 3
// and 4, while Di stays aboard.
TEST_F(NewShipTest, TheThreeTemplatesByteForByte) {
  game.shipRecords(5).playerRecords(5);
  game.add(Ship{.number = 1, .name = "Crowd", .owner = 0, .sector = 20});
  game.add(Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  game.add(Player{.number = 2, .name = "Bo", .sector = 21, .ship = 1});
  // 40000 does not fit a signed 16-bit number, so ship 4 shows whether the sector is carried over
  // as an unsigned one.
  game.add(Player{.number = 3, .name = "Cy", .sector = 40000, .ship = 1});
  game.add(Player{.number = 4, .name = "Di", .sector = 20, .ship = 1});
  // Each new ship takes one draw, and its maker byte follows: 0.0 gives 0, the draw just under 1
  // gives 26 and 0.5 gives 13, as 27 times the draw rounded down would.
  random = {0.0, 0.99999999999, 0.5};
  // Refused keys at the menu: an arrow and F5 give one tone each.
  RunResult result = run("y\x1b[A\x1b[15~1" "y2" "y9x3" "n");
  EXPECT_EQ(result.exitStatus, 0);
  // The arrow, F5, the 9 and the x. The 1 inside F5's sequence must not choose a template.
  EXPECT_EQ(result.bells, 4);
  const std::string stamp = "07:05:09 PM Thu Jan 5,  2007";
  // The number in a name counts the new ships, Galileo included: the third ship is #3 although the
  // second carries no number.
  EXPECT_EQ(ship(2), newShipRecord({"GX Bug Fix #1", 1, 0, 30, 20, 0}, 20, 1, 0, stamp));
  EXPECT_EQ(ship(3), newShipRecord({"Galileo", 0, 30, 1, 1, 1}, 21, 2, 26, stamp));
  EXPECT_EQ(ship(4), newShipRecord({"GX Bug Fix #3", 2, 0, 30, 10, 0}, 40000, 3, 13, stamp));
  EXPECT_EQ(shipFile().size(), 5u * 156);
  EXPECT_EQ(ship(1), fixture::recordOf(before.shipFile, 1, 156)) << "the crowded ship is never written";

  // A move changes just the ship number in bytes 1418 and 1419, low byte first; the rest of the
  // player's record, sector included, stays. Player 4 keeps the whole record.
  for (int p = 1; p <= 4; ++p) {
    Bytes expected = fixture::recordOf(before.playerFile, p, 1426);
    if (p <= 3) {
      expected[1418] = static_cast<std::uint8_t>(p + 1);
      expected[1419] = 0;
    }
    EXPECT_EQ(player(p), expected) << "player " << p;
  }
  EXPECT_THAT(result.out, HasSubstr("Created ship 'GX Bug Fix #1' (Markham Space Technologies Merchant Cruiser) in record 2 "
                            "\r\n"));
  EXPECT_THAT(result.out, HasSubstr("Created ship 'Galileo' (Kvertoo *** Escape Pod ***) in record 3 \r\n"));
  EXPECT_THAT(result.out, HasSubstr("Created ship 'GX Bug Fix #3' (Bofors Scout Maurader) in record 4 \r\n"));
}

TEST_F(NewShipTest, CounterNamesGrowAndTheStampFollowsTheClock) {
  game.shipRecords(13).playerRecords(12);
  game.add(Ship{.number = 1, .name = "Crowd", .owner = 0, .sector = 20});
  for (int p = 1; p <= 11; ++p) game.add(Player{.number = p, .name = "P" + std::to_string(p), .sector = 20, .ship = 1});
  // The last field, 50, is enough to carry 23:59:59 into the next second, and with it the day,
  // month and year.
  clock = {1999, 12, 31, 23, 59, 59, 50};
  std::string keys;
  for (int p = 1; p <= 11; ++p) keys += "y1";
  RunResult result = run(keys);
  EXPECT_EQ(result.exitStatus, 0);
  const Bytes tenth = ship(11);
  EXPECT_EQ(tenth[0], 14);
  EXPECT_EQ(std::string(tenth.begin() + 1, tenth.begin() + 15), "GX Bug Fix #10");
  // The count byte 28, the stamp and its two uncounted spaces. The weekday is that of 1 January
  // 2000, while the year reads 1912. The literal is split because \x1c would otherwise take the
  // digits after it into the escape.
  EXPECT_EQ(std::string(tenth.begin() + 46, tenth.begin() + 77), "\x1c" "12:00:00 AM Sat Jan 1,  1912  ");
  EXPECT_EQ(ship(2)[0], 13);
}

TEST_F(NewShipTest, TheEndOfInputAtAQuestionStopsTheRunAndWritesNothingMore) {
  game.shipRecords(2).playerRecords(3);
  game.add(Ship{.number = 1, .name = "Crowd", .owner = 0, .sector = 20});
  game.add(Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  game.add(Player{.number = 2, .name = "Bo", .sector = 20, .ship = 1});
  const std::string message =
      "gxshpfix: the input ended while a question waited for its answer; stopped here\n";
  // The input ends at the first question, at the menu, and at the menu after one refused key,
  // whose tone comes before the message.
  for (const std::string keys : {"", "y", "yx"}) {
    SCOPED_TRACE("keys " + keys);
    RunResult result = run(keys);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, std::string(keys == "yx" ? "\a" : "") + message);
    const std::string question = "Do you want to give Ann a new ship? (Y/N) ";
    // An accepted y is echoed as a capital Y before the menu follows; the refused x leaves no
    // trace in the output.
    const std::string expectedEnd = keys.empty() ? question : question + "Y\r\n" + kMenu;
    EXPECT_EQ(result.out.substr(result.out.size() - expectedEnd.size()), expectedEnd);
    expectFilesUnchanged();
    // A question still in the buffer when the program waits for a key would leave the operator
    // looking at nothing.
    EXPECT_EQ(result.readsWithUnflushedOutput, 0);
  }
}

TEST_F(NewShipTest, ARecordThatTheFileEndCutsShortIsNeverFree) {
  // Ships 1 and 2 in use; the file ends 89 bytes into ship 3, as in the
  // middle of the game's append.
  game.shipRecords(3).playerRecords(3);
  game.add(Ship{.number = 1, .name = "Crowd", .owner = 0, .sector = 20});
  game.add(Ship{.number = 2, .name = "Busy", .owner = 0, .sector = 30});
  game.add(Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  game.add(Player{.number = 2, .name = "Bo", .sector = 20, .ship = 1});
  // Its count byte is zero, as in a free record, so the length alone tells that it must not be
  // taken: 557 - 468 = 89 bytes are there and 67 are lacking.
  game.shipFile.resize(3 * 156 + 89, 0);  // reads as an empty record
  // These keys would create ships if a question came after all.
  const RunResult result = run("y1y1");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("*** Cannot fix ship belonging to Ann ***\r\n*** No ship records are available ***"))
      << result.out;
  EXPECT_THAT(result.out, Not(HasSubstr("Do you want to give"))) << "no record for a new ship, so no question";
  EXPECT_EQ(result.err,
            "gxshpfix: GXSHIP.DAT is 557 bytes long, not a whole number of 156-byte records: its last record lacks 67 "
            "bytes; no new ship is written over it\n");
  expectFilesUnchanged();
}

TEST_F(NewShipTest, ANumberPastTheEndOfTheFileAsItIsNowIsNotTaken) {
  // Ships 2 to 7 in use, ship 8 empty; while the question waits the game
  // cuts the file back to ships 1 and 2. Ship 8 would leave five records of
  // NUL bytes before it, and ship 9 is past the end too: no new ship.
  game.shipRecords(9).playerRecords(3);
  game.add(Ship{.number = 1, .name = "Crowd", .owner = 0, .sector = 20});
  for (int n = 2; n <= 7; ++n) game.add(Ship{.number = n, .name = "Busy", .owner = 0, .sector = 30});
  game.add(Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  game.add(Player{.number = 2, .name = "Bo", .sector = 20, .ship = 1});
  putGame(files, game);
  RunOptions options;
  options.keys = "y1n";
  // Position 1 is the menu's 1, so the cut comes after y was taken. The record must therefore be
  // checked again against the file's length when the ship is about to be written.
  options.beforeKey = [&](std::size_t position) {
    if (position == 1) files.cutInPlace("GXSHIP.DAT", 3 * 156);
  };
  const RunResult result = runInProcess(files, options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err,
            "gxshpfix: ship 8 lies past the ship file's end now; looking further\n"
            "gxshpfix: ship 9 lies past the ship file's end now; looking further\n");
  EXPECT_THAT(result.out, HasSubstr("*** No ship records are available ***")) << result.out;
  // Records 0 to 2 only: the refused ships have not made the file longer.
  EXPECT_EQ(shipFile().size(), 3u * 156);
}

}  // namespace
}  // namespace gx::testing
