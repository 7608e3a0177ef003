// Writes a small demo game into a directory: one ship of each kind of problem,
// and a few ships and players that are in order. Or, given a game described
// in the fixture builder's text form (as in tests/cases/*/game), that game.
//
//   gxdemo DIR [GAME]

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "fixture.h"

namespace {
constexpr const char* kUsage =
    "Usage: gxdemo DIR [GAME]\n"
    "Writes a small demo game (GXCORP.DAT, GXSHIP.DAT, GXUSER.DAT) into the\n"
    "directory DIR, which must exist: one ship of each kind of problem, and a few\n"
    "ships and players in order. With GAME, a file that describes a game as the\n"
    "test cases do (tests/cases/*/game), writes that game instead.\n";
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if ((argc != 2 && argc != 3) || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 64;
  }
  using namespace gx::fixture;
  if (argc == 3) {
    try {
      std::ifstream in(argv[2], std::ios::binary);
      if (!in) throw std::runtime_error(std::string("cannot read ") + argv[2]);
      parseGame(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())).writeTo(argv[1]);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "gxdemo: %s\n", failure.what());
      return 1;
    }
    return 0;
  }
  GameData game;
  game.corpRecords(1).shipRecords(1).playerRecords(1);
  game.add(Corp{.number = 1, .name = "Free Traders Guild"});

  // Ship 1: deleted, but Pollux still flies it.
  game.add(Ship{.number = 1, .name = "Ghost Runner", .owner = 7, .sector = 0, .inUse = 0, .classCode = 11, .makerCode = 6});
  game.add(Player{.number = 7, .name = "Pollux", .sector = 210, .ship = 1});
  // Ship 2: owned by Vega, who sits on his other ship; Rigel is aboard.
  game.add(Ship{.number = 2, .name = "Nomad", .owner = 1, .sector = 345, .classCode = 2});
  game.add(Ship{.number = 3, .name = "Vega's Pride", .owner = 1, .sector = 99, .classCode = 4, .makerCode = 0});
  game.add(Player{.number = 1, .name = "Vega", .sector = 99, .ship = 3});
  game.add(Player{.number = 2, .name = "Rigel", .sector = 345, .ship = 2});
  // Ship 4: its owner Altair and two more active players aboard, and one deleted.
  game.add(Ship{.number = 4, .name = "Crowded House", .owner = 3, .sector = 12, .classCode = 8, .makerCode = 2});
  game.add(Player{.number = 3, .name = "Altair", .sector = 12, .ship = 4});
  game.add(Player{.number = 4, .name = "Deneb", .sector = 12, .ship = 4});
  game.add(Player{.number = 5, .name = "Mira", .sector = 14, .ship = 4});
  game.add(Player{.number = 6, .name = "Castor", .sector = 12, .ship = 4, .inUse = 0});
  // Ship 5: the guild's freighter; Sirius is in its sector, Antares is not.
  game.add(Ship{.number = 5, .name = "Guild Hauler", .owner = -11, .sector = 50, .classCode = 7, .makerCode = 12});
  game.add(Player{.number = 8, .name = "Sirius", .sector = 50, .ship = 5});
  game.add(Player{.number = 9, .name = "Antares", .sector = 51, .ship = 5});
  // Ship 6 is an empty record; ship 7 a derelict out of use: both may take a
  // new ship, and so may ship 8, just past the end of the file.
  game.add(Ship{.number = 7, .name = "Derelict", .owner = 0, .sector = 77, .inUse = 0, .classCode = 3, .makerCode = 5});
  // A player whose ship was destroyed, listed aboard no ship.
  game.add(Player{.number = 10, .name = "Spica", .sector = 0, .ship = 4, .lossMark = 4});
  game.shipRecords(8);

  try {
    game.writeTo(argv[1]);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "gxdemo: %s\n", failure.what());
    return 1;
  }
  return 0;
}
