/*
 * Judges whether a run kept its promises about what it may change in the three data files. The
 * recording directory wraps each file it opens or creates and logs the successful writes, in
 * order, with the bytes they replaced. brokenPromise then compares the files before and after and
 * walks that log, returning an empty string or the first promise broken. checkFuzzCase runs a case
 * in memory as it stands, and again with each yes turned into a no, when nothing at all may be
 * written.
 */
#include "data/ship_record.h"
#include "data/player_record.h"
#include "promises.h"

#include <algorithm>
#include <optional>

#include "fake_platform.h"

namespace gx::testing {

namespace {


// Keeps a reference to the directory's log, so the directory must outlive the files it hands out.
class RecordingFile : public RandomFileWrapper {
 public:
  RecordingFile(std::string name, std::unique_ptr<RandomFile> target, std::vector<WriteRecord>& writes)
      : RandomFileWrapper(std::move(target)), name_(std::move(name)), writes_(writes) {}
  int writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    // The old bytes must be read before the write goes through. Their buffer starts as zeros, so
    // the part of a write past the end of the file has zeros as its earlier content, and a ship
    // appended there counts as free in brokenPromise.
    WriteRecord w{name_, offset, fixture::Bytes(data.size(), 0), fixture::Bytes(data.begin(), data.end())};
    std::size_t got = 0;
    target().readAt(offset, w.before, &got);
    const int error = RandomFileWrapper::writeAt(offset, data);
    // A write that reports an error is left out, so the log can lack the very step at which a run
    // stopped.
    if (error == 0) writes_.push_back(std::move(w));
    return error;
  }

 private:
  std::string name_;
  std::vector<WriteRecord>& writes_;
};

// An active player whose record names ship n, if any.
std::optional<std::uint64_t> activePlayerAboard(const fixture::Bytes& players, std::uint64_t n) {
  // Record 0 is no player, so the walk starts at 1; the bound leaves out a last record that is cut
  // short.
  for (std::uint64_t p = 1; (p + 1) * PlayerRecord::kLength <= players.size(); ++p) {
    const std::uint8_t* player = players.data() + p * PlayerRecord::kLength;
    const bool named = player[0] != 0;
    const bool deleted = named && player[1405] == 0;
    const bool destroyed = named && (player[1401] | player[1402]) == 0 && (player[86] | player[87]) != 0;
    // The ship number is stored low byte first: bytes 0x2C and 0x01 give 300.
    if (named && !deleted && !destroyed && static_cast<std::uint64_t>(player[1418] | player[1419] << 8) == n) return p;
  }
  return std::nullopt;
}

}  // namespace

// Only a successful open is wrapped; on an error the caller's pointer is left as it was.
int RecordingDirectory::openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) {
  std::unique_ptr<RandomFile> inner;
  const int error = DirectoryWrapper::openRecordFile(name, readOnly, &inner);
  if (error == 0) *file = std::make_unique<RecordingFile>(name, std::move(inner), writes);
  return error;
}

int RecordingDirectory::createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) {
  std::unique_ptr<RandomFile> inner;
  const int error = DirectoryWrapper::createNewFile(name, &inner);
  if (error == 0) *file = std::make_unique<RecordingFile>(name, std::move(inner), writes);
  return error;
}

std::string brokenPromise(const fixture::GameData& before, const fixture::GameData& after, const std::vector<WriteRecord>& writes,
                          int exitStatus, const std::string& out) {
  // Status 0 is a normal end and 2 a run that stopped early. Several checks below are looser for
  // 2, since such a run may leave a step half done or take it back.
  if (exitStatus != 0 && exitStatus != 2) return "exit status " + std::to_string(exitStatus);
  if (exitStatus == 0 && !out.ends_with("\r\nGXSHPFIX Ended\r\n")) return "a normal end without the closing line";
  if (after.corpFile != before.corpFile) return "the corporation file changed";
  if (after.playerFile.size() != before.playerFile.size()) return "the player file changed its length";
  if (after.shipFile.size() < before.shipFile.size()) return "the ship file shrank";
  // With three whole records and 10 stray bytes, the only longer size allowed is four whole
  // records: the new one starts where the stray bytes did.
  if (after.shipFile.size() > before.shipFile.size() && after.shipFile.size() != (before.shipFile.size() / ShipRecord::kLength + 1) * ShipRecord::kLength) {
    return "the ship file grew other than by one record past its last whole one";
  }

  // Both counts include record 0. A file of 4 whole ship records holds ships 1 to 3, and number 4
  // is the one that a new ship may append; players cannot be appended, so there the count itself
  // is already out of range.
  const std::uint64_t shipCount = before.shipFile.size() / ShipRecord::kLength;
  const std::uint64_t playerCount = before.playerFile.size() / PlayerRecord::kLength;
  std::int64_t newShip = -1;  // the number of a new ship whose player is not yet moved
  // Matches a write of exactly the two bytes of a player's ship number, the only part of a player
  // record that may change.
  const auto shipNumberWrite = [&](const WriteRecord& w) {
    return w.file == "GXUSER.DAT" && w.after.size() == 2 && w.offset % PlayerRecord::kLength == 1418;
  };
  for (std::size_t k = 0; k < writes.size(); ++k) {
    const WriteRecord& w = writes[k];
    const std::string where = w.file + " at " + std::to_string(w.offset);
    if (w.file == "GXSHIP.DAT") {
      const std::uint64_t n = w.offset / ShipRecord::kLength;
      if (n < 1 || n > shipCount) return "a ship write outside ships 1 to ShipCount: " + where;
      if (newShip >= 0 && exitStatus == 0) return "a ship written before the last new ship's player was moved: " + where;
      // An undelete writes the in-use byte alone, of a record out of use.
      if (w.after.size() == 1 && w.offset % ShipRecord::kLength == 88) {
        // The record must have been out of use just before this write, as the log shows it, not
        // merely when the run began.
        if (w.after[0] == 1) {
          if (w.before[0] != 0) return "an undelete of a record already in use: " + where;
          continue;
        }
        // Taken back, as the run stops after the write failed.
        if (exitStatus != 0 && w.after[0] == 0) continue;
        return "an in-use byte written as neither 1 nor taken back: " + where;
      }
      if (w.after.size() != ShipRecord::kLength || w.offset % ShipRecord::kLength != 0) return "a write that is neither a ship nor its in-use byte: " + where;
      // A new ship is the write that the player's move follows at once.
      const bool playerFollows = k + 1 < writes.size() && shipNumberWrite(writes[k + 1]) &&
                                 (writes[k + 1].after[0] | writes[k + 1].after[1] << 8) == static_cast<int>(n);
      // After a normal end, each whole ship written must be followed directly by the write that
      // moves its player. In a stopped run the last write may lack that partner, as the run can
      // end between the two.
      if (!playerFollows && (exitStatus == 0 || k + 1 < writes.size()) && newShip < 0) {
        return "a ship write that is neither an undelete nor a new ship: " + where;
      }
      if (newShip >= 0) continue;  // the failed new ship taken back
      // Either an empty name or a zero in-use byte makes a record free. The length check above
      // guarantees that these offsets lie inside the write.
      if (w.before[0] != 0 && w.before[88] != 0) return "a new ship over a ship that was not free: " + where;
      if ((w.after[102] | w.after[103]) == 0) return "a new ship in sector 0, where it counts as deleted: " + where;
      // Nor over a record that an active player was aboard when the run began.
      if (const auto p = activePlayerAboard(before.playerFile, n)) {
        return "a new ship over a ship that active player " + std::to_string(*p) + " was aboard: " + where;
      }
      newShip = static_cast<std::int64_t>(n);
    } else if (w.file == "GXUSER.DAT") {
      if (!shipNumberWrite(w)) return "a player write beyond his ship number: " + where;
      const std::uint64_t p = w.offset / PlayerRecord::kLength;
      // This must come before recordOf, which is then asked only for a whole record that the file
      // has.
      if (p < 1 || p >= playerCount) return "a player write outside the whole players: " + where;
      const fixture::Bytes record = fixture::recordOf(before.playerFile, static_cast<int>(p), PlayerRecord::kLength);
      if (record[0] == 0) return "an empty player record given a ship: " + where;
      const int number = w.after[0] | w.after[1] << 8;
      // In a stopped run, writing back the number that the player had at the start undoes his
      // move, so it needs no new ship.
      if (exitStatus != 0 && number == (record[1418] | record[1419] << 8)) continue;  // taken back
      if (newShip < 0 || number != newShip) return "a player moved onto no new ship: " + where;
      // The pair is complete, and another new ship may follow.
      newShip = -1;
    } else {
      return "a write to " + w.file;
    }
  }
  if (newShip >= 0 && exitStatus == 0) return "a new ship whose player was never moved onto it";
  return "";
}

// The layout is three lengths of two bytes each, low byte first, then the corporation, ship and
// player files, then the keys. Any input decodes: a length that is not there counts as 0, and one
// too large takes what is left. Ten bytes with lengths 2, 1 and 0 give files of 2, 1 and 0 bytes
// and a single key.
FuzzCase decodeFuzzCase(const std::uint8_t* data, std::size_t size) {
  FuzzCase c;
  std::size_t lengths[3] = {0, 0, 0};
  std::size_t at = 0;
  for (std::size_t& length : lengths) {
    if (at + 2 <= size) length = static_cast<std::size_t>(data[at] | data[at + 1] << 8);
    at += 2;
  }
  // The loop moves at to 6 even when the input is shorter, so it is brought back to keep the
  // subtractions below from wrapping.
  at = std::min(at, size);
  fixture::Bytes* files[3] = {&c.files.corpFile, &c.files.shipFile, &c.files.playerFile};
  for (int k = 0; k < 3; ++k) {
    const std::size_t take = std::min(lengths[k], size - at);
    files[k]->assign(data + at, data + at + take);
    at += take;
  }
  c.keys.assign(reinterpret_cast<const char*>(data + at), size - at);
  return c;
}

// Undoes decodeFuzzCase for files of up to 65535 bytes, the most that a two-byte length can hold.
fixture::Bytes encodeFuzzCase(const FuzzCase& c) {
  fixture::Bytes out;
  for (const fixture::Bytes* file : {&c.files.corpFile, &c.files.shipFile, &c.files.playerFile}) {
    out.push_back(static_cast<std::uint8_t>(file->size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(file->size() >> 8));
  }
  for (const fixture::Bytes* file : {&c.files.corpFile, &c.files.shipFile, &c.files.playerFile}) {
    out.insert(out.end(), file->begin(), file->end());
  }
  out.insert(out.end(), c.keys.begin(), c.keys.end());
  return out;
}

namespace {

// One run on the case's files, in memory, with every write recorded.
RunResult runRecorded(const FuzzCase& c, MemoryDirectory& files, std::vector<WriteRecord>* writes) {
  // All three files are put anew, so a second run on the same directory starts from the case's
  // bytes and not from what the first run left.
  putGame(files, c.files);
  RecordingDirectory recording(files);
  RunOptions options;
  options.keys = c.keys;
  // Fixed values, so that a case gives the same run each time.
  options.random = {0.25, 0.999999};
  RunResult result = runInProcess(recording, options);
  *writes = std::move(recording.writes);
  return result;
}

std::string report(const std::string& what, const RunResult& result) {
  return what + "\n--- transcript ---\n" + result.out + "\n--- errors ---\n" + result.err;
}

}  // namespace

std::string checkFuzzCase(const FuzzCase& c) {
  MemoryDirectory files;
  std::vector<WriteRecord> writes;
  const RunResult result = runRecorded(c, files, &writes);
  // The files must be taken here, before the second run replaces them.
  const std::string what = brokenPromise(c.files, takeGame(files), writes, result.exitStatus, result.out);
  if (!what.empty()) return report(what, result);

  FuzzCase refused = c;
  std::replace_if(refused.keys.begin(), refused.keys.end(), [](char k) { return k == 'y' || k == 'Y'; }, 'n');
  const RunResult refusal = runRecorded(refused, files, &writes);
  const fixture::GameData untouched = takeGame(files);
  // The files are compared as well as the log, because the log sees only writeAt: a change of
  // length through truncate would not be in it.
  if (!writes.empty() || untouched.corpFile != c.files.corpFile || untouched.shipFile != c.files.shipFile ||
      untouched.playerFile != c.files.playerFile) {
    return report("a write although every answer was N", refusal);
  }
  return "";
}

}  // namespace gx::testing
