// The scans stop at a number that no occupancy list can show.

#include "transcript.h"

namespace gx::testing {
namespace {

using fixture::Player;
using fixture::Ship;

class ScanTest : public RunTest {};

TEST_F(ScanTest, NumbersThatDoNotFitAListFieldStopTheRunBeforeAnyWrite) {
  struct Case {
    std::int16_t owner;
    int playerNumber;
    const char* message;
  } cases[] = {
      {-1000, 1,
       "gxshpfix: ship 1 of GXSHIP.DAT (at byte 156) has the owner code -1000, which does not fit the four places of an "
       "occupancy list (-999 to 9999); stopped before anything was written\n"},
      {10000, 1,
       "gxshpfix: ship 1 of GXSHIP.DAT (at byte 156) has the owner code 10000, which does not fit the four places of an "
       "occupancy list (-999 to 9999); stopped before anything was written\n"},
      {0, 10000,
       "gxshpfix: player 10000 of GXUSER.DAT (at byte 14260000) is aboard ship 1, and his number is 10000, which does "
       "not fit the four places of an occupancy list (-999 to 9999); stopped before anything was written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    TempDir here;
    fixture::GameData data;
    data.shipRecords(2).playerRecords(2);
    data.add(Ship{.number = 1, .name = "Orca", .owner = c.owner, .sector = 0, .inUse = 0});
    data.add(Player{.number = c.playerNumber, .name = "Late", .sector = 5, .ship = 1});
    data.writeTo(here.path());
    RunResult result = runInProcess(here.path(), {});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, kBanner + "Scanning ship data file ... " +
                              (c.playerNumber == 1 ? "" : "done.\r\nScanning user data file ... "));
    EXPECT_EQ(result.err, c.message);
  }
  // -999 and 9999 still fit.
  game.shipRecords(3).playerRecords(1);
  game.add(Ship{.number = 1, .name = "Low", .owner = -999, .sector = 5});
  game.add(Ship{.number = 2, .name = "High", .owner = 9999, .sector = 5});
  EXPECT_EQ(run().exitStatus, 0);
}

}  // namespace
}  // namespace gx::testing
