#include "repair/undelete.h"

#include <algorithm>

namespace gx {

UndeleteOutcome undeleteShip(DataFile& ships, std::int32_t i, const ShipRecord& reported) {
  // The game may have written the ship while the question waited: the
  // repair is decided on the record as it is now.
  ShipRecord now;
  if (FileFault unread = ships.readNow(i, now.bytes()); unread.failed()) {
    return {Undeleted::kFailed, WriteFailure{std::move(unread)}};
  }
  if (!std::ranges::equal(now.bytes(), reported.bytes())) return {Undeleted::kChanged};
  // Setting InUse again would change no byte, and only the game can place a ship.
  if (reported.inUse() != 0) return {Undeleted::kAlreadyInUse};
  ShipRecord undeleted = reported;
  undeleted.setInUse(1);
  // A record that the file's end cuts short may be an append under way.
  const auto asReported = [&](const DataFile::RecordNow& record) {
    const bool whole = recordOffset(i, ShipRecord::kLength) + ShipRecord::kLength <= record.fileLength;
    return std::ranges::equal(record.bytes, reported.bytes()) && whole ? DataFile::passes() : DataFile::refused(0);
  };
  DataFile::Result written = ships.write({.number = i, .seen = reported.bytes(), .target = undeleted.bytes()}, asReported);
  switch (written.outcome) {
    case DataFile::Written::kYes:
      // Written, and undone by the game at once: the record is his.
      if (written.afterwards[ShipRecord::kInUse] == 0) return {Undeleted::kOverwritten};
      return {Undeleted::kYes};
    case DataFile::Written::kUnchanged:
    case DataFile::Written::kHeld:
    case DataFile::Written::kRefused:
    case DataFile::Written::kKeptChanging:
    case DataFile::Written::kPastTheEnd:
    case DataFile::Written::kCutShort:
      return {Undeleted::kChanged};
    case DataFile::Written::kNotBegun:
    case DataFile::Written::kFailed:
      return {Undeleted::kFailed, std::move(written.failure)};
    case DataFile::Written::kUnread:
      return {Undeleted::kUnread, std::move(written.failure)};
  }
  return {Undeleted::kChanged};
}

}  // namespace gx
