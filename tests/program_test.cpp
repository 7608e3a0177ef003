// The built program, run in a directory of its own with keys on standard input.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include <gmock/gmock.h>

#include "fixture.h"
#include "program.h"
#include "temp_dir.h"
#include "transcript.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

using fixture::Player;
using fixture::Ship;

// The corporations' file is the first to be opened, so it is the one named when all are missing.
// Standard output carries the short abort line, ended by CR LF, while the system's reason and the
// directory go to standard error.
TEST(Program, NoDataFilesAbortsOnTheFirstAndCreatesNothing) {
  TempDir dir;
  ProgramResult result = runProgram(dir.path(), "");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, kBanner + "ABORT: Could not open file GXCORP.DAT\r\n");
  EXPECT_EQ(result.err, "gxshpfix: cannot open GXCORP.DAT: No such file or directory (in " + dir.path() + ")\n")
      << "the directory looked in is named";
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The other files are written first and only GXSHIP.DAT is replaced, so the run gets past
// GXCORP.DAT and stops at the odd one. Opening or reading a FIFO that has no writer can block for
// good, so a program that did not look at the file type first could hang here.
TEST(Program, SomethingElseInPlaceOfADataFileFailsTheCheckWithoutWaiting) {
  for (const char* kind : {"directory", "fifo"}) {
    SCOPED_TRACE(kind);
    TempDir dir;
    fixture::GameData{}.writeTo(dir.path());
    std::filesystem::remove(dir.file("GXSHIP.DAT"));
    // Converting to std::string makes this compare the text; comparing the two pointers would not.
    if (std::string(kind) == "directory") {
      ASSERT_EQ(::mkdir(dir.file("GXSHIP.DAT").c_str(), 0755), 0);
    } else {
      ASSERT_EQ(::mkfifo(dir.file("GXSHIP.DAT").c_str(), 0644), 0);
    }
    ProgramResult result = runProgram(dir.path(), "");
    EXPECT_EQ(result.exitStatus, 1) << kind;
    EXPECT_EQ(result.out, kBanner + "ABORT: Could not open file GXSHIP.DAT\r\n") << kind;
    // Only the file name is looked for, since the reason differs between a directory and a FIFO.
    EXPECT_THAT(result.err, HasSubstr("GXSHIP.DAT")) << kind;
  }
}

// Files without records are valid data and not an error: the run prints its normal transcript and
// ends with 0, with nothing on standard error.
TEST(Program, ThreeEmptyFiles) {
  TempDir dir;
  fixture::GameData{}.writeTo(dir.path());
  ProgramResult result = runProgram(dir.path(), "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, transcript(kNoProblems));
  EXPECT_EQ(result.err, "");
}

// Follows one repair from the keys to the bytes on disk: Ann and Bo share ship 1, Ann accepts a
// new ship, and the run must append a ship record and move her to it.
TEST(Program, ARepairFromAPipe) {
  TempDir dir;
  fixture::GameData game;
  game.shipRecords(2).playerRecords(3);
  game.add(Ship{.number = 1, .name = "Crowd", .owner = 0, .sector = 20});
  game.add(Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  game.add(Player{.number = 2, .name = "Bo", .sector = 20, .ship = 1});
  game.writeTo(dir.path());
  // Z is no answer and rings the bell, y accepts, the arrow key sequence ESC [ B is no menu
  // choice, 1 picks from the menu, and n declines what is asked next. Two bells are expected for
  // these four stray bytes, so the escape sequence counts as one key and not three.
  ProgramResult result = runProgram(dir.path(), "Zy\x1b[B1n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "\a\a");
  // The comparison is exact up to this text and stops at the bracket, because the maker of the new
  // ship is checked further down only as a range.
  const std::string created = "Created ship 'GX Bug Fix #1' (";
  const std::size_t at = result.out.find(created);
  // Without this stop, a missing text would make substr return the whole output and the failure
  // below would be hard to read.
  ASSERT_NE(at, std::string::npos) << result.out;
  EXPECT_EQ(result.out.substr(0, at),
            kBanner + kPhases +
                lines({"", "Ship 1: Crowd (High Velocity Ltd Merchant Cruiser) in sector 20", "  Owned by No one",
                       "  Occupied by Ann (#1) in sector 20 ", "  Occupied by Bo (#2) in sector 20 ",
                       "ERROR: This ship has more than one active player on board", "",
                       "Do you want to give Ann a new ship? (Y/N) Y"}) +
                kMenu + "1\r\n");

  const fixture::Bytes ships = fixture::readFile(dir.file("GXSHIP.DAT"));
  // The file began with records 0 and 1 and must have grown by exactly one, to 3 * 156 = 468
  // bytes. The assertion also guards the next line, which reads record 2.
  ASSERT_EQ(ships.size(), 3u * 156);
  const fixture::Bytes made = fixture::recordOf(ships, 2, 156);
  EXPECT_LE(made[113], 26) << "the maker is one of the first 27";
  EXPECT_EQ(made[46], 28);
  // Offset 106 is the low byte of the owner code, so the new ship belongs to player 1, Ann.
  EXPECT_EQ(made[106], 1);
  // Record 1 starts at 1426 and the ship number sits at offset 1418 within it, so this is the low
  // byte of Ann's ship number, which now points at the new record 2.
  EXPECT_EQ(fixture::readFile(dir.file("GXUSER.DAT"))[1426 + 1418], 2);
}

// The q is refused with a bell and then the input ends, so the question never gets an answer. That
// must not count as a yes or a no: the output stops right after the prompt, the status is 2, and
// the ship file keeps its bytes.
TEST(Program, TheEndOfInputAtAQuestion) {
  TempDir dir;
  fixture::GameData game;
  game.shipRecords(2).playerRecords(2);
  game.add(Ship{.number = 1, .name = "Ghost", .owner = 1, .sector = 0, .inUse = 0});
  game.add(Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  game.writeTo(dir.path());
  ProgramResult result = runProgram(dir.path(), "q");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(result.out.ends_with("Do you want to undelete this ship record? (Y/N) "));
  EXPECT_EQ(result.err, "\agxshpfix: the input ended while a question waited for its answer; stopped here\n");
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

TEST(Program, ANamesC1BytesIntoAPipeOrFileAreQuestionMarksUnlessTheLocaleIsUtf8) {
  // A player named with CSI 6n in its 8-bit form: read back with cat on a
  // terminal that is not UTF-8, the log would query the terminal.
  TempDir dir;
  fixture::GameData game;
  game.shipRecords(3).playerRecords(3);
  game.add(fixture::Ship{.number = 1, .name = "Crowd", .owner = 0, .sector = 20});
  game.add(fixture::Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  // The literal is split because a hex escape takes in as many hex digits as follow: "\x9b6n"
  // would be read as the single escape \x9b6.
  game.add(fixture::Player{.number = 2, .name = "\x9b" "6n", .sector = 20, .ship = 1});
  game.writeTo(dir.path());
  // Runs the program through the shell, so that its output goes to a real file and the locale is
  // set by LC_ALL alone. It runs with -n, so it asks for no keys, and each call overwrites the log
  // of the one before.
  const auto logOf = [&](const std::string& locale) {
    const std::string command = "cd '" + dir.path() + "' && env -u LANG -u LC_CTYPE LC_ALL=" + locale + " '" +
                                programPath() + "' -n > log 2> /dev/null";
    // The status of the program is not looked at here; -1 means that the shell itself could not be
    // run.
    EXPECT_NE(std::system(command.c_str()), -1);
    const fixture::Bytes log = fixture::readFile(dir.file("log"));
    return std::string(log.begin(), log.end());
  };
  const std::string plain = logOf("C");
  EXPECT_THAT(plain, HasSubstr("Occupied by ?6n (#2)")) << plain;
  // The first check would pass even if the raw byte turned up elsewhere in the log, so its absence
  // is checked separately.
  EXPECT_THAT(plain, Not(HasSubstr("\x9b")));
  const std::string utf8 = logOf("C.UTF-8");
  EXPECT_THAT(utf8, HasSubstr("Occupied by \x9b" "6n (#2)")) << utf8;
}

// Three situations in turn: one file that matches but for case, two such files without an exact
// one, and an exact one beside another. The second and third share a directory, so their order
// matters.
TEST(FileNames, DataFilesAreFoundWhateverTheirCase) {
  fixture::GameData game;
  game.shipRecords(3).playerRecords(2);
  game.add(fixture::Ship{.number = 1, .name = "Ghost", .owner = 1, .sector = 0, .inUse = 0});
  game.add(fixture::Player{.number = 1, .name = "Pollux", .sector = 12, .ship = 1});

  // Unpacked in lower case: found, and repaired under the names they have.
  TempDir lower;
  // Each file is written by hand, since writeTo uses the upper-case names.
  fixture::writeFile(lower.file("gxcorp.dat"), game.corpFile);
  fixture::writeFile(lower.file("gxship.dat"), game.shipFile);
  fixture::writeFile(lower.file("GxUser.Dat"), game.playerFile);
  const ProgramResult repaired = runProgram(lower.path(), "y");
  EXPECT_EQ(repaired.exitStatus, 0) << repaired.err;
  EXPECT_THAT(repaired.out, HasSubstr("*** FIXED ***"));
  // Ship 1 starts at 156 and its in-use mark is at offset 88, so byte 244 goes from 0 to 1 when
  // the ship is undeleted.
  EXPECT_EQ(fixture::readFile(lower.file("gxship.dat"))[156 + 88], 1);
  // The repair must go into the file that was found, not into a new one under the standard name.
  EXPECT_FALSE(std::filesystem::exists(lower.file("GXSHIP.DAT")));

  // Two that match and no exact one: the check fails and names both.
  TempDir two;
  game.writeTo(two.path());
  // After the rename and the next write the directory holds gxship.dat and GxShip.dat but no
  // GXSHIP.DAT. This needs a file system that tells case apart.
  std::filesystem::rename(two.file("GXSHIP.DAT"), two.file("gxship.dat"));
  fixture::writeFile(two.file("GxShip.dat"), game.shipFile);
  const ProgramResult refused = runProgram(two.path(), "y");
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_TRUE(refused.out.ends_with("ABORT: Could not open file GXSHIP.DAT\r\n")) << refused.out;
  // The names are listed in byte order, where upper case sorts first, so the message does not
  // depend on the order in which the directory returns them.
  EXPECT_EQ(refused.err,
            "gxshpfix: cannot open GXSHIP.DAT: there is no file of that name, and 2 files match it but for case: "
            "GxShip.dat, gxship.dat (in " +
                two.path() + ")\n");
  EXPECT_EQ(fixture::readFile(two.file("gxship.dat")), game.shipFile);

  // The exact name wins over one that matches but for case.
  fixture::writeFile(two.file("GXSHIP.DAT"), game.shipFile);
  const ProgramResult exact = runProgram(two.path(), "y");
  EXPECT_EQ(exact.exitStatus, 0) << exact.err;
  EXPECT_EQ(fixture::readFile(two.file("GXSHIP.DAT"))[156 + 88], 1);
  // The repair went to the exact name alone; the other file still has the ship marked as out of
  // use.
  EXPECT_EQ(fixture::readFile(two.file("gxship.dat")), game.shipFile);
}

// If two data files were one, a repair of ships would overwrite players or corporations. Hard and
// symbolic links are both tried, and the refusal is expected from a repair run, a check and an
// undo alike, each with status 1.
TEST(FileNames, OneFileUnderTwoDataFileNamesIsRefused) {
  fixture::GameData game;
  game.shipRecords(3).playerRecords(2);
  game.add(fixture::Ship{.number = 1, .name = "Crowd", .owner = 0, .sector = 20});
  game.add(fixture::Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
  game.add(fixture::Player{.number = 2, .name = "Bo", .sector = 20, .ship = 1});
  struct Case {
    const char* link;
    const char* target;
    bool symbolic;
  } cases[] = {
      {"GXSHIP.DAT", "GXUSER.DAT", false},
      {"GXSHIP.DAT", "GXUSER.DAT", true},
      {"GXSHIP.DAT", "GXCORP.DAT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link) + (c.symbolic ? " -> " : " = ") + c.target);
    TempDir dir;
    game.writeTo(dir.path());
    // A journal of a repair, for the undo to be refused.
    ASSERT_EQ(runProgram(dir.path(), "y1n", {"--undo-file", "j"}).exitStatus, 0);
    std::filesystem::remove(dir.file(c.link));
    if (c.symbolic) {
      // The target is a bare name because a symbolic link is resolved from the directory it lies
      // in. The hard link below is made at once and needs the full path.
      std::filesystem::create_symlink(c.target, dir.file(c.link));
    } else {
      std::filesystem::create_hard_link(dir.file(c.target), dir.file(c.link));
    }
    // Taken after the journalled repair, so it holds the repaired bytes that the refused undo must
    // leave alone.
    const fixture::Bytes before = fixture::readFile(dir.file(c.target));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-n"}, std::vector<std::string>{"--undo", "j"}}) {
      const ProgramResult refused = runProgram(dir.path(), "yy1y1", args);
      EXPECT_EQ(refused.exitStatus, 1) << refused.err;
      // The message names the files in the order corporations, ships, players, whichever of them
      // is the link. With GXSHIP.DAT linked to GXCORP.DAT it reads "GXCORP.DAT and GXSHIP.DAT".
      const std::string first = std::string(c.target) == "GXCORP.DAT" ? "GXCORP.DAT" : c.link;
      const std::string second = std::string(c.target) == "GXCORP.DAT" ? c.link : c.target;
      EXPECT_THAT(refused.err, HasSubstr(first + " and " + second + " are one file under two names"))
          << refused.err;
    }
    EXPECT_EQ(fixture::readFile(dir.file(c.target)), before);
  }
}

// The statuses that a text lists: every number of its lines that match.
std::set<int> statusesIn(const std::string& text, const std::regex& line) {
  // Every number of one to three digits in a matching line is taken, not just the first, so a
  // stray number in a description would show up as a status. The word boundaries keep longer
  // numbers such as 1426 out, and also keep stoi within range.
  std::set<int> found;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    if (!std::regex_search(l, line)) continue;
    const std::regex number("\\b[0-9]{1,3}\\b");
    // The iterator keeps a pointer to the expression, so number has to be a named object that
    // outlives the loop.
    for (auto it = std::sregex_iterator(l.begin(), l.end(), number); it != std::sregex_iterator(); ++it) {
      found.insert(std::stoi(it->str()));
    }
  }
  return found;
}

std::string sourceText(const std::string& path) {
  const fixture::Bytes bytes = fixture::readFile(std::string(GXSHPFIX_SOURCE) + "/" + path);
  return std::string(bytes.begin(), bytes.end());
}

// The part of text from the line that begins with start to the next that
// begins with end.
std::string section(const std::string& text, const std::string& start, const std::string& end) {
  // The newline in front ties the match to the start of a line; a heading on the very first line
  // of the text is therefore not found. The search for the end begins after the start heading, or
  // "## " would match "## Exit status" itself. A missing start gives an empty text and so an empty
  // set of statuses, while a missing end gives everything to the end.
  const std::size_t from = text.find("\n" + start);
  if (from == std::string::npos) return "";
  const std::size_t to = text.find("\n" + end, from + start.size() + 1);
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(ExitStatuses, EveryPlaceThatListsThemListsTheReadmesTable) {
  // The README's table is the one list; the manual page, --help and the
  // Windows README.txt list the same statuses (Windows has no SIGQUIT), and
  // the developers' guide lists none of its own.
  const std::set<int> table =
      statusesIn(section(sourceText("README.md"), "## Exit status", "## "), std::regex("^\\| [0-9]"));
  // Spelled out so that the lists cannot agree merely by all being empty. Those above 128 follow
  // the shell's convention of 128 plus the signal number: 129 is SIGHUP, 130 SIGINT, 131 SIGQUIT
  // and 143 SIGTERM.
  const std::set<int> expected = {0, 1, 2, 4, 64, 129, 130, 131, 143};
  EXPECT_EQ(table, expected);
  EXPECT_EQ(statusesIn(section(sourceText("gxshpfix.1"), ".SH EXIT STATUS", ".SH "), std::regex("^\\.BR? [0-9]")),
            table);
  const ProgramResult help = runProgram(".", "", {"--help"});
  std::string exit = help.out.substr(help.out.find("Exit status:"));
  // statusesIn works line by line, so the newlines become spaces and the whole rest of the help
  // counts as the one line that begins with "Exit status:".
  std::replace(exit.begin(), exit.end(), '\n', ' ');
  EXPECT_EQ(statusesIn(exit, std::regex("^Exit status:")), table);
  std::set<int> windows = statusesIn(section(sourceText("packaging/windows/README.txt"), "Exit status", "More"),
                                     std::regex("^  [0-9]"));
  // SIGQUIT's status is added by hand, so that the rest can be compared with the full table.
  windows.insert(131);
  EXPECT_EQ(windows, table);
  std::set<int> manual = statusesIn(section(sourceText("packaging/windows/MANUAL.txt"), "Exit status", "In a batch"),
                                    std::regex("^  [0-9]"));
  manual.insert(131);
  EXPECT_EQ(manual, table);
  EXPECT_EQ(statusesIn(sourceText("docs/DEVELOPERS.md"), std::regex("^\\| [0-9]+ \\|")), std::set<int>{});
}

}  // namespace
}  // namespace gx::testing
