#pragma once

// Small games that several tests play.

#include "fixture.h"

namespace gx::testing {

// Ship 1, which no one owns, crowded with Ann and Bo: one question for each;
// ship 2 is the free record for a new ship.
inline fixture::GameData crowdOfTwo() {
  fixture::GameData game;
  game.shipRecords(3).playerRecords(3);
  game.add(fixture::Ship{.number = 1, .name = "Crowd", .owner = 0, .sector = 20});
  game.add(fixture::Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  game.add(fixture::Player{.number = 2, .name = "Bo", .sector = 20, .ship = 1});
  return game;
}

// A crowd on ship 1 (Altair, its owner, and Rigel, player 2); ship 2
// deleted with Vega aboard; ship 3 an empty record, 4 the number past the end.
inline fixture::GameData crowdAndWreck() {
  fixture::GameData game;
  game.shipRecords(4).playerRecords(4);
  game.add(fixture::Ship{.number = 1, .name = "Crowd", .owner = 1, .sector = 20});
  game.add(fixture::Player{.number = 1, .name = "Altair", .sector = 20, .ship = 1});
  game.add(fixture::Player{.number = 2, .name = "Rigel", .sector = 21, .ship = 1});
  game.add(fixture::Ship{.number = 2, .name = "Wreck", .owner = 3, .sector = 0, .inUse = 0});
  game.add(fixture::Player{.number = 3, .name = "Vega", .sector = 9, .ship = 2});
  return game;
}

}  // namespace gx::testing
