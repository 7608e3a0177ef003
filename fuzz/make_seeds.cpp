// Writes the hand-made seed inputs of the fuzz target into a directory.
//
//   make_seeds DIR

#include <cstdio>
#include <string>

#include "fixture.h"
#include "promises.h"

using namespace gx::fixture;
using gx::testing::FuzzCase;

namespace {

// The order of the files is fixed: corporations, ships, players.
void write(const std::string& dir, const std::string& name, const GameData& game, const std::string& keys) {
  FuzzCase c{{game.corpFile, game.shipFile, game.playerFile}, keys};
  writeFile(dir + "/" + name, gx::testing::encodeFuzzCase(c));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 64;
  }
  const std::string dir = argv[1];

  GameData empty;
  write(dir, "empty", empty, "");

  // Ship 1 belongs to player 1, who is aboard no ship, while the one player aboard it, number 2,
  // is not in use.
  GameData notOwner;
  notOwner.shipRecords(3).playerRecords(3).corpRecords(1);
  notOwner.add(Ship{.number = 1, .name = "Nomad", .owner = 1, .sector = 345, .classCode = 2});
  notOwner.add(Player{.number = 1, .name = "Vega", .sector = 99, .ship = 0});
  notOwner.add(Player{.number = 2, .name = "Rigel", .sector = 345, .ship = 1, .inUse = 0});
  write(dir, "not-owner", notOwner, "");

  // A ship not in use with an active player aboard. The same files are written twice, so that only
  // the keys decide between the two outcomes.
  GameData deleted;
  deleted.shipRecords(3).playerRecords(2).corpRecords(2);
  deleted.add(Corp{.number = 1, .name = "Guild"});
  deleted.add(Ship{.number = 1, .name = "Ghost", .owner = -11, .sector = 0, .inUse = 0});
  deleted.add(Player{.number = 1, .name = "Pollux", .sector = 12, .ship = 1});
  write(dir, "undelete-yes", deleted, "y");
  write(dir, "undelete-no", deleted, "xn");

  // Two ships with two players each, the first ship not in use. Four ship records are numbered 0
  // to 3, so only record 3 is left empty for both ships.
  GameData crowded;
  crowded.shipRecords(4).playerRecords(5).corpRecords(2);
  crowded.add(Ship{.number = 1, .name = "Crowd", .owner = 2, .sector = 20, .inUse = 0});
  crowded.add(Ship{.number = 2, .name = "Hauler", .owner = -11, .sector = 30, .classCode = 7, .makerCode = 3});
  crowded.add(Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  crowded.add(Player{.number = 2, .name = "Bo", .sector = 21, .ship = 1});
  crowded.add(Player{.number = 3, .name = "Cy", .sector = 30, .ship = 2});
  crowded.add(Player{.number = 4, .name = "Di", .sector = 31, .ship = 2});
  // The hex escape ends at the bracket, which is no hex digit; ESC [ A is what a terminal sends
  // for the up arrow, here placed between answers.
  write(dir, "crowded-yes", crowded, "y1y\x1b[A2y3");
  write(dir, "crowded-no", crowded, "nnn");
  // One key only, so the input runs out if a second is asked for.
  write(dir, "crowded-cut", crowded, "y");

  GameData full;
  full.shipRecords(3).playerRecords(5);
  full.add(Ship{.number = 1, .name = "Busy", .owner = 0, .sector = 0});
  full.add(Ship{.number = 2, .name = "Full", .owner = 0, .sector = 5});
  for (int p = 1; p <= 4; ++p) full.add(Player{.number = p, .name = "P" + std::to_string(p), .sector = 5, .ship = 1});
  // Ships 1 and 2 take both usable records. The 90 extra bytes are fewer than a ship record's 156,
  // so the file ends in a partial record filled with the letter A.
  full.shipFile.resize(full.shipFile.size() + 90, 0x41);
  write(dir, "no-free-record", full, "y2yyy");
  return 0;
}
