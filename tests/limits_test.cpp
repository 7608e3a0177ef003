// Damaged and extreme records, end to end: counted names, partial last
// records.

#include <gmock/gmock.h>

#include "transcript.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;

using fixture::Player;
using fixture::Ship;

class LimitsTest : public RunTest {};

TEST_F(LimitsTest, CountBytesBeyondTheNameShowTheFortyOneStoredCharacters) {
  const std::string stored(41, 'N');
  struct Case {
    std::uint8_t count;
    std::string shown;
  } cases[] = {{41, stored}, {42, stored}, {255, stored}, {3, "NNN"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    TempDir here;
    fixture::GameData data;
    data.shipRecords(3).playerRecords(2);
    data.add(Ship{.number = 1, .name = stored, .owner = 0, .sector = 0});
    data.shipFile[156] = c.count;
    data.add(Player{.number = 1, .name = stored, .sector = 5, .ship = 1});
    data.playerFile[1426] = c.count;
    data.writeTo(here.path());
    RunOptions options;
    options.keys = "n";
    const RunResult result = runInProcess(here.path(), options);
    EXPECT_THAT(result.out, HasSubstr("Ship 1: " + c.shown + " (High Velocity Ltd")) << int(c.count);
    EXPECT_THAT(result.out, HasSubstr("  Occupied by " + c.shown + " (#1) in sector 5 \r\n"));
  }
  // Count 0: the ship record is empty, whatever it holds, and never reported
  // as a ship; the player aboard it is aboard no ship.
  game.shipRecords(3).playerRecords(2);
  game.add(Ship{.number = 1, .name = stored, .owner = 0, .sector = 0});
  game.shipFile[156] = 0;
  game.add(Player{.number = 1, .name = "Pilot", .sector = 5, .ship = 1});
  EXPECT_EQ(run().out, transcript(lines({
                           "",
                           "Player 1: Pilot in sector 5",
                           "ERROR: This player is aboard ship 1, which holds no ship",
                       })));
}

}  // namespace
}  // namespace gx::testing
