// The command line: the check-only run, another directory, help, version and
// usage errors, and names shown on a UTF-8 terminal.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include <gmock/gmock.h>

#include "program.h"
#include "promises.h"
#include "pty_session.h"
#include "tmpfs.h"
#include "transcript.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

using fixture::Corp;
using fixture::Player;
using fixture::Ship;

// A game with a ship of every kind of problem.
fixture::GameData troubledGame() {
  // Ghost is out of use and in sector 0 with Eve aboard, Nomad belongs to player 1 but carries
  // player 2, and Crowd, owned by corporation 1 (owner code -11), carries three players who stand
  // in sectors 20, 21 and 22. The key strings "nnn" and the count of 3 repairs in the tests below
  // rest on this data, so a ship or player added here means going through those too.
  fixture::GameData game;
  game.shipRecords(6).playerRecords(7).corpRecords(2);
  game.add(Corp{.number = 1, .name = "Guild"});
  game.add(Ship{.number = 1, .name = "Ghost", .owner = 5, .sector = 0, .inUse = 0});
  game.add(Player{.number = 5, .name = "Eve", .sector = 30, .ship = 1});
  game.add(Ship{.number = 2, .name = "Nomad", .owner = 1, .sector = 345, .classCode = 2});
  game.add(Player{.number = 1, .name = "Vega", .sector = 99, .ship = 0});
  game.add(Player{.number = 2, .name = "Rigel", .sector = 345, .ship = 2});
  game.add(Ship{.number = 3, .name = "Crowd", .owner = -11, .sector = 20, .classCode = 7, .makerCode = 3});
  game.add(Player{.number = 3, .name = "Ann", .sector = 20, .ship = 3});
  game.add(Player{.number = 4, .name = "Bo", .sector = 21, .ship = 3});
  game.add(Player{.number = 6, .name = "Cy", .sector = 22, .ship = 3});
  return game;
}

// The expected output is not written out here: a normal run whose questions are answered N by hand
// supplies it, and the check-only runs must print the same bytes. The two differ in exit status, 0
// when a person declined the repairs and 4 when the check left problems behind.
TEST(CheckOnly, AnswersEveryQuestionNAndLeavesTheFilesAsTheyWere) {
  TempDir dir;
  const fixture::GameData game = troubledGame();
  game.writeTo(dir.path());
  // Declining leaves the files as they were, so the runs in the loop start from the same data as
  // this one. The assertion after it stops the test early, because its output is the yardstick for
  // the rest.
  const ProgramResult answeredByHand = runProgram(dir.path(), "nnn");
  ASSERT_EQ(answeredByHand.exitStatus, 0) << answeredByHand.err;

  for (const char* option : {"-n", "--check"}) {
    SCOPED_TRACE(option);
    // The keys would accept repairs if they were read. The output matching the "nnn" run shows
    // that they have no effect under -n or --check.
    const ProgramResult checked = runProgram(dir.path(), "yyy1", {option});
    EXPECT_EQ(checked.exitStatus, 4) << option;
    EXPECT_EQ(checked.out, answeredByHand.out) << option;
    EXPECT_EQ(checked.err, "") << option;
  }
  // The files are compared as raw bytes after both options have run, so a changed byte that no
  // message mentions would be caught as well.
  EXPECT_EQ(fixture::GameData::readFrom(dir.path()).shipFile, game.shipFile);
  EXPECT_EQ(fixture::GameData::readFrom(dir.path()).playerFile, game.playerFile);
}

// The counterpart of status 4: the owner is aboard her own ship and both are in sector 5, so there
// is nothing to report and -n ends with 0.
TEST(CheckOnly, CleanDataExitsZero) {
  TempDir dir;
  fixture::GameData game;
  game.shipRecords(3).playerRecords(2);
  game.add(Ship{.number = 1, .name = "Home", .owner = 1, .sector = 5});
  game.add(Player{.number = 1, .name = "Owner", .sector = 5, .ship = 1});
  game.writeTo(dir.path());
  const ProgramResult result = runProgram(dir.path(), "", {"-n"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, transcript(kNoProblems));
}

// Three ship records are numbered 0 to 2, so ship 2 lies inside the file but its record is empty.
// No ship has a problem here; the player's own line must be enough to turn the status into 4. The
// exact transcript also shows that no question goes with it.
TEST(CheckOnly, APlayerAboardNoShipAloneIsAProblemLeft) {
  TempDir dir;
  fixture::GameData game;
  game.shipRecords(3).playerRecords(2);
  game.add(Player{.number = 1, .name = "Lost", .sector = 5, .ship = 2});
  game.writeTo(dir.path());
  const ProgramResult result = runProgram(dir.path(), "", {"-n"});
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_EQ(result.out, transcript(lines({"", "Player 1: Lost in sector 5",
                                          "ERROR: This player is aboard ship 2, which holds no ship"})));
}

// The data has to be written before the remount, since nothing can be written afterwards. Both
// runs then use the same mount: the check needs no write access and ends as usual with 4, while
// the repair run has to tell what it could not do.
TEST(CheckOnly, WorksOnAReadOnlyFileSystemWhereARepairCannot) {
  TmpfsMount mount(1 << 20);
  if (!mount.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const fixture::GameData game = troubledGame();
  game.writeTo(mount.path());
  ASSERT_TRUE(mount.remountReadOnly());

  const ProgramResult checked = runProgram(mount.path(), "", {"-n"});
  EXPECT_EQ(checked.exitStatus, 4);
  EXPECT_TRUE(checked.out.ends_with(kEnded));

  // Without -n the files open for reading only: the run says so before the
  // scans, reports every problem, and asks nothing that it could not write.
  const ProgramResult repaired = runProgram(mount.path(), "y");
  // Status 2 sets this run apart from a check that found problems (4) and from files that could
  // not be opened (1). The closing text is still expected, because the run goes through to its
  // end.
  EXPECT_EQ(repaired.exitStatus, 2);
  EXPECT_TRUE(repaired.out.ends_with(kEnded)) << repaired.out;
  EXPECT_THAT(repaired.out, Not(HasSubstr("(Y/N)"))) << repaired.out;
  // The refusal stands directly after the error, where the question would otherwise be, so
  // matching both as one string checks the order too.
  EXPECT_THAT(repaired.out, HasSubstr("ERROR: This ship is deleted but has an active player on board\r\n\r\n"
                              "*** Cannot fix: GXSHIP.DAT cannot be written ***\r\n"))
      << repaired.out;
  EXPECT_THAT(repaired.out, HasSubstr("*** Cannot fix ship belonging to Cy ***\r\n"
                              "*** Cannot fix: GXSHIP.DAT cannot be written ***\r\n"));
  // Each file that opens for reading only gets its own warning, ships before players, and the
  // count comes last. The whole of standard error is compared, so a warning about GXCORP.DAT would
  // fail the test.
  EXPECT_EQ(repaired.err,
            "gxshpfix: GXSHIP.DAT can only be read (Read-only file system): the repairs that write it are reported, "
            "not offered\n"
            "gxshpfix: GXUSER.DAT can only be read (Read-only file system): the repairs that write it are reported, "
            "not offered\n"
            "gxshpfix: 3 repairs were not offered: data files they write can only be read\n");
  // The bytes are read back through the mount, which reading still allows.
  EXPECT_EQ(fixture::GameData::readFrom(mount.path()).shipFile, game.shipFile);
}

// The program runs in an empty directory and is pointed at the data by option, so finding ship 2
// proves that the option was followed and not the working directory.
TEST(Directory, FindsTheFilesOfAnotherDirectory) {
  TempDir dir;
  TempDir elsewhere;
  troubledGame().writeTo(dir.path());
  for (const char* option : {"-C", "--directory"}) {
    SCOPED_TRACE(option);
    // Answering N keeps the data unchanged, so the second spelling of the option, and the attached
    // form after the loop, meet the same three questions.
    const ProgramResult result = runProgram(elsewhere.path(), "nnn", {option, dir.path()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("Ship 2: Nomad"));
  }
  // A long option may carry its value after an equals sign as well as in the next argument.
  const ProgramResult attached = runProgram(elsewhere.path(), "nnn", {"--directory=" + dir.path()});
  EXPECT_EQ(attached.exitStatus, 0);

  // The abort line names the bare file.
  std::filesystem::remove(dir.file("GXUSER.DAT"));
  // The other two files are still there, so the run gets as far as GXUSER.DAT before it stops with
  // status 1.
  const ProgramResult missing = runProgram(elsewhere.path(), "", {"-C", dir.path()});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.out, kBanner + "ABORT: Could not open file GXUSER.DAT\r\n");
  // None of the runs may leave anything behind in the directory they were started from.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

// Two ways for a directory to be unusable: the path does not exist, or it is an ordinary file.
// Standard output stays empty, so the refusal comes before the banner, unlike a missing data file,
// which is reported after it.
TEST(Directory, ADirectoryThatIsNotThereIsRefusedAndNothingIsCreated) {
  TempDir dir;
  fixture::writeFile(dir.file("plain"), {});
  struct Case {
    std::string path;
    std::string err;
  } cases[] = {
      {dir.file("absent"), "gxshpfix: cannot work in " + dir.file("absent") + ": No such file or directory\n"},
      {dir.file("plain"), "gxshpfix: cannot work in " + dir.file("plain") + ": Not a directory\n"},
  };
  for (const Case& c : cases) {
    // The index comes from the address of the element, which works only because the loop variable
    // is a reference into the array; a copy would have an unrelated address.
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    const ProgramResult result = runProgram(dir.path(), "", {"-C", c.path});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("absent")));
}

// None of these runs needs data files: the directory is empty, yet help and version end with 0 and
// the usage errors with 64, not with the 1 of a file that cannot be opened.
TEST(CommandLine, HelpVersionAndUsageErrors) {
  TempDir dir;
  const ProgramResult help = runProgram(dir.path(), "", {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: gxshpfix [OPTION]...\n"));
  EXPECT_THAT(help.out, HasSubstr("--check"));
  EXPECT_EQ(runProgram(dir.path(), "", {"-h"}).out, help.out);
  const ProgramResult version = runProgram(dir.path(), "", {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // The version macro must expand to a string literal, since it is joined to its neighbours at
  // compile time.
  EXPECT_EQ(version.out, "gxshpfix " GXSHPFIX_VERSION "\n");

  // first holds only the first line of the message, since the hint to try --help is the same for
  // each case and is added in the loop. Control bytes in an argument come back as question marks:
  // ESC in "--\x1b[2J" gives '--?[2J'. An abbreviation is reported by its full name, so --che=yes
  // complains about '--check'.
  struct Case {
    std::vector<std::string> args;
    std::string first;
  } cases[] = {
      {{"-x"}, "gxshpfix: invalid option -- 'x'\n"},
      {{"-nx"}, "gxshpfix: invalid option -- 'x'\n"},
      {{"--fix-everything"}, "gxshpfix: unrecognized option '--fix-everything'\n"},
      {{"--\x1b[2J"}, "gxshpfix: unrecognized option '--?[2J'\n"},
      {{"GXSHIP.DAT"}, "gxshpfix: unexpected argument 'GXSHIP.DAT'\n"},
      {{"-n", "extra"}, "gxshpfix: unexpected argument 'extra'\n"},
      {{"-n", "ex\x07tra"}, "gxshpfix: unexpected argument 'ex?tra'\n"},
      // Every option that takes no value, given one.
      {{"--check=yes"}, "gxshpfix: option '--check' doesn't allow an argument\n"},
      {{"--help=me"}, "gxshpfix: option '--help' doesn't allow an argument\n"},
      {{"--version=2"}, "gxshpfix: option '--version' doesn't allow an argument\n"},
      {{"--undo", "j", "--force=1"}, "gxshpfix: option '--force' doesn't allow an argument\n"},
      {{"--che=yes"}, "gxshpfix: option '--check' doesn't allow an argument\n"},
      // Every option that needs one, without it.
      {{"-C"}, "gxshpfix: option requires an argument -- 'C'\n"},
      {{"--directory"}, "gxshpfix: option '--directory' requires an argument\n"},
      {{"--undo-file"}, "gxshpfix: option '--undo-file' requires an argument\n"},
      {{"--undo"}, "gxshpfix: option '--undo' requires an argument\n"},
      // An abbreviation that fits two.
      {{"--un", "j"}, "gxshpfix: option '--un' is ambiguous; possibilities: '--undo-file' '--undo'\n"},
      {{"-n", "--undo-file", "j"},
       "gxshpfix: --check writes nothing, so it keeps no journal: --check and --undo-file do not go together\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    const ProgramResult result = runProgram(dir.path(), "", c.args);
    EXPECT_EQ(result.exitStatus, 64) << c.first;
    // Usage errors go to standard error alone, so a caller that reads standard output gets nothing
    // to misread.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.first + "Try 'gxshpfix --help' for more information.\n");
  }
  // Several cases name a journal or a data file, and none of them may have created it.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// One set of names is shown four ways: into a pipe, on a UTF-8 terminal, under a UTF-8 locale that
// is not installed, and under the C locale. Byte 0x82 is é in code page 437; ESC and BEL in the
// second name must become question marks in both pipe and terminal output.
TEST(Names, ShownInCodePage437OnAUtf8TerminalWithoutControlsAndAsStoredElsewhere) {
  TempDir dir;
  fixture::GameData game;
  game.shipRecords(3).playerRecords(3);
  game.add(Ship{.number = 1, .name = "Caf\x82", .owner = 2, .sector = 5});
  game.add(Player{.number = 1, .name = "Ren\x82", .sector = 5, .ship = 1});
  game.add(Player{.number = 2, .name = "Bad\x1b[2J\x07", .sector = 6, .ship = 0});
  game.writeTo(dir.path());

  const ProgramResult piped = runProgram(dir.path(), "");
  // The pipe gets the stored byte 0x82, not the two bytes of its UTF-8 form.
  EXPECT_THAT(piped.out, HasSubstr("Ship 1: Caf\x82 ("));
  EXPECT_THAT(piped.out, HasSubstr("  Occupied by Ren\x82 (#1)"));

  PtySession utf8(dir.path(), {}, {"LC_ALL=C.UTF-8"});
  // The screen is read only after the closing line has arrived; earlier it could hold just part of
  // the output.
  ASSERT_TRUE(utf8.waitFor("GXSHPFIX Ended")) << utf8.screen();
  EXPECT_THAT(utf8.screen(), HasSubstr("Ship 1: Caf\xc3\xa9 (")) << utf8.screen();
  EXPECT_THAT(utf8.screen(), HasSubstr("  Occupied by Ren\xc3\xa9 (#1)"));
  // A name's control bytes cannot reach the terminal as controls.
  EXPECT_THAT(utf8.screen(), HasSubstr("  Owned by Bad?[2J? (#2)")) << utf8.screen();
  EXPECT_THAT(piped.out, HasSubstr("  Owned by Bad?[2J? (#2)")) << "into a pipe too";

  // A UTF-8 locale that is not installed: the terminal is UTF-8 all the same.
  PtySession missing(dir.path(), {}, {"LC_ALL=", "LC_CTYPE=", "LANG=xx_YY.UTF-8"});
  // An empty LC_ALL or LC_CTYPE counts as unset, so LANG decides here. Without clearing them, a
  // value inherited from the tester's environment would win over it.
  ASSERT_TRUE(missing.waitFor("GXSHPFIX Ended")) << missing.screen();
  EXPECT_THAT(missing.screen(), HasSubstr("Ship 1: Caf\xc3\xa9 (")) << missing.screen();

  PtySession plain(dir.path(), {}, {"LC_ALL=C"});
  ASSERT_TRUE(plain.waitFor("GXSHPFIX Ended"));
  // On a terminal that is not UTF-8, 0x80-0x9F would be C1 controls.
  EXPECT_THAT(plain.screen(), HasSubstr("Ship 1: Caf? (")) << plain.screen();
  EXPECT_THAT(plain.screen(), HasSubstr("  Owned by Bad?[2J? (#2)"));
  // Showing a name translated must not change it on disk: the stored bytes are still those the
  // fixture wrote.
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

}  // namespace
}  // namespace gx::testing
