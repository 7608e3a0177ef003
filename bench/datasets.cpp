#include "datasets.h"

#include <stdexcept>

namespace gx::bench {

using fixture::Player;
using fixture::Ship;

std::vector<std::string> dataSetNames() { return {"clean", "crowded", "reported", "repaired"}; }

namespace {

// 32767 ship records (the most the counts allow) and 9999 players, every
// player aboard a ship of his own: nothing to report.
DataSet clean(bool half) {
  const int ships = half ? 16383 : 32767;
  const int players = half ? 5000 : 9999;
  DataSet set{"clean", {}, ""};
  set.game.corpRecords(1).shipRecords(ships).playerRecords(players + 1);
  for (int p = 1; p <= players; ++p) {
    set.game.add(Ship{.number = p, .name = "Ship " + std::to_string(p), .owner = static_cast<std::int16_t>(p), .sector = 7});
    set.game.add(Player{.number = p, .name = "Player " + std::to_string(p), .sector = 7, .ship = static_cast<std::uint16_t>(p)});
  }
  for (int n = players + 1; n < ships; ++n) set.game.add(Ship{.number = n, .name = "Spare " + std::to_string(n), .owner = 0, .sector = 9});
  return set;
}

// One ship with 9998 active players aboard, none of them its owner, and no
// free ship record: every one of them gets the two "Cannot fix" lines.
DataSet crowded(bool half) {
  const int players = half ? 4999 : 9998;
  DataSet set{"crowded", {}, ""};
  set.game.corpRecords(1).shipRecords(2).playerRecords(players + 2);
  set.game.add(Ship{.number = 1, .name = "Ark", .owner = static_cast<std::int16_t>(players + 1), .sector = 7});
  set.game.add(Player{.number = players + 1, .name = "Owner", .sector = 8, .ship = 0});
  for (int p = 1; p <= players; ++p) set.game.add(Player{.number = p, .name = "Passenger " + std::to_string(p), .sector = 7, .ship = 1});
  // Ship 2 is a named ship in use in a partial last record: not free.
  set.game.add(Ship{.number = 2, .name = "Tender", .owner = 0, .sector = 7});
  set.game.shipFile.resize(2 * 156 + 120);
  return set;
}

// 5000 deleted ships, each with one active player aboard: 5000 reports, and
// every undelete question answered N.
DataSet reported(bool half) {
  const int ships = half ? 2500 : 5000;
  DataSet set{"reported", {}, std::string(static_cast<std::size_t>(ships), 'N')};
  set.game.corpRecords(1).shipRecords(ships + 1).playerRecords(ships + 1);
  for (int n = 1; n <= ships; ++n) {
    set.game.add(Ship{.number = n, .name = "Wreck " + std::to_string(n), .owner = static_cast<std::int16_t>(n), .sector = 0, .inUse = 0});
    set.game.add(Player{.number = n, .name = "Pilot " + std::to_string(n), .sector = 7, .ship = static_cast<std::uint16_t>(n)});
  }
  return set;
}

// 1000 crowded ships of three (the owner and two more) and 2000 empty ship
// records: 2000 new ships, every question answered Y and 1.
DataSet repaired(bool half) {
  const int crowdedShips = half ? 500 : 1000;
  DataSet set{"repaired", {}, ""};
  set.game.corpRecords(1).shipRecords(3 * crowdedShips + 1).playerRecords(3 * crowdedShips + 1);
  for (int n = 1; n <= crowdedShips; ++n) {
    const int owner = 3 * n - 2;
    set.game.add(Ship{.number = n, .name = "Crowd " + std::to_string(n), .owner = static_cast<std::int16_t>(owner), .sector = 7});
    for (int k = 0; k < 3; ++k) {
      set.game.add(Player{.number = owner + k, .name = "Crew " + std::to_string(owner + k), .sector = 7, .ship = static_cast<std::uint16_t>(n)});
    }
  }
  for (int k = 0; k < 2 * crowdedShips; ++k) set.keys += "Y1";
  return set;
}

}  // namespace

DataSet makeDataSet(const std::string& name, bool half) {
  if (name == "clean") return clean(half);
  if (name == "crowded") return crowded(half);
  if (name == "reported") return reported(half);
  if (name == "repaired") return repaired(half);
  throw std::invalid_argument("no data set " + name);
}

}  // namespace gx::bench
