#include "data/new_ship_write.h"

#include <algorithm>

namespace gx {

NewShipWrite::NewShipWrite(DataFile& ships, DataFile& players, std::int32_t p)
    : ships_(ships), players_(players), player_(p) {}

void NewShipWrite::checkWritable(std::int32_t shipNumber) {
  ships_.checkWritable(shipNumber);
  players_.checkWritable(player_);
}

NewShipWrite::ShipWritten NewShipWrite::writeShip(std::int32_t n, const ShipRecord& ship) {
  ShipRecord replaced;
  const std::uint64_t length = ships_.fileLength();
  ships_.readRecord(n, replaced.bytes());
  // Decided on the file as it is now: a number past the one just beyond its
  // end would leave a gap of NUL records, and a record that the end cuts
  // short holds another writer's bytes, or an append under way.
  const std::uint64_t start = recordOffset(n, ShipRecord::kLength);
  const auto shape = [start](std::uint64_t fileLength) {
    if (start + ShipRecord::kLength <= fileLength || start == fileLength) return ShipWritten::kYes;
    return start > fileLength ? ShipWritten::kPastTheEnd : ShipWritten::kCutShort;
  };
  if (const ShipWritten fits = shape(length); fits != ShipWritten::kYes) return fits;
  if (!replaced.isFree()) return ShipWritten::kTaken;
  // Why the judgement refused, should it.
  ShipWritten refusal = ShipWritten::kChanged;
  const auto stillFree = [&](const DataFile::RecordNow& now) {
    if (const ShipWritten fits = shape(now.fileLength); fits != ShipWritten::kYes) {
      refusal = fits;
      return false;
    }
    if (std::ranges::equal(now.bytes, replaced.bytes())) return true;
    ShipRecord record;
    std::ranges::copy(now.bytes, record.bytes().begin());
    refusal = record.isFree() ? ShipWritten::kChanged : ShipWritten::kTaken;
    return false;
  };
  const auto written = [&] {
    written_ = n;
    ship_ = ship;
    replaced_ = replaced;
    lengthBefore_ = length;
  };
  DataFile::Result result;
  try {
    result = ships_.write({.number = n, .seen = replaced.bytes(), .target = ship.bytes(), .field = {0, ShipRecord::kLength}},
                          stillFree);
  } catch (const WrittenThenFailed&) {
    written();  // to be taken back
    throw;
  }
  switch (result.outcome) {
    case DataFile::Written::kYes:
      break;
    case DataFile::Written::kRefused:
      return refusal;
    case DataFile::Written::kKeptChanging:
      return ShipWritten::kKeptChanging;
    case DataFile::Written::kPastTheEnd:
      return ShipWritten::kPastTheEnd;
    case DataFile::Written::kCutShort:
      return ShipWritten::kCutShort;
    case DataFile::Written::kUnchanged:
    case DataFile::Written::kHeld:
      return ShipWritten::kChanged;
  }
  if (!std::ranges::equal(result.afterwards, ship.bytes())) return ShipWritten::kOverwritten;
  written();
  return ShipWritten::kYes;
}

NewShipWrite::Moved NewShipWrite::movePlayer(const PlayerRecord& seen,
                                             const std::function<bool(const PlayerRecord&)>& stillNeeds) {
  PlayerRecord moved = seen;
  moved.setShipNumber(static_cast<std::uint16_t>(written_));
  Moved refusal = Moved::kNoLongerNeeds;
  const auto judge = [&](const DataFile::RecordNow& now) {
    PlayerRecord player;
    std::ranges::copy(now.bytes, player.bytes().begin());
    if (!stillNeeds(player)) {
      refusal = Moved::kNoLongerNeeds;
      return false;
    }
    ShipRecord ship;
    ships_.readRecord(written_, ship.bytes());
    if (std::ranges::equal(ship.bytes(), ship_.bytes())) return true;
    refusal = Moved::kShipChanged;
    return false;
  };
  DataFile::Result result;
  try {
    result = players_.write(
        {.number = player_, .seen = seen.bytes(), .target = moved.bytes(), .field = {PlayerRecord::kShipNumber, 2}},
        judge);
  } catch (const WrittenThenFailed&) {
    playerMayBeAboard_ = true;  // his move stands
    playerMoved_ = true;
    throw;
  } catch (const WriteMayStand&) {
    playerMayBeAboard_ = true;
    throw;
  }
  switch (result.outcome) {
    case DataFile::Written::kYes: {
      PlayerRecord afterwards;
      std::ranges::copy(result.afterwards, afterwards.bytes().begin());
      if (afterwards.shipNumber() != written_) {
        movedAwayTo_ = afterwards.shipNumber();
        return Moved::kMovedAway;
      }
      // The ship he is aboard now, read back after his move was made
      // durable: the game may have written over it meanwhile.
      ShipRecord shipNow;
      try {
        ships_.readRecord(written_, shipNow.bytes());
      } catch (const RunFailure& failure) {
        playerMayBeAboard_ = true;
        playerMoved_ = true;
        throw WrittenThenFailed(failure.what());
      }
      if (std::ranges::equal(shipNow.bytes(), ship_.bytes())) return Moved::kYes;
      return takeBackMove(afterwards, seen);
    }
    case DataFile::Written::kRefused:
      return refusal;
    case DataFile::Written::kKeptChanging:
      return Moved::kKeptChanging;
    case DataFile::Written::kHeld:
    case DataFile::Written::kUnchanged:
      return Moved::kHeld;
    case DataFile::Written::kPastTheEnd:
    case DataFile::Written::kCutShort:
      return Moved::kNotWhole;
  }
  return Moved::kHeld;
}

NewShipWrite::Moved NewShipWrite::takeBackMove(const PlayerRecord& moved, const PlayerRecord& seen) {
  // The record is the other writer's now, whatever becomes of the move.
  written_ = 0;
  PlayerRecord back = moved;
  back.setShipNumber(seen.shipNumber());
  DataFile::Result result;
  try {
    result = players_.write(
        {.number = player_, .seen = moved.bytes(), .target = back.bytes(), .field = {PlayerRecord::kShipNumber, 2}});
  } catch (const RunFailure&) {
    playerMayBeAboard_ = true;
    throw;
  }
  PlayerRecord now;
  if (result.made()) {
    std::ranges::copy(result.afterwards, now.bytes().begin());
  } else {
    players_.readRecord(player_, now.bytes());
  }
  if (now.shipNumber() == seen.shipNumber()) return Moved::kShipReplaced;
  movedAwayTo_ = now.shipNumber();
  return Moved::kShipReplacedAboard;
}

NewShipWrite::ShipTakenBack NewShipWrite::takeBackShip() {
  const std::int32_t n = written_;
  written_ = 0;
  if (recordOffset(n, ShipRecord::kLength) >= lengthBefore_) {
    switch (ships_.takeBackAppend(n, ship_.bytes())) {
      case DataFile::TakenBack::kEmptied:
        return ShipTakenBack::kEmptied;
      case DataFile::TakenBack::kCut:
        return ShipTakenBack::kCut;
      case DataFile::TakenBack::kLeft:
        return ShipTakenBack::kLeft;
      case DataFile::TakenBack::kNotThere:
        return ShipTakenBack::kNotThere;
    }
  }
  switch (ships_.write({.number = n, .seen = ship_.bytes(), .target = replaced_.bytes(), .field = {0, ShipRecord::kLength}})
              .outcome) {
    case DataFile::Written::kYes:
      return ShipTakenBack::kYes;
    case DataFile::Written::kPastTheEnd:
    case DataFile::Written::kCutShort:
      return ShipTakenBack::kNotThere;
    case DataFile::Written::kUnchanged:
    case DataFile::Written::kHeld:
    case DataFile::Written::kRefused:
    case DataFile::Written::kKeptChanging:
      break;
  }
  return ShipTakenBack::kLeft;
}

}  // namespace gx
