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
// the ship is taken back through the same write, an appended one cut off
// again when the file still ends with it.
class NewShipWrite {
 public:
  enum class ShipWritten {
    kYes,
    kTaken,        // another writer put a ship into the record since it was found free
    kPastTheEnd,   // the record lies past the one just beyond the file's end, or the end cuts it short
    kOverwritten,  // another writer wrote into the record right after the ship was made durable: it is his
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
  // holds the ship. Durable; false, with nothing written, when not.
  bool movePlayer(const PlayerRecord& seen, const std::function<bool(const PlayerRecord&)>& stillNeeds);
  // REQUIRES: writeShip gave kYes, the player not moved. Takes the ship back:
  // what of it is still the run's goes, through the same write. Says what
  // became of it, for the report ("the new ship 3 was taken back").
  std::string takeBackShip();
  // After a failure anywhere in the change: takes back the ship when it was
  // written (a failed write takes back its own bytes), and returns the
  // failure's message with what was taken back, or what may be left, said.
  std::string takeBackAfter(const RunFailure& failure);

 private:
  DataFile& ships_;
  DataFile& players_;
  std::int32_t player_;
  // The record of the ship written, and what it replaced, with the ship
  // file's length before the write; 0 while no ship is written.
  std::int32_t written_ = 0;
  ShipRecord ship_;
  ShipRecord replaced_;
  std::uint64_t lengthBefore_ = 0;
};

}  // namespace gx
