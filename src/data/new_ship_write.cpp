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
  const auto fits = [start](std::uint64_t fileLength) {
    return start + ShipRecord::kLength <= fileLength || start == fileLength;
  };
  if (!fits(length)) return ShipWritten::kPastTheEnd;
  if (!replaced.isFree()) return ShipWritten::kTaken;
  const auto stillFree = [&](const DataFile::RecordNow& now) {
    return std::ranges::equal(now.bytes, replaced.bytes()) && fits(now.fileLength);
  };
  const auto written = [&] {
    written_ = n;
    ship_ = ship;
    replaced_ = replaced;
    lengthBefore_ = length;
  };
  ShipRecord afterwards;
  try {
    if (ships_.write(n, replaced.bytes(), ship.bytes(), stillFree, afterwards.bytes(), {0, ShipRecord::kLength}) !=
        DataFile::Written::kYes) {
      return ShipWritten::kTaken;
    }
  } catch (const WrittenThenFailed&) {
    written();  // to be taken back
    throw;
  }
  if (!std::ranges::equal(afterwards.bytes(), ship.bytes())) return ShipWritten::kOverwritten;
  written();
  return ShipWritten::kYes;
}

bool NewShipWrite::movePlayer(const PlayerRecord& seen, const std::function<bool(const PlayerRecord&)>& stillNeeds) {
  PlayerRecord moved = seen;
  moved.setShipNumber(static_cast<std::uint16_t>(written_));
  const auto judge = [&](const DataFile::RecordNow& now) {
    PlayerRecord player;
    std::ranges::copy(now.bytes, player.bytes().begin());
    if (!stillNeeds(player)) return false;
    ShipRecord ship;
    ships_.readRecord(written_, ship.bytes());
    return std::ranges::equal(ship.bytes(), ship_.bytes());
  };
  return players_.write(player_, seen.bytes(), moved.bytes(), judge, {}, {PlayerRecord::kShipNumber, 2}) ==
         DataFile::Written::kYes;
}

std::string NewShipWrite::takeBackShip() {
  const std::int32_t n = written_;
  written_ = 0;
  const std::string ship = "the new ship " + std::to_string(n);
  if (recordOffset(n, ShipRecord::kLength) >= lengthBefore_) {
    switch (ships_.takeBackAppend(n, ship_.bytes())) {
      case DataFile::TakenBack::kCut:
        return ship + " was taken back";
      case DataFile::TakenBack::kEmptiedInPlace:
        return ship + " was taken back, its record left empty in place: another writer appended behind it";
      case DataFile::TakenBack::kNothing:
        break;
    }
  } else if (ships_.write(n, ship_.bytes(), replaced_.bytes(), {}, {}, {0, ShipRecord::kLength}) ==
             DataFile::Written::kYes) {
    return ship + " was taken back";
  }
  return ship + " was left to another writer, who wrote over it";
}

std::string NewShipWrite::takeBackAfter(const RunFailure& failure) {
  std::string message = failure.what();
  if (written_ == 0) return message;
  const std::int32_t n = written_;
  try {
    message += "; " + takeBackShip();
  } catch (const RunFailure& takeBack) {
    message += "; and then " + std::string(takeBack.what()) + ", so the new ship " + std::to_string(n) +
               " stays without player " + std::to_string(player_);
  }
  return message;
}

}  // namespace gx
