// The undo journal: a journaled session put back byte for byte, after a clean
// end and after a fault at any file operation, and the journals it refuses.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>

#include "data/undo_journal.h"
#include "faulty_files.h"
#include "program.h"
#include "promises.h"
#include "repair/repair_run.h"
#include "repair/undo_run.h"
#include "transcript.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

using fixture::Player;
using fixture::Ship;

// An undelete (ship 1) and three new ships for the crowd of ship 2: in the
// empty record of ship 3, over the out-of-use ship 4, and appended as ship 5.
fixture::GameData sessionGame() {
  // Record 0 counts too: five records hold ships 1 to 4 in 5 * 156 = 780 bytes, so the first
  // appended ship gets number 5.
  fixture::GameData game;
  game.shipRecords(5).playerRecords(5).corpRecords(1);
  // Out of use, yet player 1 still names it and it still names him as owner. The undelete rewrites
  // this record alone, which is why no undo line mentions player 1.
  game.add(Ship{.number = 1, .name = "Ghost", .owner = 1, .sector = 0, .inUse = 0});
  game.add(Player{.number = 1, .name = "Pollux", .sector = 12, .ship = 1});
  game.add(Ship{.number = 2, .name = "Crowd", .owner = 0, .sector = 20});
  game.add(Ship{.number = 4, .name = "Hulk", .owner = 0, .sector = 30, .inUse = 0});
  game.add(Player{.number = 2, .name = "Ann", .sector = 20, .ship = 2});
  game.add(Player{.number = 3, .name = "Bo", .sector = 21, .ship = 2});
  game.add(Player{.number = 4, .name = "Cy", .sector = 22, .ship = 2});
  return game;
}
// The first y takes the undelete, and y1, y2 and y3 each make one new ship. That is seven record
// writes: ship 1, then a ship and its player three times over.
const std::string kSessionKeys = "yy1y2y3";


// Reads the files afresh from disk and compares them whole, the corporation file too, so a stray
// write to a file the session has no business with also fails. EXPECT rather than ASSERT lets one
// failure show each file that differs.
void expectFiles(const std::string& dir, const fixture::GameData& expected) {
  const fixture::GameData now = fixture::GameData::readFrom(dir);
  EXPECT_EQ(now.corpFile, expected.corpFile);
  EXPECT_EQ(now.shipFile, expected.shipFile);
  EXPECT_EQ(now.playerFile, expected.playerFile);
}

// The data and the starting directory are kept apart so that the test can tell where a relative
// journal name leads: -C moves the data files, not the journal.
TEST(Undo, AJournaledSessionIsPutBackByteForByte) {
  TempDir data;
  TempDir start;
  const fixture::GameData game = sessionGame();
  game.writeTo(data.path());
  const ProgramResult session =
      runProgram(start.path(), kSessionKeys, {"-C", data.path(), "--undo-file", "session.undo"});
  ASSERT_EQ(session.exitStatus, 0) << session.err;
  ASSERT_TRUE(std::filesystem::exists(start.file("session.undo"))) << "the journal is named from where it started";
  EXPECT_EQ((std::filesystem::status(start.file("session.undo")).permissions() & std::filesystem::perms::all),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const fixture::GameData repaired = fixture::GameData::readFrom(data.path());
  // Six records prove that ship 5 was appended. Without that the undo would have nothing to cut,
  // and the last line expected below would be wrong.
  ASSERT_EQ(repaired.shipFile.size(), 6u * 156);

  // -n shows what would be put back and changes nothing.
  const ProgramResult shown = runProgram(start.path(), "", {"-n", "-C", data.path(), "--undo", "session.undo"});
  EXPECT_EQ(shown.exitStatus, 0) << shown.err;
  // Newest entry first, then the appended ship is cut off again.
  const char* lines[] = {
      "put back player 4 of GXUSER.DAT", "put back ship 5 of GXSHIP.DAT",
      "put back player 3 of GXUSER.DAT", "put back ship 4 of GXSHIP.DAT",
      "put back player 2 of GXUSER.DAT", "put back ship 3 of GXSHIP.DAT",
      "put back ship 1 of GXSHIP.DAT",   "cut GXSHIP.DAT back to 780 bytes",
  };
  // Both texts come from one list, so the dry run and the real undo must agree line by line. The
  // "Would " form is built before the first letter is raised; line is a copy, so the list itself
  // stays as it is.
  std::string wouldPutBack;
  std::string didPutBack;
  for (std::string line : lines) {
    wouldPutBack += "Would " + line + "\n";
    line[0] = static_cast<char>(std::toupper(line[0]));
    didPutBack += line + "\n";
  }
  EXPECT_EQ(shown.out, wouldPutBack);
  expectFiles(data.path(), repaired);

  const ProgramResult undone = runProgram(start.path(), "", {"-C", data.path(), "--undo", "session.undo"});
  EXPECT_EQ(undone.exitStatus, 0) << undone.err;
  EXPECT_EQ(undone.out, didPutBack);
  expectFiles(data.path(), game);

  // A second undo finds every record as the run found it: nothing changes.
  EXPECT_EQ(runProgram(start.path(), "", {"-C", data.path(), "--undo", "session.undo"}).exitStatus, 0);
  expectFiles(data.path(), game);
}

// The second round is the real check: a journal left behind by the first would make the run refuse
// the name and exit with 2.
TEST(Undo, AJournalOfNoWriteIsRemovedAndItsNameServesAgain) {
  TempDir data;
  sessionGame().writeTo(data.path());
  TempDir start;
  for (int run = 0; run < 2; ++run) {
    const ProgramResult declined = runProgram(start.path(), "nnnnnnnn", {"-C", data.path(), "--undo-file", "j"});
    EXPECT_EQ(declined.exitStatus, 0) << declined.err;
    EXPECT_FALSE(std::filesystem::exists(start.file("j")));
  }
  expectFiles(data.path(), sessionGame());
}

TEST(Undo, WithoutTheOptionNoJournalIsMade) {
  TempDir data;
  sessionGame().writeTo(data.path());
  // No -C here: the run starts in the data directory itself, so a journal made under a default
  // name would land there and be counted below.
  ASSERT_EQ(runProgram(data.path(), kSessionKeys).exitStatus, 0);
  // The three are the data files; the empty braces stand for the end iterator.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.path()), {}), 3);
}

TEST(Undo, AFaultAtAnyFileOperationOfAJournaledSessionIsPutBack) {
  TempDir dir;
  const fixture::GameData game = sessionGame();
  long total = 0;
  for (long k = 0; k == 0 || k <= total; ++k) {
    SCOPED_TRACE("operation " + std::to_string(k));
    game.writeTo(dir.path());
    std::filesystem::remove(dir.file("session.undo"));
    int error = 0;
    const std::unique_ptr<Directory> posix = openDirectory(dir.path(), &error);
    FaultyDirectory faulty(*posix, k, EIO);
    {
      RunOptions options;
      options.keys = kSessionKeys;
      options.settings.journalFiles = &faulty;
      options.settings.journalName = "session.undo";
      const RunResult result = runInProcess(faulty, options);
      const int status = result.exitStatus;
      if (k == 0) {
        ASSERT_EQ(status, 0) << result.err;
        total = static_cast<long>(faulty.operations().size());
        ASSERT_GT(total, 40);
      } else {
        EXPECT_NE(status, 0);
      }
    }
    if (std::filesystem::exists(dir.file("session.undo"))) {
      const RunResult undone = undoInProcess(*posix, *posix, "session.undo");
      EXPECT_EQ(undone.exitStatus, 0) << undone.err;
    }
    expectFiles(dir.path(), game);
  }
  std::printf("[ info ] broke the journaled session at each of its %ld file operations\n", total);
}

// A kill that no program can hold off, at moments spread over a journaled
// session whose every fdatasync takes 25 ms (strace's fault injection, as on
// a slow disk): the undo then leaves the files exactly as before the run, and
// no player is ever left aboard a ship he does not own.
TEST(NoValgrindUndo, AKillAtAnyMomentOfAJournaledSessionIsUndoneExactly) {
  if (!straceAvailable()) GTEST_SKIP() << "no strace";
  const fixture::GameData game = sessionGame();
  // With the sleep below, kill 0 comes after 20 ms and kill 23 after 20 + 23 * 16 = 388 ms.
  constexpr int kKills = 24;
  int killedInTheWrites = 0;
  for (int k = 0; k < kKills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    TempDir data;
    TempDir start;
    game.writeTo(data.path());
    fixture::writeFile(start.file("keys"), fixture::Bytes(kSessionKeys.begin(), kSessionKeys.end()));
    // strace takes the delay in microseconds: 25000 is 25 ms before each sync.
    SlowSyncRun run(start.path(), "-C '" + data.path() + "' --undo-file j", "delay_enter=25000");
    // The session makes 15 syncs or so: 375 ms. The kills are spread over it.
    ::usleep(static_cast<useconds_t>(20000 + k * 16000));
    const pid_t program = run.program();
    // The test for a positive pid matters: kill() with 0 or -1 would signal the test's own process
    // group or every process it may reach. Only a kill that was delivered counts.
    if (program > 0 && ::kill(program, SIGKILL) == 0) ++killedInTheWrites;
    // The files may be read only once the run is over, or the snapshot below could mix two states.
    run.wait();
    // No player aboard a ship he does not own, journal or not.
    const fixture::GameData killed = fixture::GameData::readFrom(data.path());
    for (int p = 1; p <= 4; ++p) {
      const fixture::Bytes player = fixture::recordOf(killed.playerFile, p, 1426);
      // The ship number is stored low byte first: bytes 5 and 0 give 5. The shift binds tighter
      // than the bitwise or.
      const int ship = player[1418] | player[1419] << 8;
      // A player the run has not moved may well be aboard another's ship, as Ann, Bo and Cy are at
      // the start, so only changed records are held to the rule.
      if (player == fixture::recordOf(game.playerFile, p, 1426)) continue;
      const fixture::Bytes record = fixture::recordOf(killed.shipFile, ship, 156);
      // Holds at any moment only if the ship is written before the player who moves into it: once
      // Cy names ship 5, its owner field must already read 4.
      EXPECT_EQ(record[106] | record[107] << 8, p) << "player " << p << " aboard ship " << ship;
    }
    if (std::filesystem::exists(start.file("j"))) {
      // Killed before its header was whole, the run has written nothing,
      // and the undo refuses the journal as damaged.
      const ProgramResult undone = runProgram(start.path(), "", {"-C", data.path(), "--undo", "j"});
      if (std::filesystem::file_size(start.file("j")) < kJournalHeaderSize) {
        EXPECT_EQ(undone.exitStatus, 2);
        EXPECT_THAT(undone.err, HasSubstr("the run was stopped before it wrote anything")) << undone.err;
      } else {
        EXPECT_EQ(undone.exitStatus, 0) << undone.err;
      }
    }
    expectFiles(data.path(), game);
  }
  // At least 13 of the 24 must hit a living process; otherwise the test would mostly be undoing
  // finished sessions.
  EXPECT_GT(killedInTheWrites, kKills / 2) << "most kills land while the session runs";
}

// A journal that could not be made whole leaves nothing behind: SIGTERM
// while its header's fdatasync is under way (slowed to a second), or ENOSPC
// on the fsync of its folder; the next run under its name then runs.
TEST(NoValgrindUndo, AJournalThatCouldNotBeMadeWholeIsRemoved) {
  if (!straceAvailable()) GTEST_SKIP() << "no strace";
  const fixture::GameData game = sessionGame();
  for (const bool signalled : {true, false}) {
    SCOPED_TRACE(signalled ? "SIGTERM during the header's fdatasync" : "ENOSPC on the folder's fsync");
    TempDir dir;
    game.writeTo(dir.path());
    fixture::writeFile(dir.file("keys"), fixture::Bytes(kSessionKeys.begin(), kSessionKeys.end()));
    SlowSyncRun run(dir.path(), "--undo-file j", signalled ? "delay_enter=1000000:when=1" : "error=ENOSPC:when=1",
                    signalled ? "fdatasync" : "fsync");
    if (signalled) {
      ::usleep(300000);
      const pid_t program = run.program();
      ASSERT_GT(program, 0);
      ::kill(program, SIGTERM);
    }
    const int status = run.wait();
    if (signalled) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
      const fixture::Bytes err = fixture::readFile(dir.file("err"));
      EXPECT_THAT(std::string(err.begin(), err.end()), HasSubstr("cannot create the undo journal j"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("j"))) << "no journal left";
    expectFiles(dir.path(), game);
    const ProgramResult again = runProgram(dir.path(), kSessionKeys, {"--undo-file", "j"});
    EXPECT_EQ(again.exitStatus, 0) << again.err;
  }
}

// Each test starts from a finished session with its journal j beside the data files. game is the
// state before the run, repaired the state after it, and journal the intact bytes, which the tests
// damage and write back. A refusal must leave the files equal to repaired.
class UndoRefusals : public ::testing::Test {
 protected:
  void SetUp() override {
    game.writeTo(dir.path());
    // A fatal failure in SetUp keeps the test body from running on a journal that was never made.
    ASSERT_EQ(runProgram(dir.path(), kSessionKeys, {"--undo-file", "j"}).exitStatus, 0);
    repaired = fixture::GameData::readFrom(dir.path());
    journal = fixture::readFile(dir.file("j"));
  }
  ProgramResult undo(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--undo", "j"};
    args.insert(args.end(), more.begin(), more.end());
    return runProgram(dir.path(), "", args);
  }

  TempDir dir;
  fixture::GameData game = sessionGame();
  fixture::GameData repaired;
  fixture::Bytes journal;
  // A 16-byte head, two images of the 156-byte record and a 4-byte CRC: 332 bytes.
  static constexpr std::size_t kShipEntry = 16 + 2 * 156 + 4;
};

TEST_F(UndoRefusals, AnExistingJournalIsNeverOverwritten) {
  const ProgramResult again = runProgram(dir.path(), kSessionKeys, {"--undo-file", "j"});
  EXPECT_EQ(again.exitStatus, 2);
  EXPECT_EQ(again.err, "gxshpfix: the undo journal j exists already; an old journal is never overwritten\n");
  EXPECT_EQ(fixture::readFile(dir.file("j")), journal);
  expectFiles(dir.path(), repaired);
}

TEST_F(UndoRefusals, ADamagedMiddleEntryIsRefused) {
  // The first entry is the undelete of ship 1, so the second starts one ship entry after the
  // header. Byte 40 lies past the 16-byte head, in the first of its two images.
  journal[kJournalHeaderSize + kShipEntry + 40] ^= 0x01;  // inside the second entry
  fixture::writeFile(dir.file("j"), journal);
  const ProgramResult result = undo();
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, "gxshpfix: the undo journal j is damaged: entry 2 at offset " +
                            std::to_string(kJournalHeaderSize + kShipEntry) + " fails its CRC; nothing was put back\n");
  expectFiles(dir.path(), repaired);
}

TEST_F(UndoRefusals, AnEntryNamingANumberNoShipHasIsRefusedEvenWithItsCrcRight) {
  const std::size_t entry = kJournalHeaderSize;
  // The number is stored low byte first, with its top byte at offset 7. Ship 1 thus becomes
  // 0x80000001, which is 2147483649.
  journal[entry + 7] = 0x80;  // number 2^31 + 1
  // The CRC covers the entry except its own last four bytes, 328 in all, and is stored low byte
  // first. Without a new one the entry would fail that check, and the check of the number would go
  // untested.
  const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), journal.data() + entry, kShipEntry - 4);
  for (int k = 0; k < 4; ++k) journal[entry + kShipEntry - 4 + k] = static_cast<std::uint8_t>(crc >> (8 * k));
  fixture::writeFile(dir.file("j"), journal);
  const ProgramResult result = undo();
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err,
            "gxshpfix: the undo journal j is damaged: entry 1 names number 2147483649, which no ship or player has; "
            "nothing was put back\n");
  expectFiles(dir.path(), repaired);
}

TEST_F(UndoRefusals, ATornLastEntryIsLeftOutWithANote) {
  // The last entry (player 4's move) loses its last bytes; as far as the
  // journal knows, that write never started, so it is put back by hand.
  journal.resize(journal.size() - 100);
  fixture::writeFile(dir.file("j"), journal);
  // Cutting 100 bytes takes the 20-byte end mark and 80 bytes of the entry. The disk has to match
  // that story: ship 5 is written and players 2 and 3 have moved, but player 4 has not. Only the
  // player file is rewritten, since the ship file is already in that state.
  fixture::GameData partly = game;
  partly.playerFile = repaired.playerFile;
  const fixture::Bytes original = fixture::recordOf(game.playerFile, 4, 1426);
  // Record 0 comes first, so player 4 starts at 4 * 1426.
  std::copy(original.begin(), original.end(), partly.playerFile.begin() + 4 * 1426);
  fixture::writeFile(dir.file("GXUSER.DAT"), partly.playerFile);
  const ProgramResult result = undo();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // Adding 100 gives the full length again; less the end mark of 20 and a player entry of 16 + 2 *
  // 1426 + 4 = 2872, that is where the torn entry begins.
  EXPECT_EQ(result.err, "gxshpfix: the undo journal j's last entry, at offset " + std::to_string(journal.size() + 100 - 20 - (16 + 2 * 1426 + 4)) +
                            ", was cut off before its record write began, so it is left out\n"
                            "gxshpfix: the undo journal j has no end mark: the run was cut off (a crash or a kill), "
                            "or the journal was cut; what it holds is put back, but a cut journal does not put back "
                            "the writes after the cut\n");
  EXPECT_THAT(result.out, Not(HasSubstr("(player 4)")));
  expectFiles(dir.path(), game);
}

class UndoOfAChangedRecord : public UndoRefusals, public ::testing::WithParamInterface<int> {};

TEST_P(UndoOfAChangedRecord, IsLeftToTheGameUnlessForcedAndAnUndoAgainSaysWhatIsLeft) {
  // The game renamed ship 3 (in the file before the run) or 5 (the run's
  // last append) meanwhile. Left to it, and said so again by a second undo,
  // which has nothing else to put back; forced, the run's bytes go back, the
  // appended ship is cut off with the rest, and an undo after it has nothing
  // to do.
  const int n = GetParam();
  const std::string name = "ship " + std::to_string(n) + " of GXSHIP.DAT";
  fixture::Bytes ships = repaired.shipFile;
  ships[static_cast<std::size_t>(n) * 156 + 10] ^= 0xFF;
  fixture::writeFile(dir.file("GXSHIP.DAT"), ships);
  const std::string changed =
      "gxshpfix: " + name + " has changed since the run: another writer changed bytes that the run wrote there\n";
  const ProgramResult left = undo();
  EXPECT_EQ(left.exitStatus, 2);
  EXPECT_EQ(left.err, changed +
                          "gxshpfix: 1 record was left to another writer, and the rest put back; --force puts back the "
                          "bytes the run changed there all the same\n");
  EXPECT_THAT(left.out, HasSubstr("Leave " + name + " to another writer, who changed bytes the run wrote there\n"))
      << left.out;
  EXPECT_EQ(fixture::recordOf(fixture::GameData::readFrom(dir.path()).shipFile, n, 156), fixture::recordOf(ships, n, 156));

  const ProgramResult again = undo();
  EXPECT_EQ(again.exitStatus, 2);
  EXPECT_THAT(again.out, Not(HasSubstr("already are as before the run"))) << again.out;
  EXPECT_THAT(again.err, HasSubstr("1 record was left to another writer, and nothing else was there to put back"))
      << again.err;
  const ProgramResult dry = undo({"-n"});
  EXPECT_THAT(dry.err, HasSubstr("1 record would be left to another writer, and nothing else would be put back"))
      << dry.err;

  const ProgramResult forced = undo({"--force"});
  EXPECT_EQ(forced.exitStatus, 0) << forced.err;
  EXPECT_THAT(forced.out, Not(HasSubstr("stays"))) << forced.out;
  expectFiles(dir.path(), game);
  const ProgramResult after = undo();
  EXPECT_EQ(after.exitStatus, 0) << after.err;
  EXPECT_EQ(after.out, "The files already are as before the run; nothing to put back\n");
}

INSTANTIATE_TEST_SUITE_P(InTheFileAndAppended, UndoOfAChangedRecord, ::testing::Values(3, 5));

TEST_F(UndoRefusals, StandardOutputIntoTheJournalIsRefused) {
  // The shell empties the journal before the undo starts: refused, and the
  // repairs stay for an undo from a copy.
  for (const char* redirect : {"> j", ">> j", "2> j"}) {
    SCOPED_TRACE(redirect);
    // Written anew for each redirection, since the one before may have emptied it.
    fixture::writeFile(dir.file("j"), journal);
    // In the "2> j" case the later 2>> err takes over standard error, but the shell has truncated
    // j by then. The undo's own status goes to a file, because system() returns that of the echo.
    const std::string command = "cd '" + dir.path() + "' && '" + programPath() + "' --undo j " + redirect +
                                " 2>> err; echo $? > status";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const fixture::Bytes status = fixture::readFile(dir.file("status"));
    EXPECT_EQ(std::string(status.begin(), status.end()), "2\n");
    expectFiles(dir.path(), repaired);
  }
}

TEST_F(UndoRefusals, UsageErrors) {
  // Status 64 is for a command line that makes no sense, 2 for a journal that is refused: --undo
  // with --undo-file, --force on its own, and --undo without a name.
  EXPECT_EQ(runProgram(dir.path(), "", {"--undo", "j", "--undo-file", "k"}).exitStatus, 64);
  EXPECT_EQ(runProgram(dir.path(), "", {"--force"}).exitStatus, 64);
  EXPECT_EQ(runProgram(dir.path(), "", {"--undo"}).exitStatus, 64);
  // A journal named like a data file, in any case and directory, and one
  // that is a data file under another name.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--undo", "GXCORP.DAT"}, std::vector<std::string>{"--undo-file", "../gxship.dat"},
        std::vector<std::string>{"--undo=sub/GxUser.Dat"}}) {
    const ProgramResult named = runProgram(dir.path(), "", args);
    EXPECT_EQ(named.exitStatus, 64) << args.back();
    EXPECT_THAT(named.err, HasSubstr("is named like the data file")) << named.err;
  }
  // A hard link has a harmless name, so a check of names cannot catch it; the undo must see that
  // both names lead to one file.
  std::filesystem::create_hard_link(dir.file("GXUSER.DAT"), dir.file("users.undo"));
  const ProgramResult linked = runProgram(dir.path(), "", {"--undo", "users.undo"});
  EXPECT_EQ(linked.exitStatus, 64);
  EXPECT_TRUE(linked.err.ends_with(
      "gxshpfix: the undo journal users.undo is the data file GXUSER.DAT; nothing was put back\n"))
      << linked.err;
  std::filesystem::remove(dir.file("users.undo"));
  // 100 bytes get past the header's length check, which has a message of its own, so it is the
  // content that is refused.
  fixture::writeFile(dir.file("notes"), fixture::Bytes(100, 'x'));
  const ProgramResult notJournal = runProgram(dir.path(), "", {"--undo", "notes"});
  EXPECT_EQ(notJournal.exitStatus, 2);
  EXPECT_EQ(notJournal.err,
            "gxshpfix: the undo journal notes is damaged: it does not begin as an undo journal; nothing was put "
            "back\n");
  expectFiles(dir.path(), repaired);
  expectFiles(dir.path(), repaired);
}

}  // namespace
}  // namespace gx::testing
