#include "data/new_ship_write.h"

#include <algorithm>
#include <array>
#include <vector>

#include "data/player_record.h"

namespace gx {

namespace {

// The player's ship number as the two bytes written for it.
std::array<std::uint8_t, 2> shipNumberBytes(std::uint16_t number) {
  return {static_cast<std::uint8_t>(number & 0xFF), static_cast<std::uint8_t>(number >> 8)};
}

}  // namespace

NewShipWrite::NewShipWrite(DataFile& ships, DataFile& players, std::int32_t p, std::uint16_t oldShipNumber)
    : ships_(ships), players_(players), player_(p), oldShipNumber_(oldShipNumber) {}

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
  // short holds another writer's bytes.
  const std::uint64_t start = recordOffset(n, ShipRecord::kLength);
  if (!(start + ShipRecord::kLength <= length || start == length)) return ShipWritten::kPastTheEnd;
  if (!replaced.isFree()) return ShipWritten::kTaken;
  began_ = n;
  replaced_ = replaced;
  lengthBefore_ = length;
  bool written = false;
  try {
    written = ships_.writeRecordIfStill(n, replaced.bytes(), ship.bytes());
  } catch (const WriteNotBegun&) {
    began_ = 0;  // nothing of it reached the file, and another writer's ship may be there
    throw;
  }
  if (!written) {
    began_ = 0;
    return ShipWritten::kTaken;
  }
  written_ = n;
  return ShipWritten::kYes;
}

void NewShipWrite::movePlayer() {
  players_.writeField(player_, PlayerRecord::kShipNumber, shipNumberBytes(static_cast<std::uint16_t>(written_)));
}

bool NewShipWrite::takeBackShip() {
  // Put back only when it no longer is as before.
  std::vector<std::uint8_t> now(ShipRecord::kLength);
  ships_.readRecord(began_, now);
  const bool changed = !std::ranges::equal(now, replaced_.bytes()) || ships_.fileLength() != lengthBefore_;
  if (changed) ships_.putBack(began_, replaced_.bytes(), lengthBefore_);
  began_ = 0;
  written_ = 0;
  return changed;
}

std::string NewShipWrite::takeBackAfter(const RunFailure& failure) {
  std::string message = failure.what();
  if (began_ == 0) return message;
  const std::int32_t n = began_;
  try {
    // A failed write may still have reached the file, whole or in part. Both,
    // the player first: neither may be skipped.
    PlayerRecord player;
    players_.readRecord(player_, player.bytes());
    bool takenBack = false;
    if (player.shipNumber() != oldShipNumber_) {
      players_.putBackField(player_, PlayerRecord::kShipNumber, shipNumberBytes(oldShipNumber_));
      takenBack = true;
    }
    if (takeBackShip()) takenBack = true;
    if (takenBack) message += "; the new ship " + std::to_string(n) + " was taken back";
  } catch (const RunFailure& putBack) {
    message += "; and then " + std::string(putBack.what()) + ", so ship " + std::to_string(n) + " or player " +
               std::to_string(player_) + " may hold half of the new ship's repair";
  }
  return message;
}

}  // namespace gx
