#pragma once

#include <cstdint>
#include <string>

#include "data/data_file.h"
#include "data/ship_record.h"

namespace gx {

// The two writes of a new ship, which are one change: the ship's record,
// then the player's ship number that names it (his two bytes alone, so that
// whatever the game writes into the rest of his record stays). Should the
// player's write fail, or the change be withdrawn once the ship is written,
// the ship's record is put back as it was, an appended one cut off again.
class NewShipWrite {
 public:
  enum class ShipWritten {
    kYes,
    kTaken,       // another writer put a ship into the record since it was found free
    kPastTheEnd,  // the record lies past the one just beyond the file's end, or the end cuts it short
  };

  // For player p, whose ship number is oldShipNumber now.
  NewShipWrite(DataFile& ships, DataFile& players, std::int32_t p, std::uint16_t oldShipNumber);

  // Throws, as a failed write would, unless both files take writes: neither
  // write may begin when the other cannot follow. shipNumber names the
  // ship's record in the message.
  void checkWritable(std::int32_t shipNumber);
  // Writes ship into record n when that record is free as the file stands
  // now: within the file, or just beyond its end. Read once more right
  // before the write (after the journal's entry, with a journal). kYes once
  // the ship is durable; anything else, and nothing was written.
  ShipWritten writeShip(std::int32_t n, const ShipRecord& ship);
  // REQUIRES: a ship was written. Moves the player onto it, durably.
  void movePlayer();
  // REQUIRES: a write of the ship began, the player not moved. Puts its
  // record back as it was, when it no longer is; whether it was put back.
  bool takeBackShip();
  // After a failure anywhere in the change: takes back whatever of it may
  // have reached the files (the player's move first), and returns the
  // failure's message with what was taken back, or what may be left, said.
  std::string takeBackAfter(const RunFailure& failure);

 private:
  DataFile& ships_;
  DataFile& players_;
  std::int32_t player_;
  std::uint16_t oldShipNumber_;
  // The record where a write of the ship began, as it was before, with the
  // ship file's length then; 0 while no write began.
  std::int32_t began_ = 0;
  ShipRecord replaced_;
  std::uint64_t lengthBefore_ = 0;
  std::int32_t written_ = 0;
};

}  // namespace gx
