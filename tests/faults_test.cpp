// A repair session broken at every file operation in turn, and real faults:
// a full file system, a closed or broken standard output.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>

#include "data/player_record.h"
#include "data/ship_record.h"
#include "faulty_files.h"
#include "program.h"
#include "promises.h"
#include "tmpfs.h"
#include "transcript.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

using fixture::Player;
using fixture::Ship;

// An undelete (ship 1), and two new ships for the crowd of ship 2: one in the
// empty record of ship 3, one appended as ship 4.
fixture::GameData faultedSessionGame() {
  fixture::GameData game;
  game.shipRecords(4).playerRecords(4);
  game.add(Ship{.number = 1, .name = "Ghost", .owner = 1, .sector = 0, .inUse = 0});
  game.add(Player{.number = 1, .name = "Pollux", .sector = 12, .ship = 1});
  game.add(Ship{.number = 2, .name = "Crowd", .owner = 0, .sector = 20});
  game.add(Player{.number = 2, .name = "Ann", .sector = 20, .ship = 2});
  game.add(Player{.number = 3, .name = "Bo", .sector = 21, .ship = 2});
  return game;
}
const std::string kFaultedSessionKeys = "yy1y2";

struct Outcome {
  RunResult result;
  std::vector<FaultyDirectory::Operation> operations;
  std::vector<WriteRecord> writes;
};

Outcome runSession(const std::string& dir, long failAt) {
  const fixture::GameData game = faultedSessionGame();
  game.writeTo(dir);
  int error = 0;
  const std::unique_ptr<Directory> posix = openDirectory(dir, &error);
  // The recorder sits below the faults, so that its own reads are not counted
  // and only the writes that reached the file are kept.
  RecordingDirectory recording(*posix);
  FaultyDirectory faulty(recording, failAt, EIO);
  RunOptions options;
  options.keys = kFaultedSessionKeys;
  return {runInProcess(faulty, options), faulty.operations(), recording.writes};
}


// A record of the game's files, from its bytes.
template <typename Record>
Record recordIn(const fixture::Bytes& bytes) {
  Record record;
  std::copy(bytes.begin(), bytes.end(), record.bytes().begin());
  return record;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The files as a fault left them: every repair whole or absent. No player
// names a ship he does not own, no new ship is without its player, and every
// repair reported is in the files. After two faults, a write whose take-back
// failed too may stand, when standard error names it; still no player is
// aboard a record that holds no ship.
void expectEveryRepairWholeOrAbsent(const fixture::GameData& original, const std::string& dir, const RunResult& r,
                                    bool twoFaults = false) {
  const auto named = [&](const std::string& what) {
    return twoFaults && r.err.find(what + " may hold part of the write") != std::string::npos;
  };
  const fixture::GameData now = fixture::GameData::readFrom(dir);
  EXPECT_EQ(now.corpFile, original.corpFile);
  EXPECT_EQ(now.playerFile.size(), original.playerFile.size());
  int newShips = 0;
  int undeletes = 0;
  const std::size_t ships = std::max(now.shipFile.size(), original.shipFile.size()) / ShipRecord::kLength + 1;
  for (std::size_t n = 1; n < ships; ++n) {
    const fixture::Bytes was = fixture::recordOf(original.shipFile, static_cast<int>(n), ShipRecord::kLength);
    const fixture::Bytes is = fixture::recordOf(now.shipFile, static_cast<int>(n), ShipRecord::kLength);
    if (was == is) continue;
    bool onlyInUse = true;
    for (std::size_t b = 0; b < ShipRecord::kLength; ++b) onlyInUse = onlyInUse && (b == ShipRecord::kInUse || was[b] == is[b]);
    if (onlyInUse) {
      ++undeletes;
      continue;
    }
    ++newShips;
    const int owner = recordIn<ShipRecord>(is).owner();
    const fixture::Bytes player = fixture::recordOf(now.playerFile, owner, PlayerRecord::kLength);
    const std::string ship = "the new ship " + std::to_string(n);
    if (named("ship " + std::to_string(n)) ||
        (twoFaults && (r.err.find(ship + " stays without player") != std::string::npos ||
                       r.err.find("may be aboard " + ship + ", so it stays") != std::string::npos))) {
      continue;
    }
    EXPECT_EQ(recordIn<PlayerRecord>(player).shipNumber(), static_cast<int>(n)) << "new ship " << n << " has its player: " << r.err;
  }
  for (int p = 1; p < static_cast<int>(now.playerFile.size() / PlayerRecord::kLength); ++p) {
    const fixture::Bytes was = fixture::recordOf(original.playerFile, p, PlayerRecord::kLength);
    const fixture::Bytes is = fixture::recordOf(now.playerFile, p, PlayerRecord::kLength);
    if (was == is) continue;
    const int shipNumber = recordIn<PlayerRecord>(is).shipNumber();
    const fixture::Bytes ship = fixture::recordOf(now.shipFile, shipNumber, ShipRecord::kLength);
    EXPECT_TRUE(!recordIn<ShipRecord>(ship).isFree()) << "player " << p << " is aboard a ship";
    if (named("player " + std::to_string(p))) continue;
    EXPECT_EQ(recordIn<ShipRecord>(ship).owner(), p) << "player " << p << " owns the ship he names";
  }
  // A new ship whose player's move was written and could not be read back
  // is not reported as made, but named on standard error as written.
  const std::size_t reported = count(r.out, "Created ship '") + count(r.err, "'s move onto it were written all the same");
  if (twoFaults) {
    EXPECT_LE(reported, static_cast<std::size_t>(newShips)) << r.err;
  } else {
    EXPECT_EQ(reported, static_cast<std::size_t>(newShips)) << r.err;
  }
  // An undelete whose sync failed may stay written, unreported.
  EXPECT_LE(count(r.out, "*** FIXED ***"), static_cast<std::size_t>(undeletes));
  EXPECT_GE(count(r.out, "*** FIXED ***") + 1, static_cast<std::size_t>(undeletes));
  // An appended ship taken back stays as a free record of NUL bytes.
  EXPECT_LE(now.shipFile.size(), original.shipFile.size() + ShipRecord::kLength);
}

TEST(FaultInjection, EveryFileOperationOfASessionFailsInTurn) {
  TempDir dir;
  const fixture::GameData game = faultedSessionGame();
  const fixture::GameData original = game;
  const Outcome baseline = runSession(dir.path(), 0);
  ASSERT_EQ(baseline.result.exitStatus, 0) << baseline.result.err;
  ASSERT_EQ(baseline.writes.size(), 5u) << "an undelete and two new ships with their players";
  ASSERT_EQ(count(baseline.result.out, "*** FIXED ***") + count(baseline.result.out, "Created ship '"), 3u);
  const long total = static_cast<long>(baseline.operations.size());

  for (long k = 1; k <= total; ++k) {
    SCOPED_TRACE("operation " + std::to_string(k) + " of " + std::to_string(total));
    const Outcome faulted = runSession(dir.path(), k);
    const FaultyDirectory::Operation& failed = faulted.operations[static_cast<std::size_t>(k - 1)];
    ASSERT_TRUE(failed.failed);
    const RunResult& r = faulted.result;
    SCOPED_TRACE(failed.kind + " " + failed.file);

    // After the fault nothing is tried but cutting a failed append back, or
    // taking back a new ship whose player could not be moved.
    std::string after;
    for (std::size_t n = static_cast<std::size_t>(k); n < faulted.operations.size(); ++n) {
      after += faulted.operations[n].kind + " " + faulted.operations[n].file + ";";
    }
    // What may follow a fault: a failed append cut back; for a new ship,
    // reading the player and the ship again and putting back each that the
    // failed repair changed.
    for (std::size_t n = static_cast<std::size_t>(k); n < faulted.operations.size(); ++n) {
      const auto& op = faulted.operations[n];
      EXPECT_TRUE(op.kind == "truncate" || op.kind == "sync" || op.kind == "size" || op.kind == "read" ||
                  op.kind == "write")
          << after;
      EXPECT_TRUE(op.file == "GXSHIP.DAT" || op.file == "GXUSER.DAT") << after;
    }
    const std::size_t reread = after.find("read");
    const bool tookBack = reread != std::string::npos && (after.find("write", reread) != std::string::npos ||
                                                          after.find("truncate", reread) != std::string::npos);
    EXPECT_EQ(r.err.find("was taken back") != std::string::npos, tookBack) << r.err << after;
    if (failed.kind != "check") {
      EXPECT_TRUE(baseline.result.out.starts_with(r.out)) << "what it printed, the unbroken run printed too";
    }
    if (failed.kind == "check") {
      EXPECT_EQ(r.exitStatus, 1);
      EXPECT_EQ(r.out, kBanner + "ABORT: Could not open file " + failed.file + "\r\n");
    } else {
      EXPECT_EQ(r.exitStatus, 2);
      EXPECT_THAT(r.err, HasSubstr("gxshpfix: cannot ")) << r.err;
      EXPECT_THAT(r.err, HasSubstr(failed.file)) << r.err;
      EXPECT_THAT(r.err, HasSubstr("Input/output error")) << r.err;
      if (failed.kind == "read" || failed.kind == "write" || failed.kind == "sync") {
        EXPECT_THAT(r.err, HasSubstr(" (at byte ")) << r.err;
      }
    }

    expectEveryRepairWholeOrAbsent(original, dir.path(), r);
  }
  std::printf("[ info ] broke the session at each of its %ld file operations\n", total);
}

TEST(FaultInjection, AFaultAndAnotherRightAfterItLeaveEveryRepairWholeOrAbsent) {
  // The first fault at each write and sync of a data file, the second at
  // each of the operations that follow it (its put-back among them): every
  // outcome is exact or refused, and named.
  TempDir dir;
  const fixture::GameData original = faultedSessionGame();
  const Outcome baseline = runSession(dir.path(), 0);
  std::vector<long> firsts;
  for (std::size_t k = 0; k < baseline.operations.size(); ++k) {
    const auto& op = baseline.operations[k];
    if ((op.kind == "write" || op.kind == "sync") && op.file != "j") firsts.push_back(static_cast<long>(k + 1));
  }
  ASSERT_FALSE(firsts.empty());
  int runs = 0;
  for (const long first : firsts) {
    for (long second = first + 1; second <= first + 8; ++second) {
      SCOPED_TRACE("operations " + std::to_string(first) + " and " + std::to_string(second));
      original.writeTo(dir.path());
      int error = 0;
      const std::unique_ptr<Directory> posix = openDirectory(dir.path(), &error);
      FaultyDirectory faulty(*posix, 0, 0);
      long seen = 0;
      faulty.beforeEach([&](const FaultyDirectory::Operation&) {
        ++seen;
        return seen == first || seen == second ? EIO : 0;
      });
      RunOptions options;
      options.keys = kFaultedSessionKeys;
      const RunResult r = runInProcess(faulty, options);
      ++runs;
      EXPECT_EQ(r.exitStatus, 2) << r.err;
      EXPECT_THAT(r.err, HasSubstr("Input/output error")) << r.err;
      EXPECT_TRUE(baseline.result.out.starts_with(r.out)) << "what it printed, the unbroken run printed too";
      expectEveryRepairWholeOrAbsent(original, dir.path(), r, true);
    }
  }
  std::printf("[ info ] broke the session at %d pairs of file operations\n", runs);
}

TEST(RealFaults, AFullFileSystemForTheAppendOfANewShip) {
  // The data files fill a small tmpfs to the last page, so that the ship
  // appended past the end finds no room.
  TmpfsMount mount(16 * 1024);
  if (!mount.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  // 26 records of 156 bytes end 40 bytes short of a page: ship 26, the only
  // free number, is appended across the page's end.
  fixture::GameData game;
  game.shipRecords(26).playerRecords(3);
  game.add(Ship{.number = 1, .name = "Crowd", .owner = 0, .sector = 20});
  for (int n = 2; n <= 25; ++n) game.add(Ship{.number = n, .name = "Docked", .owner = 0, .sector = 20});
  game.add(Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  game.add(Player{.number = 2, .name = "Bo", .sector = 20, .ship = 1});
  game.writeTo(mount.path());
  // Fill what is left.
  {
    fixture::Bytes filler(4096, 0);
    int fd = ::open(mount.file("filler").c_str(), O_WRONLY | O_CREAT, 0600);
    while (::write(fd, filler.data(), filler.size()) > 0) {
    }
    while (::write(fd, filler.data(), 1) > 0) {
    }
    ::close(fd);
  }
  const ProgramResult result = runProgram(mount.path(), "y1n");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, "gxshpfix: cannot write ship 26 of GXSHIP.DAT (at byte 4056): No space left on device; what "
                        "of it reached the file was taken back\n");
  EXPECT_THAT(result.out, Not(HasSubstr("Created ship")));
  EXPECT_TRUE(result.out.ends_with(kMenu + "1\r\n")) << result.out;
  EXPECT_EQ(fixture::readFile(mount.file("GXSHIP.DAT")), game.shipFile) << "the failed append is cut back";
  EXPECT_EQ(fixture::readFile(mount.file("GXUSER.DAT")), game.playerFile);
}

TEST(NoValgrindRealFaults, StandardOutputClosedOrABrokenPipe) {
  TempDir dir;
  const fixture::GameData game = faultedSessionGame();
  game.writeTo(dir.path());
  // Closed: nothing is opened, so that no data file can take its place.
  const ProgramResult closed = runProgram(dir.path(), kFaultedSessionKeys, {}, Output::kClosed);
  EXPECT_EQ(closed.exitStatus, 2);
  EXPECT_EQ(closed.err, "gxshpfix: standard output is closed; nothing was done\n");
  // A reader that has gone: the first flush, before the first question waits
  // for its key, stops the run, and no signal kills it silently.
  const ProgramResult broken = runProgram(dir.path(), kFaultedSessionKeys, {}, Output::kBrokenPipe);
  EXPECT_EQ(broken.signal, 0);
  EXPECT_EQ(broken.exitStatus, 2);
  EXPECT_EQ(broken.err, "gxshpfix: cannot write to standard output: Broken pipe\n");
  const fixture::GameData now = fixture::GameData::readFrom(dir.path());
  EXPECT_EQ(now.corpFile, game.corpFile);
  EXPECT_EQ(now.shipFile, game.shipFile);
  EXPECT_EQ(now.playerFile, game.playerFile);
}

}  // namespace
}  // namespace gx::testing
