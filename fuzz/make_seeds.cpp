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

  GameData notOwner;
  notOwner.shipRecords(3).playerRecords(3).corpRecords(1);
  notOwner.add(Ship{1, "Nomad", 1, 345, 1, 2, 1});
  notOwner.add(Player{1, "Vega", 99, 0});
  notOwner.add(Player{2, "Rigel", 345, 1, 0});
  write(dir, "not-owner", notOwner, "");

  GameData deleted;
  deleted.shipRecords(3).playerRecords(2).corpRecords(2);
  deleted.add(Corp{1, "Guild"});
  deleted.add(Ship{1, "Ghost", -11, 0, 0, 1, 1});
  deleted.add(Player{1, "Pollux", 12, 1});
  write(dir, "undelete-yes", deleted, "y");
  write(dir, "undelete-no", deleted, "xn");

  GameData crowded;
  crowded.shipRecords(4).playerRecords(5).corpRecords(2);
  crowded.add(Ship{1, "Crowd", 2, 20, 0, 1, 1});
  crowded.add(Ship{2, "Hauler", -11, 30, 1, 7, 3});
  crowded.add(Player{1, "Ann", 20, 1});
  crowded.add(Player{2, "Bo", 21, 1});
  crowded.add(Player{3, "Cy", 30, 2});
  crowded.add(Player{4, "Di", 31, 2});
  write(dir, "crowded-yes", crowded, "y1y\x1b[A2y3");
  write(dir, "crowded-no", crowded, "nnn");
  write(dir, "crowded-cut", crowded, "y");

  GameData full;
  full.shipRecords(3).playerRecords(5);
  full.add(Ship{1, "Busy", 0, 0, 1, 1, 1});
  full.add(Ship{2, "Full", 0, 5, 1, 1, 1});
  for (int p = 1; p <= 4; ++p) full.add(Player{p, "P" + std::to_string(p), 5, 1});
  full.shipFile.resize(full.shipFile.size() + 90, 0x41);
  write(dir, "no-free-record", full, "y2yyy");
  return 0;
}
