#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "data/data_file.h"
#include "data/player_record.h"
#include "data/ship_record.h"

namespace gx {

// The two writes of a new ship, which are one change: the ship's record,
// then the player's ship number that names it (his two bytes alone, so that
// whatever the game writes into the rest of his record stays). Should the
// player's write fail, or the change be withdrawn once the ship is written,
// the ship is taken back through the same write, but only while no player
// can be aboard it by the run's doing, and only while it is still wholly the
// run's.
class NewShipWrite {
 public:
  enum class ShipWritten : std::uint8_t {
    kYes,
    kTaken,         // another writer put a ship into the record since it was found free
    kChanged,       // another writer changed the record since it was found free, and it is free still
    kKeptChanging,  // another writer kept changing the record while the write was journaled
    kPastTheEnd,    // the record lies past the one just beyond the file's end
    kCutShort,      // the file's end cuts the record short: it is not whole
    kOverwritten,   // another writer wrote into the record right after the ship was made durable: it is his
    kNotBegun,      // failed before any of it reached the file (failure): nothing written
    kFailed,        // its write failed (failure, with what became of what reached the file): not the run's to take back
    kUnread,        // durable, but reading it again failed (failure): the ship stands, to be taken back
  };
  enum class Moved : std::uint8_t {
    kYes,            // his ship number names the ship, durable, and read back so
    kNoLongerNeeds,  // right before the write, stillNeeds refused his record
    kShipChanged,    // right before the write, the ship's record no longer held the ship
    kHeld,           // another writer changed his ship number since it was seen
    kKeptChanging,   // another writer kept changing his record while the move was journaled
    kNotWhole,       // his record is no longer whole in the player file
    kMovedAway,      // written, but another writer moved him elsewhere right after: his move stands
    kShipReplaced,   // written, but another writer replaced the new ship right after: the move was taken back
    kShipReplacedAboard,  // the same, and the move could not be taken back: he is aboard movedAwayTo()
    kNotBegun,       // failed before any of it reached the file (failure), or the ship could not be read first
    kFailed,         // his write failed (failure): taken back, or, failure.mayStand(), he may be aboard the ship
    kUnread,         // durable, but reading his record again failed (failure): his move stands
    kShipUnread,     // durable and read back, but reading the ship's record again failed (failure): it stands
    kTakeBackFailed,  // the ship was replaced, and the take-back of his move failed (failure)
  };
  enum class ShipTakenBack : std::uint8_t {
    kYes,       // the record holds what it held before the ship
    kEmptied,   // an appended ship: its record is a free record of NUL bytes in place
    kCut,       // an appended ship the file's end cut short, with the run's bytes alone: cut off
    kLeft,      // another writer wrote into it: his, left whole
    kNotThere,  // the file no longer reaches it
    kFailed,    // the take-back failed (failure): the ship may stand, whole or in part
  };
  // What became of a step, and, where it failed, why; for kNoLongerNeeds,
  // the reason stillNeeds gave.
  template <typename Kind>
  struct [[nodiscard]] Outcome {
    Kind kind;
    WriteFailure failure{};
    std::string refusal{};
  };
  // Why the player no longer needs the new ship, or empty while he does.
  using StillNeeds = std::function<std::string(const PlayerRecord&)>;

  // For player p.
  NewShipWrite(DataFile& ships, DataFile& players, std::int32_t p);

  // Why neither write may begin, since the other could not follow: a file
  // that takes no writes (shipNumber names the ship's record); or no fault.
  FileFault checkWritable(std::int32_t shipNumber);
  // Writes ship into record n when that record is free as the file stands
  // now: within the file, or just beyond its end. Judged once more right
  // before the write (after the journal's entry, with a journal), and read
  // again once it is durable. kYes once the ship is durable and still there;
  // kOverwritten and kFailed, and nothing is taken back; kUnread, and the
  // ship is the run's to take back; anything else, and nothing was written.
  Outcome<ShipWritten> writeShip(std::int32_t n, const ShipRecord& ship);
  // REQUIRES: writeShip gave kYes. Moves the player, whose record was last
  // seen as seen, onto the ship, when right before the write (and after the
  // journal's entry) his record passes stillNeeds and the ship's record still
  // holds the ship; after its fdatasync his record and the ship's are read
  // back. kYes only when both hold the move and the ship. When the ship's
  // record no longer holds the ship, the move is taken back through the same
  // write while his record still holds it (kShipReplaced; else
  // kShipReplacedAboard), and the record is the other writer's: no ship is
  // taken back. Nothing written but for kYes, kMovedAway,
  // kShipReplacedAboard, kUnread, kShipUnread and what a failure says.
  Outcome<Moved> movePlayer(const PlayerRecord& seen, const StillNeeds& stillNeeds);
  // After a move that did not give kYes: whether he may be aboard the ship,
  // which then is never taken back (his move stands, or may stand in part).
  static bool mayBeAboard(const Outcome<Moved>& moved);
  // After kMovedAway and kShipReplacedAboard: the ship number his record
  // held when read back.
  std::uint16_t movedAwayTo() const { return movedAwayTo_; }
  // The number of the ship written that is not taken back yet, or 0.
  std::int32_t shipNumberWritten() const { return written_; }
  // REQUIRES: shipNumberWritten() is not 0, and the player is not aboard it.
  // Takes the ship back, when every byte of it is still the run's, through
  // the same write.
  Outcome<ShipTakenBack> takeBackShip();

 private:
  // After his move, read back as moved, found the ship's record replaced:
  // puts his ship number back to seen's, while it still holds the move.
  Outcome<Moved> takeBackMove(const PlayerRecord& moved, const PlayerRecord& seen);
  DataFile& ships_;
  DataFile& players_;
  std::int32_t player_;
  // The record of the ship written, and what it replaced, with the ship
  // file's length before the write; 0 while no ship is written.
  std::int32_t written_ = 0;
  ShipRecord ship_;
  ShipRecord replaced_;
  std::uint64_t lengthBefore_ = 0;
  std::uint16_t movedAwayTo_ = 0;
};

}  // namespace gx
