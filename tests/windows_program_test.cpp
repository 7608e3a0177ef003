// The Windows program under wine, at home: folders and journals named outside
// ASCII, the data files named as the folder holds them, a file marked
// read-only, and one repair at a time beside the Linux program and a Windows
// program of another wine (the stand-in for another PC on a shared folder).
// Runs where GXSHPFIX_WINDOWS_EXE and GXSHPFIX_WINE name the program and the
// loader; skipped elsewhere.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>

#include "games.h"
#include "program.h"
#include "pty_session.h"
#include "temp_dir.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

bool windowsAvailable() {
  return std::getenv("GXSHPFIX_WINDOWS_EXE") != nullptr && std::getenv("GXSHPFIX_WINE") != nullptr;
}
#define SKIP_WITHOUT_WINDOWS() \
  if (!windowsAvailable()) GTEST_SKIP() << "GXSHPFIX_WINDOWS_EXE and GXSHPFIX_WINE name no Windows program"

// What a run of the Windows program from a pipe left behind.
struct WineRun {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs the Windows program in dir with the keys on standard input and the
// arguments as the shell splits them, with more environment settings before
// it ("WINEPREFIX=...").
WineRun wineRun(const std::string& dir, const std::string& keys, const std::string& args,
                const std::string& environment = "") {
  TempDir io;
  fixture::writeFile(io.file("keys"), fixture::Bytes(keys.begin(), keys.end()));
  const std::string command = "cd '" + dir + "' && " + environment + " WINEDEBUG=-all '" +
                              std::getenv("GXSHPFIX_WINE") + "' '" + std::getenv("GXSHPFIX_WINDOWS_EXE") + "' " +
                              args + " < '" + io.file("keys") + "' > '" + io.file("out") + "' 2> '" +
                              io.file("err") + "'";
  const int status = std::system(command.c_str());
  WineRun run;
  const fixture::Bytes out = fixture::readFile(io.file("out"));
  const fixture::Bytes err = fixture::readFile(io.file("err"));
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  std::erase(run.out, '\r');
  std::erase(run.err, '\r');
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The refusal of a second repair, in each program's words.
// The Windows program on wine's console, its standard error into errorFile.
PtyStart onWineConsole(const std::string& errorFile) {
  PtyStart how;
  how.command = {std::getenv("GXSHPFIX_WINE"), std::getenv("GXSHPFIX_WINDOWS_EXE")};
  how.errorFile = errorFile;
  return how;
}

constexpr const char* kLockHeldText =
    "gxshpfix: another repair is at work on these files (it holds the data directory's lock); nothing was done\n";
constexpr const char* kWindowsLockHeldText =
    "gxshpfix: another repair is at work on these files (it holds the data folder's lock); nothing was done\n";

TEST(WindowsProgram, AFolderAndAJournalNamedOutsideAsciiAreUsedAsTyped) {
  SKIP_WITHOUT_WINDOWS();
  TempDir base;
  const std::string folder = base.file("Café Ωmega");
  std::filesystem::create_directory(folder);
  const fixture::GameData game = wrecks(1);
  game.writeTo(folder);
  const WineRun check = wineRun(base.path(), "", "-n -C 'Café Ωmega'");
  EXPECT_EQ(check.status, 4) << check.err;
  EXPECT_EQ(check.err, "");
  const WineRun run = wineRun(folder, "y", "--undo-file 'journé.undo'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "journé.undo"));
  const WineRun undone = wineRun(folder, "", "--undo 'journé.undo'");
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(fixture::readFile(folder + "/GXSHIP.DAT"), game.shipFile);
}

TEST(WindowsProgram, DataFilesAreNamedAsTheFolderHoldsThem) {
  SKIP_WITHOUT_WINDOWS();
  // gxship.dat in lower case: both programs name it so.
  TempDir windows;
  TempDir linux;
  for (const TempDir* dir : {&windows, &linux}) {
    wrecks(1).writeTo(dir->path());
    std::filesystem::rename(dir->file("GXSHIP.DAT"), dir->file("gxship.dat"));
  }
  const WineRun run = wineRun(windows.path(), "y", "--undo-file j");
  ASSERT_EQ(run.status, 0) << run.err;
  const WineRun undone = wineRun(windows.path(), "", "--undo j");
  ASSERT_EQ(runProgram(linux.path(), "y", {"--undo-file", "j"}).exitStatus, 0);
  const ProgramResult linuxUndone = runProgram(linux.path(), "", {"--undo", "j"});
  EXPECT_EQ(undone.out, linuxUndone.out);
  EXPECT_THAT(undone.out, HasSubstr("Put back ship 1 of gxship.dat")) << undone.out;
}

TEST(WindowsProgram, AFileMarkedReadOnlyIsSaidBeforeAnyQuestionAndNeverWritten) {
  SKIP_WITHOUT_WINDOWS();
  TempDir dir;
  const fixture::GameData game = wrecks(1);
  game.writeTo(dir.path());
  const std::string attrib = "cd '" + dir.path() + "' && WINEDEBUG=-all '" + std::getenv("GXSHPFIX_WINE") +
                             "' cmd /c attrib +r GXSHIP.DAT > /dev/null 2>&1";
  ASSERT_EQ(std::system(attrib.c_str()), 0);
  const WineRun run = wineRun(dir.path(), "y", "");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("gxshpfix: GXSHIP.DAT can only be read")) << run.err;
  EXPECT_THAT(run.out, HasSubstr("*** Cannot fix: GXSHIP.DAT cannot be written ***")) << run.out;
  EXPECT_THAT(run.out, Not(HasSubstr("(Y/N)"))) << run.out;
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

TEST(WindowsProgram, OneRepairAtATimeBesideTheLinuxProgramAndAnotherWine) {
  SKIP_WITHOUT_WINDOWS();
  TempDir dir;
  const fixture::GameData game = wrecks(1);
  game.writeTo(dir.path());
  // Another wine, with a server of its own, as another PC would be; made
  // before, so that its notes on its making stay out of the run's.
  TempDir otherPrefix;
  const std::string prefix = "WINEPREFIX='" + otherPrefix.path() + "/wine'";
  const std::string make =
      prefix + " WINEDEBUG=-all '" + std::getenv("GXSHPFIX_WINE") + "' cmd /c exit > /dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  {
    // The Windows program waits at its question, on wine's console.
    PtySession waiting(dir.path(), {}, {"WINEDEBUG=-all"}, onWineConsole(otherPrefix.file("err")));
    ASSERT_TRUE(waiting.waitFor("(Y/N)")) << waiting.screen();
    const ProgramResult linux = runProgram(dir.path(), "y", {});
    EXPECT_EQ(linux.exitStatus, 2);
    EXPECT_EQ(linux.err, kLockHeldText);
    const WineRun other = wineRun(dir.path(), "y", "", prefix);
    EXPECT_EQ(other.status, 2) << other.out << other.err;
    EXPECT_EQ(other.err, kWindowsLockHeldText);
    waiting.typeNow("\x03");
    waiting.wait();
  }
  {
    // The other wine's program waits; this wine's is refused.
    PtySession waiting(dir.path(), {}, {"WINEDEBUG=-all", "WINEPREFIX=" + otherPrefix.path() + "/wine"},
                       onWineConsole(otherPrefix.file("err")));
    ASSERT_TRUE(waiting.waitFor("(Y/N)")) << waiting.screen();
    const WineRun windows = wineRun(dir.path(), "y", "");
    EXPECT_EQ(windows.status, 2) << windows.out << windows.err;
    EXPECT_EQ(windows.err, kWindowsLockHeldText);
    waiting.typeNow("\x03");
    waiting.wait();
  }
  {
    // The Linux program waits at its question.
    PtySession waiting(dir.path());
    ASSERT_TRUE(waiting.waitForQuestion("(Y/N) ")) << waiting.screen();
    const WineRun windows = wineRun(dir.path(), "y", "");
    EXPECT_EQ(windows.status, 2) << windows.out << windows.err;
    EXPECT_EQ(windows.err, kWindowsLockHeldText);
    waiting.typeNow("\x03");
    waiting.wait();
  }
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

TEST(WindowsProgram, SpeaksOfFoldersAndConsoles) {
  SKIP_WITHOUT_WINDOWS();
  TempDir dir;
  const WineRun help = wineRun(dir.path(), "", "--help");
  EXPECT_THAT(help.out, HasSubstr("instead of the current\n                         folder\n")) << help.out;
  EXPECT_THAT(help.out, HasSubstr("1 the folder or a\ndata file could not be opened")) << help.out;
  EXPECT_THAT(help.out, Not(HasSubstr("directory\n"))) << help.out;
  // Keys from the console with standard output into a file: refused, in
  // the console's words.
  wrecks(1).writeTo(dir.path());
  PtyStart how = onWineConsole(dir.file("err"));
  how.output = PtyStart::Output::kFile;
  how.outputFile = dir.file("out");
  PtySession session(dir.path(), {}, {"WINEDEBUG=-all"}, how);
  const int status = session.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 64) << status;
  const fixture::Bytes err = fixture::readFile(dir.file("err"));
  EXPECT_EQ(std::string(err.begin(), err.end()),
            "gxshpfix: the keys come from a console, but standard output is neither a console nor a pipe, so no "
            "question could be seen; use gxshpfix -n > FILE for a report\r\n");
}

}  // namespace
}  // namespace gx::testing
