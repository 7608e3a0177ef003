// Writes a small demo game into a directory: one ship of each kind of problem,
// and a few ships and players that are in order.
//
//   gxdemo DIR

#include <cstdio>
#include <exception>

#include "fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gxdemo DIR\n");
    return 64;
  }
  using namespace gx::fixture;
  GameData game;
  game.corpRecords(1).shipRecords(1).playerRecords(1);
  game.add(Corp{1, "Free Traders Guild"});

  // Ship 1: deleted, but Pollux still flies it.
  game.add(Ship{1, "Ghost Runner", 7, 0, 0, 11, 6});
  game.add(Player{7, "Pollux", 210, 1});
  // Ship 2: owned by Vega, who sits on his other ship; Rigel is aboard.
  game.add(Ship{2, "Nomad", 1, 345, 1, 2, 1});
  game.add(Ship{3, "Vega's Pride", 1, 99, 1, 4, 0});
  game.add(Player{1, "Vega", 99, 3});
  game.add(Player{2, "Rigel", 345, 2});
  // Ship 4: its owner Altair and two more active players aboard, and one deleted.
  game.add(Ship{4, "Crowded House", 3, 12, 1, 8, 2});
  game.add(Player{3, "Altair", 12, 4});
  game.add(Player{4, "Deneb", 12, 4});
  game.add(Player{5, "Mira", 14, 4});
  game.add(Player{6, "Castor", 12, 4, 0});
  // Ship 5: the guild's freighter; Sirius is in its sector, Antares is not.
  game.add(Ship{5, "Guild Hauler", -11, 50, 1, 7, 12});
  game.add(Player{8, "Sirius", 50, 5});
  game.add(Player{9, "Antares", 51, 5});
  // Ship 6 is an empty record; ship 7 a derelict out of use: both may take a
  // new ship, and so may ship 8, just past the end of the file.
  game.add(Ship{7, "Derelict", 0, 77, 0, 3, 5});
  // A player whose ship was destroyed, listed aboard no ship.
  game.add(Player{10, "Spica", 0, 4, 1, 4});
  game.shipRecords(8);

  try {
    game.writeTo(argv[1]);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "gxdemo: %s\n", failure.what());
    return 1;
  }
  return 0;
}
