/*
 * Puts a new ship into one data file and then points a player's ship number in another at it, as
 * two separate writes that must run in that order. writeShip records what it wrote, what that
 * replaced and how long the file was; movePlayer compares the ship file against this, and
 * takeBackShip undoes the first write from it when the second does not follow. Each step hands its
 * write to DataFile and translates the outcome into its own kinds. A written_ of 0 means there is
 * no ship left to take back.
 */
#include "data/new_ship_write.h"

#include <algorithm>

namespace gx {

NewShipWrite::NewShipWrite(DataFile& ships, DataFile& players, std::int32_t p)
    : ships_(ships), players_(players), player_(p) {}

FileFault NewShipWrite::checkWritable(std::int32_t shipNumber) {
  // The ship file's fault wins: the player file is asked only when the ship file raises none.
  if (FileFault refused = ships_.checkWritable(shipNumber); refused.failed()) return refused;
  return players_.checkWritable(player_);
}

namespace {

template <typename Kind>
NewShipWrite::Outcome<Kind> failedAs(Kind kind, WriteFailure failure) {
  return {kind, std::move(failure)};
}

}  // namespace

// Looks at the record first, then has the same conditions judged again inside the write. The
// members change only at the end, so any outcome but kYes and kUnread leaves written_ as it was.
NewShipWrite::Outcome<NewShipWrite::ShipWritten> NewShipWrite::writeShip(std::int32_t n, const ShipRecord& ship) {
  ShipRecord replaced;
  std::uint64_t length = 0;
  if (FileFault unread = ships_.lookNow(n, &length, replaced.bytes()); unread.failed()) {
    return failedAs(ShipWritten::kNotBegun, WriteFailure{std::move(unread)});
  }
  // Decided on the file as it is now: a number past the one just beyond its
  // end would leave a gap of NUL records, and a record that the end cuts
  // short holds another writer's bytes, or an append under way.
  const std::uint64_t start = recordOffset(n, ShipRecord::kLength);
  // Were a record 100 bytes and the file 500, a start of 400 (inside) or 500 (an append) fits and
  // 600 is past the end. Were the file 510 bytes, a start of 500 would be cut short, since only 10
  // of its bytes exist.
  const auto shape = [start](std::uint64_t fileLength) {
    if (start + ShipRecord::kLength <= fileLength || start == fileLength) return ShipWritten::kYes;
    return start > fileLength ? ShipWritten::kPastTheEnd : ShipWritten::kCutShort;
  };
  if (const ShipWritten fits = shape(length); fits != ShipWritten::kYes) return {fits};
  if (!replaced.isFree()) return {ShipWritten::kTaken};
  // The judgement's reason is what the write refused for.
  const auto stillFree = [&](const DataFile::RecordNow& now) {
    // The length is judged anew because the file may have grown or been cut since lookNow. The
    // refusal carries a ShipWritten as a plain number, which the kRefused case below casts back.
    if (const ShipWritten fits = shape(now.fileLength); fits != ShipWritten::kYes) {
      return DataFile::refused(static_cast<std::uint8_t>(fits));
    }
    if (std::ranges::equal(now.bytes, replaced.bytes())) return DataFile::passes();
    // A record that changed is refused even if it is still free: replaced would no longer be what
    // the ship overwrites, and a take-back would restore stale bytes.
    ShipRecord record;
    std::ranges::copy(now.bytes, record.bytes().begin());
    return DataFile::refused(static_cast<std::uint8_t>(record.isFree() ? ShipWritten::kChanged : ShipWritten::kTaken));
  };
  DataFile::Result result = ships_.write(
      {.number = n, .seen = replaced.bytes(), .target = ship.bytes(), .field = {0, ShipRecord::kLength}}, stillFree);
  switch (result.outcome) {
    case DataFile::Written::kYes:
    case DataFile::Written::kUnread:
      break;
    case DataFile::Written::kRefused:
      return {static_cast<ShipWritten>(result.refusal)};
    case DataFile::Written::kKeptChanging:
      return {ShipWritten::kKeptChanging};
    case DataFile::Written::kPastTheEnd:
      return {ShipWritten::kPastTheEnd};
    case DataFile::Written::kCutShort:
      return {ShipWritten::kCutShort};
    case DataFile::Written::kUnchanged:
    case DataFile::Written::kHeld:
      return {ShipWritten::kChanged};
    case DataFile::Written::kNotBegun:
      return failedAs(ShipWritten::kNotBegun, std::move(result.failure));
    case DataFile::Written::kFailed:
      return failedAs(ShipWritten::kFailed, std::move(result.failure));
  }
  const bool unread = result.outcome == DataFile::Written::kUnread;
  // Returning before written_ is set keeps takeBackShip away from a record that now holds another
  // writer's bytes. An unread result has no bytes to compare, so it skips this test.
  if (!unread && !std::ranges::equal(result.afterwards, ship.bytes())) return {ShipWritten::kOverwritten};
  // Durable: the run's to take back, should the move not follow.
  written_ = n;
  ship_ = ship;
  replaced_ = replaced;
  // Tells takeBackShip later whether the ship was appended or filled a free record.
  lengthBefore_ = length;
  if (unread) return failedAs(ShipWritten::kUnread, std::move(result.failure));
  return {ShipWritten::kYes};
}

namespace {

// Why the judgement of the player's record refused his move.
enum class NotMoved : std::uint8_t { kNoLongerNeeds, kShipChanged, kShipUnread };

}  // namespace

NewShipWrite::Outcome<NewShipWrite::Moved> NewShipWrite::movePlayer(const PlayerRecord& seen,
                                                                     const StillNeeds& stillNeeds) {
  PlayerRecord moved = seen;
  moved.setShipNumber(static_cast<std::uint16_t>(written_));
  // Runs inside the player's write, so the ship file is read as late as possible before he is
  // pointed at it. His need is judged first; the ship is read only if he still has it.
  const auto judge = [&](const DataFile::RecordNow& now) {
    PlayerRecord player;
    std::ranges::copy(now.bytes, player.bytes().begin());
    if (!stillNeeds(player).empty()) return DataFile::refused(static_cast<std::uint8_t>(NotMoved::kNoLongerNeeds));
    ShipRecord ship;
    if (FileFault unread = ships_.readNow(written_, ship.bytes()); unread.failed()) {
      return DataFile::refused(static_cast<std::uint8_t>(NotMoved::kShipUnread), std::move(unread));
    }
    if (std::ranges::equal(ship.bytes(), ship_.bytes())) return DataFile::passes();
    return DataFile::refused(static_cast<std::uint8_t>(NotMoved::kShipChanged));
  };
  DataFile::Result result = players_.write(
      {.number = player_, .seen = seen.bytes(), .target = moved.bytes(), .field = {PlayerRecord::kShipNumber, 2}},
      judge);
  switch (result.outcome) {
    case DataFile::Written::kYes: {
      PlayerRecord afterwards;
      std::ranges::copy(result.afterwards, afterwards.bytes().begin());
      // Say the ship is number 12 and his record reads back 15: he has been moved on, 15 is kept
      // for movedAwayTo(), and the ship stays in the file.
      if (afterwards.shipNumber() != written_) {
        movedAwayTo_ = afterwards.shipNumber();
        return {Moved::kMovedAway};
      }
      // The ship he is aboard now, read back after his move was made
      // durable: the game may have written over it meanwhile.
      ShipRecord shipNow;
      if (FileFault unread = ships_.readNow(written_, shipNow.bytes()); unread.failed()) {
        return failedAs(Moved::kShipUnread, WriteFailure{std::move(unread)});
      }
      if (std::ranges::equal(shipNow.bytes(), ship_.bytes())) return {Moved::kYes};
      return takeBackMove(afterwards, seen);
    }
    case DataFile::Written::kRefused:
      switch (static_cast<NotMoved>(result.refusal)) {
        case NotMoved::kNoLongerNeeds: {
          // The refusal brought back only a number, so stillNeeds is called again on the refused
          // record to get its words. It must therefore give the same answer for the same record.
          PlayerRecord refused;
          std::ranges::copy(result.afterwards, refused.bytes().begin());
          return {Moved::kNoLongerNeeds, {}, stillNeeds(refused)};
        }
        case NotMoved::kShipChanged:
          return {Moved::kShipChanged};
        case NotMoved::kShipUnread:
          // The read fault that judge passed along with its refusal comes out here; his record was
          // not touched.
          return failedAs(Moved::kNotBegun, std::move(result.failure));
      }
      return {Moved::kShipChanged};
    case DataFile::Written::kKeptChanging:
      return {Moved::kKeptChanging};
    case DataFile::Written::kHeld:
    case DataFile::Written::kUnchanged:
      return {Moved::kHeld};
    case DataFile::Written::kPastTheEnd:
    case DataFile::Written::kCutShort:
      return {Moved::kNotWhole};
    case DataFile::Written::kNotBegun:
      return failedAs(Moved::kNotBegun, std::move(result.failure));
    case DataFile::Written::kFailed:
      return failedAs(Moved::kFailed, std::move(result.failure));
    case DataFile::Written::kUnread:
      return failedAs(Moved::kUnread, std::move(result.failure));
  }
  return {Moved::kHeld};
}

bool NewShipWrite::mayBeAboard(const Outcome<Moved>& moved) {
  switch (moved.kind) {
    case Moved::kMovedAway:
    case Moved::kUnread:
    case Moved::kShipUnread:
    case Moved::kShipReplacedAboard:
    case Moved::kTakeBackFailed:
    case Moved::kYes:
      return true;
    case Moved::kFailed:
      // A failed write whose part was taken back, or never arrived, leaves him off the ship; one
      // whose put-back failed or was given up may not.
      return moved.failure.mayStand();
    case Moved::kNoLongerNeeds:
    case Moved::kShipChanged:
    case Moved::kHeld:
    case Moved::kKeptChanging:
    case Moved::kNotWhole:
    case Moved::kShipReplaced:
    case Moved::kNotBegun:
      return false;
  }
  // A kind outside the list counts as aboard, so that a ship he might be on is not taken away.
  return true;
}

NewShipWrite::Outcome<NewShipWrite::Moved> NewShipWrite::takeBackMove(const PlayerRecord& moved,
                                                                       const PlayerRecord& seen) {
  // The record is the other writer's now, whatever becomes of the move.
  written_ = 0;
  // Built from the record as read back after the move, not from seen, so that it differs from the
  // file's last known bytes in the ship number alone.
  PlayerRecord back = moved;
  back.setShipNumber(seen.shipNumber());
  DataFile::Result result = players_.write(
      {.number = player_, .seen = moved.bytes(), .target = back.bytes(), .field = {PlayerRecord::kShipNumber, 2}});
  PlayerRecord now;
  switch (result.outcome) {
    case DataFile::Written::kYes:
      std::ranges::copy(result.afterwards, now.bytes().begin());
      break;
    case DataFile::Written::kNotBegun:
    case DataFile::Written::kFailed:
    case DataFile::Written::kUnread:
      return failedAs(Moved::kTakeBackFailed, std::move(result.failure));
    case DataFile::Written::kUnchanged:
    case DataFile::Written::kHeld:
    case DataFile::Written::kRefused:
    case DataFile::Written::kKeptChanging:
    case DataFile::Written::kPastTheEnd:
    case DataFile::Written::kCutShort:
      // The write did not go through, so his record is read afresh: what it holds now decides the
      // outcome, whoever wrote it.
      if (FileFault unread = players_.readNow(player_, now.bytes()); unread.failed()) {
        return failedAs(Moved::kTakeBackFailed, WriteFailure{std::move(unread)});
      }
      break;
  }
  // If he had ship 7 and was moved to 12, reading 7 means the move is gone. Reading 12, or another
  // number such as 15, means he is aboard that one.
  if (now.shipNumber() == seen.shipNumber()) return {Moved::kShipReplaced};
  movedAwayTo_ = now.shipNumber();
  return {Moved::kShipReplacedAboard};
}

// written_ is cleared before the attempt, so a ship gets one take-back, whatever its outcome.
NewShipWrite::Outcome<NewShipWrite::ShipTakenBack> NewShipWrite::takeBackShip() {
  const std::int32_t n = written_;
  written_ = 0;
  // With 100-byte records and 500 bytes before the write, a start of 500 was an append and has no
  // earlier bytes to restore. A start of 400 filled a free record, which is put back from
  // replaced_ below.
  if (recordOffset(n, ShipRecord::kLength) >= lengthBefore_) {
    DataFile::TakeBack takenBack = ships_.takeBackAppend(n, ship_.bytes());
    switch (takenBack.outcome) {
      case DataFile::TakenBack::kEmptied:
        return {ShipTakenBack::kEmptied};
      case DataFile::TakenBack::kCut:
        return {ShipTakenBack::kCut};
      case DataFile::TakenBack::kLeft:
        return {ShipTakenBack::kLeft};
      case DataFile::TakenBack::kNotThere:
        return {ShipTakenBack::kNotThere};
      case DataFile::TakenBack::kFailed:
        return failedAs(ShipTakenBack::kFailed, std::move(takenBack.failure));
    }
  }
  // The first write with its roles swapped: the ship is what must still be there, and the old free
  // record is the target.
  DataFile::Result result =
      ships_.write({.number = n, .seen = ship_.bytes(), .target = replaced_.bytes(), .field = {0, ShipRecord::kLength}});
  switch (result.outcome) {
    case DataFile::Written::kYes:
      return {ShipTakenBack::kYes};
    case DataFile::Written::kPastTheEnd:
    case DataFile::Written::kCutShort:
      return {ShipTakenBack::kNotThere};
    case DataFile::Written::kUnchanged:
    case DataFile::Written::kHeld:
    case DataFile::Written::kRefused:
    case DataFile::Written::kKeptChanging:
      return {ShipTakenBack::kLeft};
    case DataFile::Written::kNotBegun:
    case DataFile::Written::kFailed:
    // Counted as a failure, unlike in writeShip: without the read-back it is not known what the
    // record holds.
    case DataFile::Written::kUnread:
      return failedAs(ShipTakenBack::kFailed, std::move(result.failure));
  }
  return {ShipTakenBack::kLeft};
}

}  // namespace gx
