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

// Ships 1 to count deleted, each with its owner aboard: one undelete
// question for each, in order.
inline fixture::GameData wrecks(int count) {
  fixture::GameData game;
  game.shipRecords(count + 1).playerRecords(count + 1);
  for (int k = 1; k <= count; ++k) {
    const std::string name = "Wreck" + std::to_string(k);
    game.add(fixture::Ship{.number = k, .name = name, .owner = static_cast<std::int16_t>(k), .sector = 0, .inUse = 0});
    game.add(fixture::Player{.number = k, .name = "Pilot" + std::to_string(k), .sector = 9, .ship = static_cast<std::uint16_t>(k)});
  }
  return game;
}

}  // namespace gx::testing
