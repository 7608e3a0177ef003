#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "repair/occupancy.h"

namespace gx {

// What can be wrong with a ship, in the order a report says it.
enum class Problem : std::uint8_t {
  kNotOccupiedByOwner,  // privately owned, and its one occupant is not its owner
  kCrowded,             // more than one active player aboard
  kDeletedWithPlayer,   // deleted, with an active player aboard
};

// The problems of one ship, decided once, before anything is printed or
// repaired.
class ShipProblems {
 public:
  constexpr void add(Problem problem) { bits_ = static_cast<std::uint8_t>(bits_ | bit(problem)); }
  constexpr bool has(Problem problem) const { return (bits_ & bit(problem)) != 0; }
  constexpr bool any() const { return bits_ != 0; }

 private:
  static constexpr std::uint8_t bit(Problem problem) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(problem));
  }
  std::uint8_t bits_ = 0;
};

// What the judgement of a ship stands on.
struct ShipFacts {
  bool countsAsDeleted = false;
  bool privatelyOwned = false;
  // Its list holds its owner code and one player, who is not its owner.
  bool loneOccupantNotOwner = false;
  // How many of the players aboard are active (counted to 2 at least).
  std::size_t activeOccupants = 0;
};

// Whether a ship's occupancy list (its owner code, then the players aboard)
// holds one player, who is not its owner.
inline bool loneOccupantNotOwner(OccupancyList list) { return list.size() == 2 && list[0] != list[1]; }

// The judgement of a ship, pure. Inline, and at compile time: the search
// judges most ships of a game on what the scans saw, by a table of it.
constexpr ShipProblems judgeShip(const ShipFacts& ship) {
  ShipProblems problems;
  if (!ship.countsAsDeleted && ship.privatelyOwned && ship.loneOccupantNotOwner) {
    problems.add(Problem::kNotOccupiedByOwner);
  }
  if (ship.activeOccupants > 1) problems.add(Problem::kCrowded);
  if (ship.countsAsDeleted && ship.activeOccupants > 0) problems.add(Problem::kDeletedWithPlayer);
  return problems;
}

// What a yes to a problem's question repairs.
enum class Repair : std::uint8_t {
  kNone,       // nothing: the report alone
  kNewShips,   // each active occupant who may not stay aboard is offered a new ship of his own
  kUndelete,   // the ship's in-use flag is set again
};

// A problem as the search reports and offers it: the line that says it,
// and the repair offered for it.
struct ProblemRow {
  Problem problem;
  std::string_view report;
  Repair repair;
};

// Every problem, in the order a report says them.
inline constexpr ProblemRow kProblemTable[] = {
    {Problem::kNotOccupiedByOwner, "ERROR: This ship is privately owned and is not occupied by its owner",
     Repair::kNone},
    {Problem::kCrowded, "ERROR: This ship has more than one active player on board", Repair::kNewShips},
    {Problem::kDeletedWithPlayer, "ERROR: This ship is deleted but has an active player on board",
     Repair::kUndelete},
};

// The question each repair asks (a new ship's names its player after
// "give ").
inline constexpr std::string_view kUndeleteQuestion = "Do you want to undelete this ship record? (Y/N) ";
inline constexpr std::string_view kNewShipQuestionStart = "Do you want to give ";
inline constexpr std::string_view kNewShipQuestionEnd = " a new ship? (Y/N) ";

}  // namespace gx
