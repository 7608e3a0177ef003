// The crowded-ship fix: who stays, who is asked, and which ship number he gets.

#include "transcript.h"

namespace gx::testing {
namespace {

using fixture::Corp;
using fixture::Player;
using fixture::Ship;

class CrowdedShipTest : public RunTest {
 protected:
  // The questions and "Cannot fix" lines of a run, without the reports.
  static std::string asked(const std::string& out) {
    std::string result;
    std::size_t pos = 0;
    while ((pos = out.find("\r\n", pos)) != std::string::npos) {
      pos += 2;
      std::size_t end = out.find("\r\n", pos);
      if (end == std::string::npos) break;
      std::string line = out.substr(pos, end - pos);
      if (line.rfind("Do you want to give ", 0) == 0 || line.rfind("*** Cannot fix", 0) == 0) result += line + "|";
    }
    return result;
  }
};

TEST_F(CrowdedShipTest, WhoStaysAboard) {
  struct Case {
    const char* what;
    std::int16_t owner;
    const char* asked;
  } cases[] = {
      {"the private owner stays", 2,
       "Do you want to give Ann a new ship? (Y/N) N|Do you want to give Cy a new ship? (Y/N) N|"},
      {"an owner who is elsewhere keeps nobody", 9,
       "Do you want to give Ann a new ship? (Y/N) N|Do you want to give Bo a new ship? (Y/N) N|"
       "Do you want to give Cy a new ship? (Y/N) N|"},
      {"owner 0 keeps nobody", 0,
       "Do you want to give Ann a new ship? (Y/N) N|Do you want to give Bo a new ship? (Y/N) N|"
       "Do you want to give Cy a new ship? (Y/N) N|"},
      {"a corporation keeps those in its ship's sector", -11, "Do you want to give Bo a new ship? (Y/N) N|"},
  };
  for (const Case& c : cases) {
    TempDir here;
    fixture::GameData data;
    data.shipRecords(3).playerRecords(4).corpRecords(2);
    data.add(Corp{1, "Guild"});
    data.add(Ship{1, "Busy", c.owner, 20, 1, 1, 1});
    data.add(Player{1, "Ann", 20, 1});
    data.add(Player{2, "Bo", 21, 1});
    data.add(Player{3, "Cy", 20, 1});
    data.add(Player{9, "Owner", 20, 0});
    data.writeTo(here.path());
    RunOptions options;
    options.keys = "nnn";
    RunResult result = runInProcess(here.path(), options);
    EXPECT_EQ(asked(result.out), c.asked) << c.what;
    EXPECT_EQ(fixture::readFile(here.file("GXSHIP.DAT")), data.shipFile) << c.what;
    EXPECT_EQ(fixture::readFile(here.file("GXUSER.DAT")), data.playerFile) << c.what;
  }
}

TEST_F(CrowdedShipTest, TwoInTheCorporationsSectorStayAndNobodyIsAsked) {
  game.shipRecords(3).playerRecords(3).corpRecords(2);
  game.add(Ship{1, "Hauler", -11, 20, 1, 7, 12});
  game.add(Player{1, "Ann", 20, 1});
  game.add(Player{2, "Bo", 20, 1});
  RunResult result = run();
  EXPECT_EQ(result.out, transcript(lines({
                            "",
                            "Ship 1: Hauler (Seechlange CargoTran) in sector 20",
                            "  Owned by  (Corp #1)",
                            "  Occupied by Ann (#1) in sector 20 ",
                            "  Occupied by Bo (#2) in sector 20 ",
                            "ERROR: This ship has more than one active player on board",
                        })));
  EXPECT_EQ(result.keysUsed, 0u);
}

TEST_F(CrowdedShipTest, TheLastNumberIsAppendedThenNoRecordIsLeft) {
  // Every record holds a ship in use, so the only free number is the one just
  // past the end of the file.
  game.shipRecords(3).playerRecords(4);
  game.add(Ship{1, "Busy", 0, 20, 1, 1, 1});
  game.add(Ship{2, "Full", 3, 20, 1, 1, 1});
  game.add(Player{1, "Ann", 20, 1});
  game.add(Player{2, "Bo", 22, 1});
  game.add(Player{3, "Cy", 20, 1});
  RunResult result = run("y3");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, transcript(lines({
                                       "",
                                       "Ship 1: Busy (High Velocity Ltd Merchant Cruiser) in sector 20",
                                       "  Owned by No one",
                                       "  Occupied by Ann (#1) in sector 20 ",
                                       "  Occupied by Bo (#2) in sector 22 ",
                                       "  Occupied by Cy (#3) in sector 20 ",
                                       "ERROR: This ship has more than one active player on board",
                                       "",
                                       "Do you want to give Ann a new ship? (Y/N) Y",
                                   }) +
                                   kMenu +
                                   lines({"3",
                                          "Created ship 'GX Bug Fix #1' (Bofors Scout Maurader) in record 3 "}) +
                                   kEditHint +
                                   lines({"", "*** Cannot fix ship belonging to Bo ***",
                                          "*** No ship records are available ***", "",
                                          "*** Cannot fix ship belonging to Cy ***",
                                          "*** No ship records are available ***"})));
  EXPECT_EQ(shipFile().size(), 4u * 156);
  EXPECT_EQ(player(1)[1418], 3);
  EXPECT_EQ(player(2), fixture::recordOf(before.playerFile, 2, 1426));
}

TEST_F(CrowdedShipTest, AcceptancesTakeTheLowestFreeNumbersInTurn) {
  // Free: ship 2 (out of use, with a name), ship 4 (empty), ship 6 (past the
  // end). Ship 1 was free until its undelete.
  game.shipRecords(6).playerRecords(6);
  game.add(Ship{1, "Ghost", 5, 0, 0, 1, 1});
  game.add(Player{5, "Eve", 30, 1});
  game.add(Ship{2, "Old", 0, 9, 0, 1, 1});
  game.add(Ship{3, "Busy", 0, 20, 1, 1, 1});
  game.add(Player{1, "Ann", 20, 3});
  game.add(Player{2, "Bo", 20, 3});
  game.add(Player{3, "Cy", 20, 3});
  game.add(Player{4, "Di", 20, 3});
  game.add(Ship{5, "Fine", 0, 20, 1, 1, 1});
  RunResult result = run("y" "y1" "n" "y1" "y1");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(asked(result.out),
            "Do you want to give Ann a new ship? (Y/N) Y|Do you want to give Bo a new ship? (Y/N) N|"
            "Do you want to give Cy a new ship? (Y/N) Y|Do you want to give Di a new ship? (Y/N) Y|");
  EXPECT_EQ(player(1)[1418], 2);
  EXPECT_EQ(player(2)[1418], 3);
  EXPECT_EQ(player(3)[1418], 4);
  EXPECT_EQ(player(4)[1418], 6);
  EXPECT_EQ(shipFile().size(), 7u * 156);
  EXPECT_EQ(ship(1)[88], 1) << "the undelete of ship 1 came first and kept it from the new ships";
}

TEST_F(CrowdedShipTest, ANewShipWrittenOverTheShipInHandBecomesTheShipInHand) {
  // Ship 1 is free (out of use) and the lowest free number. Ann stays aboard
  // the guild's ship in its sector; Bo takes ship 1 itself, and from then on the
  // ship in hand is Bo's, so Cy, in the same sector as Ann, is asked too.
  game.shipRecords(3).playerRecords(4).corpRecords(2);
  game.add(Ship{1, "Hauler", -11, 20, 0, 7, 12});
  game.add(Player{1, "Ann", 20, 1});
  game.add(Player{2, "Bo", 21, 1});
  game.add(Player{3, "Cy", 20, 1});
  RunResult result = run("y1n");
  EXPECT_EQ(asked(result.out), "Do you want to give Bo a new ship? (Y/N) Y|Do you want to give Cy a new ship? (Y/N) N|");
  EXPECT_NE(result.out.find("Created ship 'GX Bug Fix #1' (Bofors Merchant Cruiser) in record 1 \r\n"),
            std::string::npos);
  EXPECT_EQ(ship(1)[106], 2) << "ship 1 is Bo's now";
  EXPECT_EQ(player(2)[1418], 1);
}

}  // namespace
}  // namespace gx::testing
