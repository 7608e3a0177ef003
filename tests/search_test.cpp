// The search: the three problems, the report lines and the undelete.

#include "transcript.h"

namespace gx::testing {
namespace {

using fixture::Corp;
using fixture::Player;
using fixture::Ship;

// Builds a small game for each test, runs the repair with a string of keys and compares the whole
// output with a transcript, then in most tests the files with their state before the run. Ships
// are reported in number order, each with its owner, its occupants and the problems found. A
// crowded or a deleted ship leads to questions that use up keys; a private ship occupied by a
// stranger is only reported. The key strings must therefore follow the order of the questions
// exactly.
class SearchTest : public RunTest {};

TEST_F(SearchTest, ThePrivateShipWhoseOneOccupantIsNotItsOwner) {
  game.shipRecords(14).playerRecords(8).corpRecords(1);
  game.add(Ship{12, "Nomad", 3, 345, 1, 2, 1});
  game.add(Player{3, "Vega", 99, 0});
  // Rigel's last field, 0, marks him deleted, but he still counts as the one occupant: this
  // problem does not ask for an active player, unlike the other two.
  game.add(Player{7, "Rigel", 345, 12, 0});
  RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, transcript(lines({
                            "",
                            "Ship 12: Nomad (High Velocity Ltd Scout Maurader) in sector 345",
                            "  Owned by Vega (#3) in sector 99 ",
                            "  Occupied by Rigel (#7) <<DELETED>> in sector 345 ",
                            "ERROR: This ship is privately owned and is not occupied by its owner",
                        })));
  // This problem has no repair to offer, so no question is asked, and the exit status is 0 all the
  // same.
  EXPECT_EQ(result.keysUsed, 0u);
  expectFilesUnchanged();
}

TEST_F(SearchTest, ShipsThatBreakNoRuleAreNotReported) {
  game.shipRecords(12).playerRecords(12);
  game.add(Ship{1, "Home", 1, 5});                 // owner aboard, alone
  game.add(Player{1, "Owner", 5, 1});
  game.add(Ship{2, "Empty", 2, 5});                // owner elsewhere, nobody aboard
  // Neither rule applies: the private-ship rule looks for exactly one occupant and here are two,
  // while the crowded-ship rule needs two active ones and B is inactive.
  game.add(Ship{3, "Two", 9, 5});                  // two strangers, one active
  game.add(Player{3, "A", 5, 3});
  game.add(Player{4, "B", 5, 3, 0});
  // The private-ship rule covers owner codes above 0 only, so neither -11 here nor 0 on ship 5 is
  // reported. Their occupants are also in sector 7 while the ships are in 5, which is no problem
  // in itself.
  game.add(Ship{4, "Corp", -11, 5});               // a corporation's ship with a stranger
  game.add(Player{5, "C", 7, 4});
  game.add(Ship{5, "Nobody", 0, 5});               // nobody's ship with a stranger
  game.add(Player{6, "D", 7, 5});
  // In use, but sector 0 alone makes a ship count as deleted. E has 1 in the field that is 0 for
  // F, so it is his other values that keep him from counting as active.
  game.add(Ship{6, "Wreck", 8, 0});                // deleted, only inactive players aboard
  game.add(Player{7, "E", 0, 6, 1, 3});
  game.add(Player{8, "F", 3, 6, 0});
  // G and H are both active, so with a name this ship would be reported as crowded; the empty name
  // makes the search pass over the record.
  game.add(Ship{7, "", 4, 5});                     // an empty record with a player naming it
  game.add(Player{9, "G", 5, 7});
  game.add(Player{10, "H", 5, 7});
  game.add(Ship{8, "Out of use", 2, 5, 0});        // free, named, owner elsewhere, not aboard
  RunResult result = run();
  EXPECT_EQ(result.out, transcript(kNoProblems));
  expectFilesUnchanged();
}

TEST_F(SearchTest, OwnerLinesForCorporationsAndCodesOutsideTheTables) {
  // Each ship counts as deleted and has one active player aboard, so each is
  // reported; every question is answered N.
  game.shipRecords(8).playerRecords(7).corpRecords(6);
  // Corporation numbers start at 0, so record 0 holds a real corporation, whereas ships and
  // players are searched from number 1.
  game.add(Corp{0, "Record One"});
  game.add(Corp{5, "Star Guild"});
  // A corporation's number is -10 minus the owner code: -15 gives 5, -10 on ship 2 gives 0, and
  // -50 on ship 3 gives 40, which is past the six records and so shows an empty name. Class 19 and
  // maker 29 are the last known codes, as 20 and 30 on ship 2 are unknown; maker 29 prints no name
  // of its own.
  game.add(Ship{1, "A", -15, 0, 1, 19, 29});
  game.add(Ship{2, "B", -10, 0, 1, 20, 30});
  game.add(Ship{3, "C", -50, 0, 1, 255, 255});
  // Codes -1 to -9 lie between the players and the corporations; this ship and the next test both
  // ends of that gap.
  game.add(Ship{4, "D", -1, 0, 1, 0, 27});
  game.add(Ship{5, "E", -9, 0, 1, 0, 28});
  // Player 5000 is past the end of the player file, so his line shows an empty name and sector 0.
  // P6 is a stranger alone on a private ship, yet only the deletion is reported: the private-ship
  // problem is not raised for a deleted ship.
  game.add(Ship{6, "F", 5000, 0, 1, 5, 26});
  for (int p = 1; p <= 6; ++p) game.add(Player{p, "P" + std::to_string(p), 3, static_cast<std::uint16_t>(p)});
  const std::string undelete = "Do you want to undelete this ship record? (Y/N) N";
  const std::string deleted = "ERROR: This ship is deleted but has an active player on board";
  RunResult result = run("nnnnnn");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, transcript(lines({
                            "",
                            "Ship 1: A (Dreadnought) <<Deleted>>",
                            "  Owned by Star Guild (Corp #5)",
                            "  Occupied by P1 (#1) in sector 3 ",
                            deleted,
                            "",
                            undelete,
                            "",
                            "Ship 2: B (<<Unknown maker 30>> <<Unknown class 20>>) <<Deleted>>",
                            "  Owned by Record One (Corp #0)",
                            "  Occupied by P2 (#2) in sector 3 ",
                            deleted,
                            "",
                            undelete,
                            "",
                            "Ship 3: C (<<Unknown maker 255>> <<Unknown class 255>>) <<Deleted>>",
                            "  Owned by  (Corp #40)",
                            "  Occupied by P3 (#3) in sector 3 ",
                            deleted,
                            "",
                            undelete,
                            "",
                            "Ship 4: D (Ferrengi *** Escape Pod ***) <<Deleted>>",
                            "  Owned by <<Unknown owner code -1>>",
                            "  Occupied by P4 (#4) in sector 3 ",
                            deleted,
                            "",
                            undelete,
                            "",
                            "Ship 5: E (*** Escape Pod ***) <<Deleted>>",
                            "  Owned by <<Unknown owner code -9>>",
                            "  Occupied by P5 (#5) in sector 3 ",
                            deleted,
                            "",
                            undelete,
                            "",
                            "Ship 6: F (Kvertoo Corporate Flagship) <<Deleted>>",
                            "  Owned by  (#5000) in sector 0 ",
                            "  Occupied by P6 (#6) in sector 3 ",
                            deleted,
                            "",
                            undelete,
                        })));
  expectFilesUnchanged();
}

TEST_F(SearchTest, OwnerAndOccupantMarks) {
  // The owner's line shows his marks as well; sector 40000 is shown unsigned.
  game.shipRecords(3).playerRecords(4);
  // Read as a signed 16-bit number, sector 40000 would be shown as -25536.
  game.add(Ship{1, "Far Out", 2, 40000, 1, 3, 4});
  // The last two fields, 0 and 9, give the two marks; with them the owner's line shows no sector.
  game.add(Player{2, "Owner", 0, 0, 0, 9});
  game.add(Player{3, "Guest", 40000, 1});
  RunResult result = run();
  EXPECT_EQ(result.out, transcript(lines({
                            "",
                            "Ship 1: Far Out (Pescador Missle Frigate) in sector 40000",
                            "  Owned by Owner (#2) <<DELETED>> <<SHIP DESTROYED>> ",
                            "  Occupied by Guest (#3) in sector 40000 ",
                            "ERROR: This ship is privately owned and is not occupied by its owner",
                        })));
}

TEST_F(SearchTest, UndeleteAnsweredYesChangesOnlyTheInUseByte) {
  game.shipRecords(4).playerRecords(3);
  game.add(Ship{1, "Ghost", 1, 0, 0, 1, 1});
  // In use is 7 here, not 0, so it is sector 0 that makes this ship count as deleted; ship 1 has
  // both signs.
  game.add(Ship{2, "Still Here", 2, 0, 7, 1, 1});
  game.add(Player{1, "Pollux", 12, 1});
  game.add(Player{2, "Castor", 12, 2});
  // The x is no answer: it rings the bell once, is not echoed, and the question goes on waiting. Y
  // and y both mean yes, one for each ship.
  RunResult result = run("xYy");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.bells, 1);
  EXPECT_EQ(result.out, transcript(lines({
                            "",
                            "Ship 1: Ghost (High Velocity Ltd Merchant Cruiser) <<Deleted>>",
                            "  Owned by Pollux (#1) in sector 12 ",
                            "  Occupied by Pollux (#1) in sector 12 ",
                            "ERROR: This ship is deleted but has an active player on board",
                            "",
                            "Do you want to undelete this ship record? (Y/N) Y",
                            "*** FIXED ***",
                            "",
                            "Ship 2: Still Here (High Velocity Ltd Merchant Cruiser) <<Deleted>>",
                            "  Owned by Castor (#2) in sector 12 ",
                            "  Occupied by Castor (#2) in sector 12 ",
                            "ERROR: This ship is deleted but has an active player on board",
                            "",
                            "Do you want to undelete this ship record? (Y/N) Y",
                            "*** FIXED ***",
                        })));
  // Comparing whole files also catches a stray write to another field or record. The in-use byte
  // is at 88 in a record of 156 bytes, so the two changes are at bytes 244 and 400.
  fixture::Bytes expected = before.shipFile;
  expected[156 * 1 + 88] = 1;
  expected[156 * 2 + 88] = 1;  // written again, from 7 to 1
  EXPECT_EQ(shipFile(), expected);
  EXPECT_EQ(playerFile(), before.playerFile);
}

TEST_F(SearchTest, ProblemsAreCountedAcrossShipsAndNotDecidedAgainAfterARepair) {
  // Ship 1 is deleted with two active players: the crowded-ship fix runs first,
  // then the undelete is offered although both players have left. Ship 2 has
  // the first problem. The run reports three problems, so no "No problems".
  game.shipRecords(5).playerRecords(4);
  // Sector 0 makes the ship deleted although it is in use, and owner 0 keeps the private-ship rule
  // out of it.
  game.add(Ship{1, "Twin", 0, 0, 1, 1, 1});
  game.add(Ship{2, "Lone", 1, 9, 1, 1, 1});
  game.add(Player{1, "Ann", 9, 1});
  game.add(Player{2, "Bob", 9, 1});
  game.add(Player{3, "Cid", 9, 2});
  // The keys in order: y and 1 give Ann a cruiser, y and 2 give Bob an escape pod, and n declines
  // the undelete. Ship 2 asks nothing.
  RunResult result = run("y1y2n");
  EXPECT_EQ(result.exitStatus, 0);
  // With five ship records, numbered 0 to 4, and ships 1 and 2 filled, the new ships take the free
  // records 3 and 4. The deleted-ship error follows without a second heading, because both
  // problems belong to one report.
  EXPECT_EQ(result.out,
            transcript(lines({"",
                              "Ship 1: Twin (High Velocity Ltd Merchant Cruiser) <<Deleted>>",
                              "  Owned by No one",
                              "  Occupied by Ann (#1) in sector 9 ",
                              "  Occupied by Bob (#2) in sector 9 ",
                              "ERROR: This ship has more than one active player on board",
                              "",
                              "Do you want to give Ann a new ship? (Y/N) Y"}) +
                       kMenu + lines({"1", "Created ship 'GX Bug Fix #1' (Bofors Merchant Cruiser) in record 3 "}) +
                       kEditHint + lines({"", "Do you want to give Bob a new ship? (Y/N) Y"}) + kMenu +
                       lines({"2", "Created ship 'Galileo' (Bofors *** Escape Pod ***) in record 4 "}) + kEditHint +
                       lines({"ERROR: This ship is deleted but has an active player on board",
                              "",
                              "Do you want to undelete this ship record? (Y/N) N",
                              "",
                              "Ship 2: Lone (High Velocity Ltd Merchant Cruiser) in sector 9",
                              "  Owned by Ann (#1) in sector 9 ",
                              "  Occupied by Cid (#3) in sector 9 ",
                              "ERROR: This ship is privately owned and is not occupied by its owner"})));
  // Ship 1 itself was never written.
  EXPECT_EQ(ship(1), fixture::recordOf(before.shipFile, 1, 156));
}

}  // namespace
}  // namespace gx::testing
