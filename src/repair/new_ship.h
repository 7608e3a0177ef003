#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/data_file.h"
#include "data/new_ship_write.h"
#include "data/ship_record.h"
#include "repair/free_ships.h"

namespace gx {

// What a new ship's change uses: the two files, the free records (which it
// takes and opens as it finds them), the active players the scan found
// aboard no ship, the player and the ship, the free record it goes to first,
// and why the player no longer needs a new ship, as his record is now
// (empty while he does).
struct NewShipChange {
  DataFile& ships;
  DataFile& players;
  FreeShips& freeShips;
  std::span<const std::int32_t> aboardNoShip;
  std::int32_t player = 0;
  std::int32_t shipNumber = 0;
  const ShipRecord& ship;
  NewShipWrite::StillNeeds stillNeeds;
};

// How many free records one change tries while another writer fills them.
inline constexpr int kFreeRecordTries = 8;

// What became of a new ship's change.
struct [[nodiscard]] NewShipMade {
  enum class Kind : std::uint8_t {
    kCreated,        // in record shipNumber, the player aboard, both read back so
    kLeftToAnother,  // another writer wrote into record shipNumber right after the ship was made there
    kKeptFilling,    // another writer kept filling the free records, kFreeRecordTries of them
    kNoRecords,      // no free record is left
    kNotMoved,       // the player was not moved (moved, why), and the ship was taken back (takenBack)
    kShipReplaced,   // another writer replaced the ship right after his move (moved, movedAwayTo)
    kFailed,         // a write or a read failed (failure); what became of the ship: after
  };
  // What became of the new ship after a failure.
  enum class After : std::uint8_t {
    kNoShip,        // none of the run's is there to speak of
    kMoveStands,    // it and the player's move onto it were written all the same
    kMayBeAboard,   // the player may be aboard it: it stays
    kTakenBack,     // it was taken back (takenBack)
    kNotTakenBack,  // its take-back failed too (takeBackFailure): it stays without him
  };
  Kind kind = Kind::kFailed;
  // The record the change came to last.
  std::int32_t shipNumber = 0;
  // Each free record that another writer filled first, and how, in turn.
  std::vector<std::pair<std::int32_t, NewShipWrite::ShipWritten>> filled;
  NewShipWrite::Moved moved = NewShipWrite::Moved::kYes;
  std::string why;
  std::uint16_t movedAwayTo = 0;
  NewShipWrite::ShipTakenBack takenBack = NewShipWrite::ShipTakenBack::kYes;
  WriteFailure failure{};
  After after = After::kNoShip;
  WriteFailure takeBackFailure{};
};

// Writes the ship into the first free record that is free as the file
// stands now (another one, kFreeRecordTries at most, while another writer
// fills them), then moves the player onto it, judged once more right before
// his write: both records, or neither. Should his move not be made, or a
// write fail, the ship is taken back, but never while he may be aboard it.
// Nothing is printed: the outcome says all. REQUIRES: a signal hold, from
// before the call until its outcome is said.
NewShipMade writeNewShip(const NewShipChange& change);

}  // namespace gx
