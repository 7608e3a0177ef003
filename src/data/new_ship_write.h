#pragma once

#include <cstdint>
#include <functional>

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
  enum class [[nodiscard]] ShipWritten : std::uint8_t {
    kYes,
    kTaken,         // another writer put a ship into the record since it was found free
    kChanged,       // another writer changed the record since it was found free, and it is free still
    kKeptChanging,  // another writer kept changing the record while the write was journaled
    kPastTheEnd,    // the record lies past the one just beyond the file's end
    kCutShort,      // the file's end cuts the record short: it is not whole
    kOverwritten,   // another writer wrote into the record right after the ship was made durable: it is his
  };
  enum class [[nodiscard]] Moved : std::uint8_t {
    kYes,            // his ship number names the ship, durable, and read back so
    kNoLongerNeeds,  // right before the write, stillNeeds refused his record
    kShipChanged,    // right before the write, the ship's record no longer held the ship
    kHeld,           // another writer changed his ship number since it was seen
    kKeptChanging,   // another writer kept changing his record while the move was journaled
    kNotWhole,       // his record is no longer whole in the player file
    kMovedAway,      // written, but another writer moved him elsewhere right after: his move stands
    kShipReplaced,   // written, but another writer replaced the new ship right after: the move was taken back
    kShipReplacedAboard,  // the same, and the move could not be taken back: he is aboard movedAwayTo()
  };
  enum class [[nodiscard]] ShipTakenBack : std::uint8_t {
    kYes,       // the record holds what it held before the ship
    kEmptied,   // an appended ship: its record is a free record of NUL bytes in place
    kCut,       // an appended ship the file's end cut short, with the run's bytes alone: cut off
    kLeft,      // another writer wrote into it: his, left whole
    kNotThere,  // the file no longer reaches it
  };

  // For player p.
  NewShipWrite(DataFile& ships, DataFile& players, std::int32_t p);

  // Throws, as a failed write would, unless both files take writes: neither
  // write may begin when the other cannot follow. shipNumber names the
  // ship's record in the message.
  void checkWritable(std::int32_t shipNumber);
  // Writes ship into record n when that record is free as the file stands
  // now: within the file, or just beyond its end. Judged once more right
  // before the write (after the journal's entry, with a journal), and read
  // again once it is durable. kYes once the ship is durable and still there;
  // kOverwritten, and nothing is taken back; anything else, and nothing was
  // written.
  ShipWritten writeShip(std::int32_t n, const ShipRecord& ship);
  // REQUIRES: writeShip gave kYes. Moves the player, whose record was last
  // seen as seen, onto the ship, when right before the write (and after the
  // journal's entry) his record passes stillNeeds and the ship's record still
  // holds the ship; after its fdatasync his record and the ship's are read
  // back. kYes only when both hold the move and the ship. When the ship's
  // record no longer holds the ship, the move is taken back through the same
  // write while his record still holds it (kShipReplaced; else
  // kShipReplacedAboard), and the record is the other writer's: no ship is
  // taken back. Nothing written but for kYes, kMovedAway and
  // kShipReplacedAboard.
  Moved movePlayer(const PlayerRecord& seen, const std::function<bool(const PlayerRecord&)>& stillNeeds);
  // The player whose move failed may be aboard the ship: his write, or its
  // take-back, failed part way, or it stands and could not be read back.
  // Then the ship is never taken back.
  bool playerMayBeAboard() const { return playerMayBeAboard_; }
  // His move is durable, and only reading it back failed.
  bool playerMoved() const { return playerMoved_; }
  // After kMovedAway and kShipReplacedAboard: the ship number his record
  // held when read back.
  std::uint16_t movedAwayTo() const { return movedAwayTo_; }
  // Whether a ship was written that is not taken back yet, and its number.
  std::int32_t shipWritten() const { return written_; }
  // REQUIRES: shipWritten(), !playerMayBeAboard(). Takes the ship back,
  // when every byte of it is still the run's, through the same write.
  ShipTakenBack takeBackShip();

 private:
  // After his move, read back as moved, found the ship's record replaced:
  // puts his ship number back to seen's, while it still holds the move.
  Moved takeBackMove(const PlayerRecord& moved, const PlayerRecord& seen);
  DataFile& ships_;
  DataFile& players_;
  std::int32_t player_;
  // The record of the ship written, and what it replaced, with the ship
  // file's length before the write; 0 while no ship is written.
  std::int32_t written_ = 0;
  ShipRecord ship_;
  ShipRecord replaced_;
  std::uint64_t lengthBefore_ = 0;
  bool playerMayBeAboard_ = false;
  bool playerMoved_ = false;
  std::uint16_t movedAwayTo_ = 0;
};

}  // namespace gx
