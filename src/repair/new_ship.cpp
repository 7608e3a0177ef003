#include "repair/new_ship.h"

#include "repair/scan.h"

namespace gx {

namespace {

// The number just beyond the ship file's end as it is now, opened in the
// free records, where the game appended since the scan and no active player
// (of those aboard no ship, the only ones who can be) is aboard it; else 0.
// Asked when a new ship's number is taken, not for every occupant.
std::int32_t numberPastTheGamesAppend(const NewShipChange& change) {
  // Where the game appended ships since the scan, the number just beyond the
  // file's end is free, as the one beyond the end at the scan was; the run's
  // own append makes no number free.
  const std::uint64_t length = change.ships.fileLength();
  if (length % ShipRecord::kLength != 0) return 0;
  const std::uint64_t beyond = length / ShipRecord::kLength;
  if (beyond > static_cast<std::uint64_t>(INT32_MAX)) return 0;
  const auto n = static_cast<std::int32_t>(beyond);
  if (!change.freeShips.mayOpenPastEnd(n)) return 0;
  // Nor may an active player be aboard it.
  for (const std::int32_t p : change.aboardNoShip) {
    const PlayerInHand player = readPlayerStatus(change.players, p);
    if (player.status.isActive() && player.record.shipNumber() == n) return 0;
  }
  change.freeShips.openPastEnd(n);
  return n;
}

// Whether the player may be aboard the new ship after a failure.
enum class Aboard : std::uint8_t {
  kNo,     // he is not: the ship is taken back
  kMayBe,  // his write failed part way: the ship stays
  kMoved,  // his move stands, only its reading back failed: the ship stays
};

// After a failure anywhere in the change: takes the ship back unless the
// player may be aboard it.
NewShipMade failed(NewShipWrite& write, NewShipMade made, WriteFailure failure, Aboard aboard) {
  made.kind = NewShipMade::Kind::kFailed;
  made.failure = std::move(failure);
  const std::int32_t n = write.shipNumberWritten();
  if (n == 0) {
    made.after = NewShipMade::After::kNoShip;
    return made;
  }
  made.shipNumber = n;
  // A player who may be aboard the ship keeps it: never a player aboard a
  // record that holds no ship.
  switch (aboard) {
    case Aboard::kMoved:
      made.after = NewShipMade::After::kMoveStands;
      return made;
    case Aboard::kMayBe:
      made.after = NewShipMade::After::kMayBeAboard;
      return made;
    case Aboard::kNo:
      break;
  }
  NewShipWrite::Outcome<NewShipWrite::ShipTakenBack> takenBack = write.takeBackShip();
  made.takenBack = takenBack.kind;
  if (takenBack.kind == NewShipWrite::ShipTakenBack::kFailed) {
    made.after = NewShipMade::After::kNotTakenBack;
    made.takeBackFailure = std::move(takenBack.failure);
  } else {
    made.after = NewShipMade::After::kTakenBack;
  }
  return made;
}

// After the ship's record was left to another writer: no longer free
// unless it is free again.
void settle(const NewShipChange& change, std::int32_t n) {
  ShipRecord left;
  change.ships.readRecord(n, left.bytes());
  if (!left.isFree()) change.freeShips.take(n);
}

}  // namespace

NewShipMade writeNewShip(const NewShipChange& change) {
  NewShipWrite write(change.ships, change.players, change.player);
  NewShipMade made;
  std::int32_t n = change.shipNumber;
  made.shipNumber = n;
  if (FileFault refused = write.checkWritable(n); refused.failed()) {
    return failed(write, std::move(made), WriteFailure{std::move(refused)}, Aboard::kNo);
  }
  // The free record is read again too: another writer may have put a ship
  // there. Then the next free number is taken, a few times at most: one
  // answer never walks every free record while the game fills them.
  for (int tried = 1;; ++tried) {
    NewShipWrite::Outcome<NewShipWrite::ShipWritten> written = write.writeShip(n, change.ship);
    switch (written.kind) {
      case NewShipWrite::ShipWritten::kYes:
        break;
      case NewShipWrite::ShipWritten::kOverwritten:
        // The record is the other writer's now, and he is not moved onto it.
        change.freeShips.take(n);
        made.kind = NewShipMade::Kind::kLeftToAnother;
        return made;
      case NewShipWrite::ShipWritten::kNotBegun:
      case NewShipWrite::ShipWritten::kFailed:
      case NewShipWrite::ShipWritten::kUnread:
        return failed(write, std::move(made), std::move(written.failure), Aboard::kNo);
      case NewShipWrite::ShipWritten::kTaken:
      case NewShipWrite::ShipWritten::kChanged:
      case NewShipWrite::ShipWritten::kKeptChanging:
      case NewShipWrite::ShipWritten::kPastTheEnd:
      case NewShipWrite::ShipWritten::kCutShort:
        change.freeShips.take(n);
        made.filled.emplace_back(n, written.kind);
        if (tried == kFreeRecordTries) {
          made.kind = NewShipMade::Kind::kKeptFilling;
          return made;
        }
        n = change.freeShips.lowest();
        // Asked only here, where a new ship is written: where the game
        // appended meanwhile, the number past its ship is free.
        if (n == 0) n = numberPastTheGamesAppend(change);
        if (n == 0) {
          made.kind = NewShipMade::Kind::kNoRecords;
          return made;
        }
        made.shipNumber = n;
        continue;
    }
    break;
  }
  // A read that fails from here on ends the change like a failed write: the
  // ship is taken back unless the player may be aboard it.
  try {
    // The ship is durable, which takes its time: the player is judged once
    // more, right before his write (and after its journal entry), and the
    // ship taken back when he no longer needs it, so that no ship is left
    // without its player.
    const PlayerInHand now = readPlayerStatus(change.players, change.player);
    std::string already = change.stillNeeds(now.record);
    NewShipWrite::Outcome<NewShipWrite::Moved> moved =
        already.empty()
            ? write.movePlayer(now.record, change.stillNeeds)
            : NewShipWrite::Outcome<NewShipWrite::Moved>{NewShipWrite::Moved::kNoLongerNeeds, {}, std::move(already)};
    made.moved = moved.kind;
    made.why = moved.refusal;
    made.movedAwayTo = write.movedAwayTo();
    switch (moved.kind) {
      case NewShipWrite::Moved::kYes:
        made.kind = NewShipMade::Kind::kCreated;
        return made;
      case NewShipWrite::Moved::kShipReplaced:
      case NewShipWrite::Moved::kShipReplacedAboard:
        // The record is the other writer's: nothing of it is taken back.
        settle(change, n);
        made.kind = NewShipMade::Kind::kShipReplaced;
        return made;
      case NewShipWrite::Moved::kNoLongerNeeds:
      case NewShipWrite::Moved::kShipChanged:
      case NewShipWrite::Moved::kHeld:
      case NewShipWrite::Moved::kKeptChanging:
      case NewShipWrite::Moved::kNotWhole:
      case NewShipWrite::Moved::kMovedAway: {
        NewShipWrite::Outcome<NewShipWrite::ShipTakenBack> takenBack = write.takeBackShip();
        if (takenBack.kind == NewShipWrite::ShipTakenBack::kFailed) {
          return failed(write, std::move(made), std::move(takenBack.failure), Aboard::kNo);
        }
        made.takenBack = takenBack.kind;
        settle(change, n);
        made.kind = NewShipMade::Kind::kNotMoved;
        return made;
      }
      case NewShipWrite::Moved::kNotBegun:
      case NewShipWrite::Moved::kFailed:
        return failed(write, std::move(made), std::move(moved.failure),
                      NewShipWrite::mayBeAboard(moved) ? Aboard::kMayBe : Aboard::kNo);
      case NewShipWrite::Moved::kUnread:
      case NewShipWrite::Moved::kShipUnread:
        return failed(write, std::move(made), std::move(moved.failure), Aboard::kMoved);
      case NewShipWrite::Moved::kTakeBackFailed:
        // The ship is the other writer's: only the failure is said.
        return failed(write, std::move(made), std::move(moved.failure), Aboard::kNo);
    }
  } catch (const FileFailure& failure) {
    return failed(write, std::move(made), WriteFailure{failure.fault()}, Aboard::kNo);
  }
  return made;
}

}  // namespace gx
