// The program on a pseudo-terminal: single keys without Enter, the tone, and
// the terminal's settings put back however the run ends.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <gmock/gmock.h>

#include "data/ship_record.h"
#include "data/undo_journal.h"
#include "games.h"
#include "program.h"
#include "pty_session.h"
#include "transcript.h"

namespace gx::testing {
namespace {
using ::testing::HasSubstr;
using ::testing::Not;

using fixture::Player;
using fixture::Ship;

void expectSame(const struct termios& before, const struct termios& after) {
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    crowdOfTwo().writeTo(dir.path());
    session = std::make_unique<PtySession>(dir.path());
  }

  void expectSettingsRestored() {
    const struct termios after = session->now();
    const struct termios& before = session->before();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    session->readWhatIsLeft();
    EXPECT_FALSE(session->questionWaits()) << "pastes are unmarked again";
  }

  TempDir dir;
  std::unique_ptr<PtySession> session;
};
// A suite whose name begins NoValgrind stops the program with Ctrl-Z or
// SIGTTOU, traces it, or closes its standard output: valgrind cannot stand
// between, and the memcheck preset leaves such suites out.
using NoValgrindTerminalTest = TerminalTest;

TEST_F(TerminalTest, OneKeyAnswersWithoutEnterAndARefusedKeyTonesOnce) {
  ASSERT_TRUE(session->waitForQuestion("a new ship? (Y/N) ")) << session->screen();
  const std::size_t question = session->screen().size();
  session->type("x");
  ASSERT_TRUE(session->waitFor("\a"));
  session->type("y");
  ASSERT_TRUE(session->waitForQuestion("Select: ")) << session->screen();
  const std::string& screen = session->screen();
  // Nothing is echoed; the terminal adds its own CR before the line feed.
  // Pastes are marked while the question waits, and only then.
  std::string line = screen.substr(question, screen.find('\n', question) - question);
  // The mark and the cursor query the question sends after it, as far as
  // they came after the question was seen.
  for (const std::string mark : {PtySession::kPastesMarked, PtySession::kCursorQuery}) {
    if (line.starts_with(mark)) line.erase(0, mark.size());
  }
  EXPECT_EQ(line, "\a\x1b[?2004lY\r\r");
  EXPECT_THAT(screen, HasSubstr("(Y/N) \x1b[?2004h"));
  session->type("\x1b[A");
  ASSERT_TRUE(session->waitFor("\a"));
  session->type("3");
  ASSERT_TRUE(session->waitForQuestion("Bo a new ship? (Y/N) ")) << session->screen();
  session->type("n");
  ASSERT_TRUE(session->waitFor("GXSHPFIX Ended")) << session->screen();
  const int status = session->wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_THAT(session->screen(), HasSubstr("Created ship 'GX Bug Fix #1' ("));
  expectSettingsRestored();
}

TEST_F(TerminalTest, CtrlCEndsTheRunAndRestoresTheTerminal) {
  ASSERT_TRUE(session->waitForQuestion("(Y/N) "));
  session->type("\x03");
  const int status = session->wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  expectSettingsRestored();
}

TEST_F(TerminalTest, SigtermAtTheMenuRestoresTheTerminalAndWritesNothing) {
  ASSERT_TRUE(session->waitForQuestion("(Y/N) "));
  session->type("y");
  ASSERT_TRUE(session->waitForQuestion("Select: "));
  session->signal(SIGTERM);
  const int status = session->wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  expectSettingsRestored();
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")).size(), 3u * 156);
}

TEST(TerminalJournal, ASignalRemovesAJournalOfNoWriteAndClosesAnyOtherWithItsEndMark) {
  const fixture::GameData game = crowdOfTwo();
  // A signal at the first question, before anything was written; or after
  // a new ship, once the journal records a write: then it stays, closed with
  // its end mark, as the signal came after the repair's writes.
  const struct {
    int signal;
    bool afterARepair;
  } cases[] = {{SIGINT, false},  {SIGTERM, false}, {SIGHUP, false}, {SIGUSR1, false}, {SIGINT, true},
               {SIGTERM, true},  {SIGUSR1, true},  {SIGUSR2, true}, {SIGALRM, true}};
  for (const auto& [signal, afterARepair] : cases) {
    SCOPED_TRACE(std::to_string(signal) + (afterARepair ? " after a repair" : " before any write"));
    TempDir dir;
    game.writeTo(dir.path());
    const std::string journal = dir.file("fix.undo");
    PtySession session(dir.path(), {"--undo-file", journal});
    ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.screen();
    ASSERT_TRUE(std::filesystem::exists(journal));
    if (afterARepair) {
      session.type("y");
      ASSERT_TRUE(session.waitForQuestion("Select: ")) << session.screen();
      session.type("1");
      ASSERT_TRUE(session.waitFor("Created ship")) << session.screen();
    }
    session.signal(signal);
    const int status = session.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    if (!afterARepair) {
      EXPECT_FALSE(std::filesystem::exists(journal)) << "a journal of no write";
      continue;
    }
    int error = 0;
    const std::unique_ptr<Directory> files = openDirectory(dir.path(), &error);
    ASSERT_NE(files, nullptr) << error;
    const JournalContents contents = readJournal(*files, "fix.undo");
    EXPECT_TRUE(contents.ended);
    EXPECT_EQ(contents.entries.size(), 2u);
    // The undo takes the run as one that ended, and puts back all of it.
    const ProgramResult undone = runProgram(dir.path(), "", {"--undo", journal});
    EXPECT_EQ(undone.exitStatus, 0) << undone.err;
    EXPECT_THAT(undone.out + undone.err, Not(HasSubstr("cut off"))) << undone.out << undone.err;
    EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
    EXPECT_EQ(fixture::readFile(dir.file("GXUSER.DAT")), game.playerFile);
  }
}

TEST(TerminalSignals, EverySignalThatEndsTheRunLeavesTheTerminalAsItFoundIt) {
  const fixture::GameData game = crowdOfTwo();
  for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGIO, SIGABRT}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    game.writeTo(dir.path());
    PtySession session(dir.path());
    ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.screen();
    session.signal(signal);
    const int status = session.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    const struct termios after = session.now();
    EXPECT_EQ(after.c_lflag, session.before().c_lflag);
    session.readWhatIsLeft();
    EXPECT_FALSE(session.questionWaits()) << "pastes are unmarked again";
  }
}

TEST_F(TerminalTest, TheWayOutNeverWaitsForAScreenHeldWithCtrlS) {
  ASSERT_TRUE(session->waitForQuestion("(Y/N) "));
  session->type("\x13");  // Ctrl-S: the terminal takes no more output
  ::usleep(100000);
  session->signal(SIGTERM);
  const int status = session->wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_NE(session->now().c_lflag & ICANON, 0u) << "the terminal as it was found";
}

TEST(NoValgrindTerminalHangUp, ARepairWrittenBeforeTheHangUpIsNamed) {
  // The terminal hangs up while the new ship's fdatasync is slowed (strace's
  // fault injection): the ship and the player's move are written, the report
  // cannot be, and SIGHUP waits for the repair's hold. Standard error names
  // the repair before the signal ends the run.
  if (!straceAvailable()) GTEST_SKIP() << "no strace";
  TempDir dir;
  crowdOfTwo().writeTo(dir.path());
  PtyStart how;
  how.errorFile = dir.file("err");
  // The tracer in a process group of its own (-DD), out of the hang-up.
  how.command = {"/usr/bin/env", "strace", "-DD", "-qq", "-o", "/dev/null", "-e", "trace=fdatasync", "-e",
                 "inject=fdatasync:delay_enter=400000", programPath()};
  PtySession session(dir.path(), {}, {}, how);
  // Under strace no mark shows when a question waits: each key waits a
  // moment, so that it is not typed ahead.
  ASSERT_TRUE(session.waitFor("(Y/N) ")) << session.screen();
  ::usleep(300000);
  session.type("y");
  ASSERT_TRUE(session.waitFor("Select: ")) << session.screen();
  ::usleep(300000);
  session.type("1");
  ::usleep(200000);  // within the ship's fdatasync
  session.hangUp();
  // The shell goes with the hang-up, and the kernel sends the program SIGHUP
  // as it goes: held until the repair's report is done with.
  session.wait();
  ASSERT_TRUE(session.waitJobGone(10000));
  const fixture::Bytes err = fixture::readFile(dir.file("err"));
  const std::string text(err.begin(), err.end());
  EXPECT_NE(fixture::readFile(dir.file("GXSHIP.DAT")), crowdOfTwo().shipFile) << "the ship was written";
  EXPECT_THAT(text, HasSubstr("the new ship 2 and player 1's move onto it were written all the same"))
      << text;
}

// The screen as the operator reads it: without the marks that turn pastes on and off.
std::string withoutMarks(std::string screen) {
  for (const char* mark : {PtySession::kPastesMarked, PtySession::kPastesUnmarked, PtySession::kCursorQuery}) {
    for (std::size_t at; (at = screen.find(mark)) != std::string::npos;) screen.erase(at, std::string(mark).size());
  }
  return screen;
}

// Text without its tones and carriage returns.
std::string plain(std::string text) {
  std::erase_if(text, [](char c) { return c == '\a' || c == '\r'; });
  return text;
}

// The tones on the screen from where text first stands.
long tonesFrom(const std::string& screen, const std::string& text) {
  const std::size_t at = screen.find(text);
  return at == std::string::npos ? -1 : std::count(screen.begin() + static_cast<long>(at), screen.end(), '\a');
}

void sleepMs(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

TEST(TerminalQuietMoment, APressAndASecondRightAfterItAreOneRefusedKey) {
  // N to Rigel's new ship, and a second N 30 or 100 ms later (a double
  // press, a bounce): one tone, and the question still waits; an N read
  // after it answers.
  for (const int gapMs : {30, 100}) {
    SCOPED_TRACE(gapMs);
    const fixture::GameData game = crowdAndWreck();
    TempDir dir;
    game.writeTo(dir.path());
    PtySession session(dir.path());
    ASSERT_TRUE(session.waitForQuestion("a new ship? (Y/N) ")) << session.screen();
    session.type("n");
    sleepMs(gapMs);
    session.typeNow("n");
    sleepMs(PtySession::kReadingMs);
    session.typeNow("n");
    ASSERT_TRUE(session.waitForQuestion("undelete this ship record? (Y/N) ")) << session.screen();
    session.type("y");
    ASSERT_TRUE(session.waitFor("GXSHPFIX Ended")) << session.screen();
    session.wait();
    const std::string screen = plain(withoutMarks(session.screen()));
    EXPECT_THAT(screen, HasSubstr("a new ship? (Y/N) N\n")) << screen;
    EXPECT_THAT(screen, HasSubstr("undelete this ship record? (Y/N) Y\n*** FIXED ***")) << screen;
    EXPECT_EQ(tonesFrom(withoutMarks(session.screen()), "a new ship?"), 1) << screen;
  }
}

TEST(TerminalQuietMoment, AHeldKeyAnswersTheQuestionItWasPressedAtAndNoOther) {
  // Y held down at the first of two undelete questions, as keyboards repeat
  // it: after the delay, at the rate, for two seconds. Only the first is
  // answered, the second rings once at most, and an N pressed once the key
  // is let go answers it.
  struct Repeat {
    int delayMs;
    int everyMs;
  } repeats[] = {{250, 92}, {500, 33}, {660, 40}};
  for (const Repeat& repeat : repeats) {
    SCOPED_TRACE(::testing::Message() << repeat.delayMs << " ms, then every " << repeat.everyMs);
    const fixture::GameData game = wrecks(2);
    TempDir dir;
    game.writeTo(dir.path());
    PtySession session(dir.path());
    ASSERT_TRUE(session.waitForQuestion("undelete this ship record? (Y/N) ")) << session.screen();
    session.type("y");
    sleepMs(repeat.delayMs);
    for (int held = repeat.delayMs; held < 2000; held += repeat.everyMs) {
      session.typeNow("y");
      sleepMs(repeat.everyMs);
    }
    sleepMs(PtySession::kReadingMs);
    session.typeNow("n");
    ASSERT_TRUE(session.waitFor("GXSHPFIX Ended")) << session.screen();
    session.wait();
    const std::string screen = withoutMarks(session.screen());
    const std::size_t second = screen.find("Wreck2");
    ASSERT_NE(second, std::string::npos) << screen;
    EXPECT_THAT(plain(screen.substr(0, second)), HasSubstr("(Y/N) Y\n*** FIXED ***")) << screen;
    EXPECT_THAT(plain(screen.substr(second)), HasSubstr("(Y/N) N\n")) << screen;
    EXPECT_LE(tonesFrom(screen, "Wreck2"), 1) << screen;
    EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT"))[2 * ShipRecord::kLength + ShipRecord::kInUse], 0) << "Wreck2 stays deleted";
  }
}

TEST(TerminalQuietMoment, AnswersReadAfterEachQuestionAnswerEveryOne) {
  const fixture::GameData game = wrecks(4);
  TempDir dir;
  game.writeTo(dir.path());
  PtySession session(dir.path());
  int gapMs = 350;
  for (const char* key : {"y", "n", "y", "n"}) {
    ASSERT_TRUE(session.waitForQuestion("undelete this ship record? (Y/N) ")) << session.screen();
    sleepMs(gapMs);
    gapMs += 16;
    session.typeNow(key);
  }
  ASSERT_TRUE(session.waitFor("GXSHPFIX Ended")) << session.screen();
  session.wait();
  const std::string screen = plain(withoutMarks(session.screen()));
  std::string answers;
  for (std::size_t at = screen.find("(Y/N) "); at != std::string::npos; at = screen.find("(Y/N) ", at + 1)) {
    answers += screen[at + 6];
  }
  EXPECT_EQ(answers, "YNYN") << screen;
  EXPECT_EQ(tonesFrom(session.screen(), "GXSHPFIX"), 0) << screen;
}

TEST(TerminalSlowLink, AKeyTypedBeforeTheQuestionReachedTheFarScreenAnswersNothing) {
  // 150 ms each way. Y answers the first question; a second Y, typed blind
  // 20 ms or so before the next question reaches the far screen, answers
  // nothing; an N typed 400 ms after it was seen answers it.
  const fixture::GameData game = wrecks(2);
  TempDir dir;
  game.writeTo(dir.path());
  PtySession session(dir.path(), {}, {}, PtyStart::overALink(150));
  ASSERT_TRUE(session.waitForQuestion("undelete this ship record? (Y/N) ")) << session.screen();
  session.type("y");
  // Back at the far screen: 150 ms there, the key's 120 ms, 150 ms back.
  sleepMs(400);
  session.typeNow("y");
  ASSERT_TRUE(session.waitFor("Wreck2")) << session.screen();
  ASSERT_TRUE(session.waitForQuestion("undelete this ship record? (Y/N) ")) << session.screen();
  sleepMs(400);
  session.typeNow("n");
  ASSERT_TRUE(session.waitFor("GXSHPFIX Ended")) << session.screen();
  session.wait();
  const std::string screen = plain(withoutMarks(session.screen()));
  const std::size_t second = screen.find("Wreck2");
  ASSERT_NE(second, std::string::npos) << screen;
  EXPECT_THAT(screen.substr(0, second), HasSubstr("(Y/N) Y\n*** FIXED ***")) << screen;
  EXPECT_THAT(screen.substr(second), HasSubstr("(Y/N) N\n")) << screen;
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT"))[2 * ShipRecord::kLength + ShipRecord::kInUse], 0) << "Wreck2 stays deleted";
}

TEST(TerminalSlowLink, ATerminalThatDoesNotAnswerTheQueryStillTakesAnswers) {
  // Asked once: with no reply within its bound (a second) the run stops
  // asking; a key after the bound answers, and at the next question one
  // typed once it is read.
  const fixture::GameData game = wrecks(2);
  TempDir dir;
  game.writeTo(dir.path());
  PtyStart start;
  start.answersQueries = false;
  PtySession session(dir.path(), {}, {}, start);
  ASSERT_TRUE(session.waitForQuestion("undelete this ship record? (Y/N) ")) << session.screen();
  sleepMs(1000 + PtySession::kReadingMs);  // the bound, and the quiet moment after it
  session.typeNow("n");
  ASSERT_TRUE(session.waitFor("Wreck2")) << session.screen();
  ASSERT_TRUE(session.waitForQuestion("undelete this ship record? (Y/N) ")) << session.screen();
  session.type("n");
  ASSERT_TRUE(session.waitFor("GXSHPFIX Ended")) << session.screen();
  EXPECT_EQ(session.wait(), 0);
  const std::string screen = session.screen();
  EXPECT_THAT(plain(withoutMarks(screen)), HasSubstr("(Y/N) N\n")) << screen;
  std::size_t queries = 0;
  for (std::size_t at = screen.find(PtySession::kCursorQuery); at != std::string::npos;
       at = screen.find(PtySession::kCursorQuery, at + 1)) {
    ++queries;
  }
  EXPECT_EQ(queries, 1u) << "asked once";
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

TEST(TerminalSlowLink, AReplyOnItsWayWhenTheRunEndsIsNotLeftForTheShell) {
  // SIGTERM right after the query left: the reply, 600 ms on the way, is
  // read by the way out, not handed to the shell.
  const fixture::GameData game = wrecks(1);
  TempDir dir;
  game.writeTo(dir.path());
  PtySession session(dir.path(), {}, {}, PtyStart::overALink(300));
  ASSERT_TRUE(session.waitFor(PtySession::kCursorQuery)) << session.screen();
  session.signal(SIGTERM);
  const int status = session.wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  sleepMs(400);
  EXPECT_EQ(session.unreadInput(), 0);
}

TEST(TerminalThroughAPipe, AKeyTypedBeforeThePipeShowedTheQuestionAnswersNothing) {
  // gxshpfix | tee: the question waits in the pipe, unread; a key typed
  // blind then is typed ahead, and forgotten once the pipe has shown it.
  const fixture::GameData game = crowdOfTwo();
  TempDir dir;
  game.writeTo(dir.path());
  PtySession session(dir.path(), {}, {}, PtyStart::intoPipe());
  ::usleep(300000);
  session.type("y");
  ASSERT_TRUE(session.waitForQuestion("Ann a new ship? (Y/N) ")) << session.piped();
  ::usleep(100000);
  EXPECT_THAT(session.piped(), Not(HasSubstr("Select: "))) << "the key typed blind gave no answer";
  session.type("n");
  ASSERT_TRUE(session.waitForQuestion("Bo a new ship? (Y/N) ")) << session.piped();
  session.type("n");
  session.wait();
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

TEST(TerminalPastes, TheMarksGoToTheTerminalItselfAndNotToADumbOne) {
  const fixture::GameData game = crowdOfTwo();
  {
    // gxshpfix 2>&1 | tee: both streams a pipe; the terminal marks pastes all
    // the same, and a paste is one refused key.
    TempDir dir;
    game.writeTo(dir.path());
    PtyStart how = PtyStart::intoPipe();
    how.errorFile = dir.file("err");
    PtySession session(dir.path(), {}, {}, how);
    ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.piped() << session.screen();
    EXPECT_THAT(session.screen(), HasSubstr(PtySession::kPastesMarked));
    session.type("\x1b[200~y\x1b[201~");
    ::usleep(200000);
    session.type("n");
    ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.piped();
    session.type("n");
    session.wait();
    EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
  }
  {
    // Keys from < /dev/tty, opened for reading alone, and both streams into
    // files: the marks go to the terminal, opened by its name for writing.
    TempDir dir;
    game.writeTo(dir.path());
    PtyStart how = PtyStart::intoPipe();
    how.errorFile = dir.file("err");
    how.keysReadOnly = true;
    PtySession session(dir.path(), {}, {}, how);
    ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.piped() << session.screen();
    EXPECT_THAT(session.screen(), HasSubstr(PtySession::kPastesMarked));
    session.type("n");
    ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.piped();
    session.type("n");
    session.wait();
  }
  {
    TempDir dir;
    game.writeTo(dir.path());
    PtySession session(dir.path(), {}, {"TERM=dumb"});
    ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.screen();
    session.type("n");
    ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.screen();
    session.type("n");
    session.wait();
    EXPECT_THAT(session.screen(), Not(HasSubstr("\x1b[?2004"))) << "no marks for a dumb terminal";
  }
}

TEST_F(NoValgrindTerminalTest, AKeyPendingWhenCtrlZStopsTheRunAnswersNothingAfterFg) {
  // Y, then Ctrl-Z 3 ms later, inside the wait that tells one key from a
  // burst: after fg the question is shown anew and still waits.
  ASSERT_TRUE(session->waitForQuestion("(Y/N) "));
  ::usleep(PtySession::kReadingMs * 1000);
  session->typeNow("y");
  ::usleep(3000);
  session->typeNow("\x1a");
  ASSERT_TRUE(session->waitStopped());
  session->signal(SIGCONT);
  ASSERT_TRUE(session->waitForQuestion("\nDo you want to give Ann a new ship? (Y/N) ")) << session->screen();
  session->type("n");
  ASSERT_TRUE(session->waitForQuestion("Bo a new ship? (Y/N) ")) << session->screen();
  session->type("n");
  ASSERT_TRUE(session->waitFor("GXSHPFIX Ended")) << session->screen();
  session->wait();
  EXPECT_THAT(session->screen(), Not(HasSubstr("Select: "))) << session->screen();
}

// Behind a pipe, once Ann's question waits on the terminal: N to it once
// read, and N to Bo's; the run then ends.
void declineAnnAndBo(PtySession& session) {
  ::usleep(PtySession::kReadingMs * 1000);
  session.typeNow("n");
  ASSERT_TRUE(session.waitForQuestion("Bo a new ship? (Y/N) ")) << session.piped();
  session.type("n");
  session.wait();
}

TEST(NoValgrindTerminalThroughAPipe, AfterFgTheQuestionIsShownAgainOnTheTerminalAndAKeyPendingAtTheStopAnswersNothing) {
  const fixture::GameData game = crowdOfTwo();
  TempDir dir;
  game.writeTo(dir.path());
  PtySession session(dir.path(), {}, {}, PtyStart::intoPipe());
  ASSERT_TRUE(session.waitForQuestion("Ann a new ship? (Y/N) ")) << session.piped();
  ::usleep(PtySession::kReadingMs * 1000);
  session.typeNow("y");
  ::usleep(3000);
  session.typeNow("\x1a");
  ASSERT_TRUE(session.waitStopped());
  session.signal(SIGCONT);
  // Shown again on the terminal itself (standard error), not into the log.
  ASSERT_TRUE(session.waitFor("\nDo you want to give Ann a new ship? (Y/N) ")) << session.screen();
  declineAnnAndBo(session);
  EXPECT_THAT(session.piped(), Not(HasSubstr("Select: "))) << session.piped();
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

TEST(NoValgrindTerminalThroughAPipe, AfterFgTheQuestionIsShownAgainOnTheTerminalWhateverStandardErrorIs) {
  // gxshpfix 2>/dev/null | tee log: Ctrl-Z at Ann's question, fg. The
  // question is on the terminal again, straight from the program, and only
  // once in the log; a key then answers it.
  const fixture::GameData game = crowdOfTwo();
  TempDir dir;
  game.writeTo(dir.path());
  PtyStart start = PtyStart::intoPipe();
  start.errorFile = "/dev/null";
  PtySession session(dir.path(), {}, {}, start);
  ASSERT_TRUE(session.waitForQuestion("Ann a new ship? (Y/N) ")) << session.piped();
  session.typeNow("\x1a");
  ASSERT_TRUE(session.waitStopped());
  session.signal(SIGCONT);
  ASSERT_TRUE(session.waitFor("\nDo you want to give Ann a new ship? (Y/N) ")) << session.screen();
  declineAnnAndBo(session);
  EXPECT_THAT(session.piped(), HasSubstr("Ann a new ship? (Y/N) N")) << session.piped();
  const std::string log = session.piped();
  std::size_t asked = 0;
  for (std::size_t at = log.find("Ann a new ship?"); at != std::string::npos; at = log.find("Ann a new ship?", at + 1)) {
    ++asked;
  }
  EXPECT_EQ(asked, 1u) << log;
  EXPECT_THAT(log, Not(HasSubstr("\x1b"))) << "no mark and no query in the log";
}

TEST(TerminalThroughAPipe, AKeyTypedWhileCtrlSHoldsTheScreenAnswersNothing) {
  // Behind | tee the paste mark is what reaches the terminal: held with
  // Ctrl-S, its write waits; a Y typed meanwhile is forgotten after it.
  const fixture::GameData game = crowdOfTwo();
  TempDir dir;
  game.writeTo(dir.path());
  PtySession session(dir.path(), {}, {}, PtyStart::intoPipe());
  session.typeNow("\x13");
  ASSERT_TRUE(session.waitForPiped("Ann a new ship? (Y/N) ")) << session.piped();
  ::usleep(200000);
  session.typeNow("y");
  ::usleep(200000);
  session.typeNow("\x11");
  ASSERT_TRUE(session.waitFor(PtySession::kPastesMarked)) << session.screen();
  declineAnnAndBo(session);
  EXPECT_THAT(session.piped(), HasSubstr("Ann a new ship? (Y/N) N")) << session.piped();
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

TEST_F(NoValgrindTerminalTest, CtrlZGivesTheTerminalBackAndFgTakesSingleKeysAgain) {
  ASSERT_TRUE(session->waitForQuestion("(Y/N) "));
  session->type("\x1a");
  ASSERT_TRUE(session->waitStopped());
  expectSettingsRestored();
  session->signal(SIGCONT);
  // Single-key mode is back: one key answers, with no Enter.
  for (int tries = 0; tries < 100 && (session->now().c_lflag & ICANON) != 0; ++tries) ::usleep(10000);
  EXPECT_EQ(session->now().c_lflag & (ICANON | ECHO), 0u);
  // The question that waits is shown again, on a line of its own.
  ASSERT_TRUE(session->waitForQuestion("\nDo you want to give Ann a new ship? (Y/N) ")) << session->screen();
  session->type("n");
  ASSERT_TRUE(session->waitForQuestion("Bo a new ship? (Y/N) ")) << session->screen();
  session->type("n");
  ASSERT_TRUE(session->waitFor("GXSHPFIX Ended")) << session->screen();
  const int status = session->wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expectSettingsRestored();
}

// The Windows program on a console: wine gives a console program started from
// a pseudo-terminal a real console whose key events are the terminal's keys.
// Runs where GXSHPFIX_WINDOWS_EXE names the cross-built gxshpfix.exe, on
// ship 1 deleted with Pollux aboard; standard error into dir's err.
class WindowsConsole : public ::testing::Test {
 public:
  static bool available() {
    return std::getenv("GXSHPFIX_WINDOWS_EXE") != nullptr && std::getenv("GXSHPFIX_WINE") != nullptr;
  }
  static std::unique_ptr<PtySession> start(const TempDir& dir, const std::vector<std::string>& args = {}) {
    fixture::GameData game;
    game.shipRecords(3).playerRecords(3);
    game.add(Ship{.number = 1, .name = "Ghost", .owner = 1, .sector = 0, .inUse = 0});
    game.add(Player{.number = 1, .name = "Pollux", .sector = 12, .ship = 1});
    game.writeTo(dir.path());
    PtyStart how;
    how.command = {std::getenv("GXSHPFIX_WINE"), std::getenv("GXSHPFIX_WINDOWS_EXE")};
    how.errorFile = dir.file("err");
    return std::make_unique<PtySession>(dir.path(), args, std::vector<std::string>{"WINEDEBUG=-all"}, how);
  }
};

TEST_F(WindowsConsole, AKeyHeldDownAnswersNothing) {
  if (!WindowsConsole::available()) GTEST_SKIP() << "GXSHPFIX_WINDOWS_EXE and GXSHPFIX_WINE name no Windows program";
  // gxholdkey, beside the program, holds Y down at the first of two undelete
  // questions for two seconds, key-downs repeated with no key-up, then
  // presses N at it and at the second: the held key answered nothing.
  const std::string program = std::getenv("GXSHPFIX_WINDOWS_EXE");
  const std::string holdKey = program.substr(0, program.find_last_of('/') + 1) + "gxholdkey.exe";
  TempDir dir;
  const fixture::GameData game = wrecks(2);
  game.writeTo(dir.path());
  PtyStart how;
  how.command = {std::getenv("GXSHPFIX_WINE"), holdKey, program};
  how.errorFile = dir.file("err");
  PtySession session(dir.path(), {}, {"WINEDEBUG=-all"}, how);
  ASSERT_TRUE(session.waitFor("GXSHPFIX Ended")) << session.screen();
  const int status = session.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string screen = plain(session.screen());
  EXPECT_THAT(screen, Not(HasSubstr("FIXED"))) << screen;
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

TEST_F(WindowsConsole, SingleKeysToneForEveryRefusedKeyAndTheModeComesBack) {
  if (!WindowsConsole::available()) GTEST_SKIP() << "GXSHPFIX_WINDOWS_EXE and GXSHPFIX_WINE name no Windows program";
  TempDir dir;
  const std::unique_ptr<PtySession> started = WindowsConsole::start(dir);
  PtySession& session = *started;
  ASSERT_TRUE(session.waitFor("(Y/N)")) << session.screen();
  ::usleep(PtySession::kReadingMs * 1000);  // the question's quiet moment
  // x, F1, an arrow, Alt-Y, Enter, a terminal's reply and a paste: one tone
  // each, no answer.
  for (const char* key :
       {"x", "\x1bOP", "\x1b[A", "\x1by", "\r", "\x1b]11;rgb:0000/0000/0000\x1b\\", "paste: yes please"}) {
    session.type(key);
    ::usleep(300000);
  }
  session.type("y");
  ASSERT_TRUE(session.waitFor("*** FIXED ***")) << session.screen();
  ASSERT_TRUE(session.waitFor("GXSHPFIX Ended")) << session.screen();
  const int status = session.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const fixture::Bytes err = fixture::readFile(dir.file("err"));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\a'), 7);
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT"))[156 + 88], 1);
  // Wine's console draws with cursor sequences of its own; without them the
  // answer stands right after its question, typed with no Enter.
  std::string screen = session.screen();
  std::string plain;
  for (std::size_t k = 0; k < screen.size(); ++k) {
    if (screen[k] == '\x1b' && k + 1 < screen.size() && screen[k + 1] == '[') {
      k += 2;
      while (k < screen.size() && !(screen[k] >= 0x40 && screen[k] <= 0x7E)) ++k;
      continue;
    }
    if (screen[k] != '\r') plain += screen[k];
  }
  EXPECT_THAT(plain, HasSubstr("Do you want to undelete this ship record? (Y/N)")) << plain;
  EXPECT_THAT(plain, HasSubstr("Y\n*** FIXED ***")) << plain;
  expectSame(session.before(), session.now());
}

TEST_F(WindowsConsole, CtrlCAtAQuestionEndsTheRunWithItsOwnStatus) {
  if (!WindowsConsole::available()) GTEST_SKIP() << "GXSHPFIX_WINDOWS_EXE and GXSHPFIX_WINE name no Windows program";
  TempDir dir;
  // With a journal, which records no write when Ctrl-C comes, and goes.
  const std::unique_ptr<PtySession> started = WindowsConsole::start(dir, {"--undo-file", "fix.undo"});
  PtySession& session = *started;
  const fixture::Bytes ships = fixture::readFile(dir.file("GXSHIP.DAT"));
  ASSERT_TRUE(session.waitFor("(Y/N)")) << session.screen();
  EXPECT_TRUE(std::filesystem::exists(dir.file("fix.undo")));
  ::usleep(300000);
  session.type("\x03");
  const int status = session.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), ships);
  EXPECT_FALSE(std::filesystem::exists(dir.file("fix.undo"))) << "a journal of no write";
  expectSame(session.before(), session.now());
}

TEST_F(WindowsConsole, SlashQuestionMarkShowsTheHelpOfTheWindowsProgram) {
  if (!WindowsConsole::available()) GTEST_SKIP() << "GXSHPFIX_WINDOWS_EXE and GXSHPFIX_WINE name no Windows program";
  TempDir dir;
  const std::string command = "WINEDEBUG=-all '" + std::string(std::getenv("GXSHPFIX_WINE")) + "' '" +
                              std::getenv("GXSHPFIX_WINDOWS_EXE") + "' /? > '" + dir.file("help") + "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fixture::Bytes bytes = fixture::readFile(dir.file("help"));
  std::string help(bytes.begin(), bytes.end());
  std::erase(help, '\r');
  EXPECT_TRUE(help.starts_with("Usage: gxshpfix [OPTION]...")) << help;
  EXPECT_THAT(help, HasSubstr("instead of the current\n                         folder")) << help;
  EXPECT_THAT(help, HasSubstr("129 the console window closed, 130 ended by Ctrl-C, 143 ended by Ctrl-Break."))
      << help;
  EXPECT_THAT(help, Not(HasSubstr("SIGQUIT"))) << help;
}

TEST_F(WindowsConsole, CtrlCDuringAScriptedRunEndsItWithinOneRepair) {
  if (!WindowsConsole::available()) GTEST_SKIP() << "GXSHPFIX_WINDOWS_EXE and GXSHPFIX_WINE name no Windows program";
  // 149 crowded ships, their keys from a file: Ctrl-C on the console after
  // the 20th new ship ends the run right after the repair under way, and
  // closes its journal with the end mark, for an undo of all of it.
  constexpr int kCrowds = 149;
  TempDir dir;
  fixture::GameData game;
  game.shipRecords(2 * kCrowds + 2).playerRecords(2 * kCrowds + 1);
  for (int k = 1; k <= kCrowds; ++k) {
    const auto ship = static_cast<std::uint16_t>(k);
    const auto owner = static_cast<std::int16_t>(2 * k - 1);
    game.add(Ship{.number = k, .name = "Crowd", .owner = owner, .sector = 20});
    game.add(Player{.number = 2 * k - 1, .name = "Own", .sector = 20, .ship = ship});
    game.add(Player{.number = 2 * k, .name = "Guest", .sector = 20, .ship = ship});
  }
  game.writeTo(dir.path());
  std::string keys;
  for (int k = 0; k < kCrowds; ++k) keys += "y1";
  fixture::writeFile(dir.file("keys"), fixture::Bytes(keys.begin(), keys.end()));
  const auto newShips = [&] {
    const fixture::Bytes ships = fixture::readFile(dir.file("GXSHIP.DAT"));
    int count = 0;
    for (int n = kCrowds + 1; n <= 2 * kCrowds + 1; ++n) {
      if (fixture::recordOf(ships, n, ShipRecord::kLength)[0] != 0) ++count;
    }
    return count;
  };
  PtyStart how;
  how.command = {"/bin/sh", "-c", "exec \"$0\" \"$1\" --undo-file fix.undo < keys", std::getenv("GXSHPFIX_WINE"),
                 std::getenv("GXSHPFIX_WINDOWS_EXE")};
  how.errorFile = dir.file("err");
  PtySession session(dir.path(), {}, {"WINEDEBUG=-all"}, how);
  int made = 0;
  for (int tries = 0; tries < 3000 && (made = newShips()) < 20; ++tries) ::usleep(2000);
  ASSERT_GE(made, 20) << session.screen();
  session.typeNow("\x03");
  const int status = session.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_LE(newShips(), made + 2) << "new ships made after the Ctrl-C";
  EXPECT_LT(newShips(), kCrowds);
  int error = 0;
  const std::unique_ptr<Directory> files = openDirectory(dir.path(), &error);
  ASSERT_NE(files, nullptr) << error;
  const JournalContents contents = readJournal(*files, "fix.undo");
  EXPECT_TRUE(contents.ended) << "the journal's end mark";
  EXPECT_EQ(contents.entries.size(), 2u * static_cast<std::size_t>(newShips()));
  const std::string undo = "cd '" + dir.path() + "' && WINEDEBUG=-all '" + std::getenv("GXSHPFIX_WINE") + "' '" +
                           std::getenv("GXSHPFIX_WINDOWS_EXE") + "' --undo fix.undo > undone 2>&1 < /dev/null";
  const int undone = std::system(undo.c_str());
  const fixture::Bytes said = fixture::readFile(dir.file("undone"));
  EXPECT_TRUE(WIFEXITED(undone) && WEXITSTATUS(undone) == 0) << std::string(said.begin(), said.end());
  EXPECT_EQ(std::string(said.begin(), said.end()).find("cut off"), std::string::npos);
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
  EXPECT_EQ(fixture::readFile(dir.file("GXUSER.DAT")), game.playerFile);
}

}  // namespace
}  // namespace gx::testing
