// The operator's terminal: no name drives it, no stray byte answers a
// question, every signal ends the run. On pseudo-terminals, as an operator's
// terminal runs the program.

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include <gmock/gmock.h>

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

// Ship 1 crowded (Ann, its owner, and Bo); ship 2 deleted with Cy aboard.
// The names hold C0 controls, C1 bytes and escape sequences.
fixture::GameData hostileGame() {
  fixture::GameData game;
  game.shipRecords(4).playerRecords(4);
  // Sequences that would clear the screen, set the window title and, through the single byte 0x9B
  // that stands for ESC [, switch mouse reports on.
  game.add(Ship{.number = 1, .name = "Evil\x1b[2J\x1b]0;pwned\x07\x9b?1000h", .owner = 1, .sector = 20});
  // Written raw, the CR and LF would make the rest of the name look like a report line of the
  // program's own.
  game.add(Player{.number = 1, .name = "Ann\r\nShip 9: forged", .sector = 20, .ship = 1});
  // ESC [6n asks the terminal for the cursor's position, and its reply would arrive as typed keys.
  // 0x9D and 0x9C open and close a control string on an eight-bit terminal.
  game.add(Player{.number = 2, .name = "Bo\x1b[6n\x9d" "0;x\x9c\x82", .sector = 21, .ship = 1});
  game.add(Ship{.number = 2, .name = "Wreck\x7f", .owner = 3, .sector = 0, .inUse = 0});
  game.add(Player{.number = 3, .name = "Cy\xe9", .sector = 9, .ship = 2});
  return game;
}

// What reached the terminal before the first question, without the CRs and
// LFs that end the program's own lines (a name's own are "?" by then).
std::string beforeFirstKey(const std::string& screen) {
  // Callers first wait for a question; without one in the text, find gives npos and the whole
  // screen is kept.
  std::string text = screen.substr(0, screen.find("(Y/N) "));
  std::erase(text, '\r');
  std::erase(text, '\n');
  return text;
}

// c1Too also counts 0x80 to 0x9F. It must be false for UTF-8 text, where those values continue
// characters: U+00DC is 0xC3 0x9C.
bool holdsControl(const std::string& text, bool c1Too) {
  return std::any_of(text.begin(), text.end(), [&](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would all pass for values below
    // 0x20 without this cast.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F || (c1Too && b >= 0x80 && b <= 0x9F);
  });
}

TEST(OperatorTerminal, NamesCarryNoControlToATerminalOfAnyCodeset) {
  TempDir dir;
  hostileGame().writeTo(dir.path());
  {
    PtySession plain(dir.path(), {}, {"LANG=C", "LC_ALL=C"});
    ASSERT_TRUE(plain.waitForQuestion("(Y/N) ")) << plain.screen();
    EXPECT_FALSE(holdsControl(beforeFirstKey(plain.screen()), true)) << beforeFirstKey(plain.screen());
    // beforeFirstKey drops every CR and LF, so holdsControl cannot see those of a name; the two
    // question marks here show that they were replaced.
    EXPECT_THAT(plain.screen(), HasSubstr("  Owned by Ann??Ship 9: forged (#1)")) << plain.screen();
  }
  {
    PtySession utf8(dir.path(), {}, {"LC_ALL=C.UTF-8"});
    ASSERT_TRUE(utf8.waitForQuestion("(Y/N) ")) << utf8.screen();
    const std::string shown = beforeFirstKey(utf8.screen());
    EXPECT_FALSE(holdsControl(shown, false)) << shown;
    // ESC becomes a question mark, while the bytes from 0x80 up appear as code page 437 has them,
    // in UTF-8: 0x9D as the yen sign, 0x9C as the pound sign, 0x82 as e acute.
    EXPECT_THAT(shown, HasSubstr("Occupied by Bo?[6n\xc2\xa5" "0;x\xc2\xa3\xc3\xa9 (#2)")) << shown;
  }
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), hostileGame().shipFile);
}

TEST(OperatorTerminal, AReportIntoAFileHoldsNoControlByte) {
  TempDir dir;
  hostileGame().writeTo(dir.path());
  const ProgramResult check = runProgram(dir.path(), "", {"-n"});
  EXPECT_EQ(check.exitStatus, 4);
  // Only CR LF pairs are taken out, so a CR or LF standing alone still counts as a control byte.
  std::string withoutLineEnds = check.out;
  std::string::size_type at;
  while ((at = withoutLineEnds.find("\r\n")) != std::string::npos) withoutLineEnds.erase(at, 2);
  EXPECT_FALSE(holdsControl(withoutLineEnds, false));
  EXPECT_THAT(check.out, HasSubstr("Occupied by Bo?[6n\x9d" "0;x\x9c\x82 (#2)"))
      << "bytes from 0x80 up as stored";
}

// The keys come from a terminal, so what goes down the pipe is converted for that terminal's
// codeset, unlike the report into a file, which keeps the stored bytes.
TEST(OperatorTerminal, KeysFromATerminalShowNamesInThePipeAsOnTheTerminal) {
  TempDir dir;
  hostileGame().writeTo(dir.path());
  PtySession session(dir.path(), {}, {"LC_ALL=C.UTF-8"}, PtyStart::intoPipe());
  ASSERT_TRUE(session.waitForQuestion("a new ship? (Y/N) ")) << session.piped();
  session.type("n");
  ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.piped();
  session.type("n");
  const int status = session.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_THAT(session.piped(), HasSubstr("Occupied by Bo?[6n\xc2\xa5" "0;x\xc2\xa3\xc3\xa9 (#2)"))
      << session.piped();
}

// The questions would land in the file where the operator can't see them, so the run ends before
// it asks, writes or changes anything; the message goes to the terminal.
TEST(OperatorTerminal, KeysFromATerminalWithOutputIntoAFileAreRefused) {
  TempDir dir;
  hostileGame().writeTo(dir.path());
  PtySession session(dir.path(), {}, {}, PtyStart::intoFile(dir.file("out")));
  ASSERT_TRUE(session.waitFor("gxshpfix: ")) << session.screen();
  const int status = session.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 64);
  EXPECT_THAT(session.screen(), HasSubstr("use -n for a report, or | tee FILE to keep a log"));
  EXPECT_TRUE(fixture::readFile(dir.file("out")).empty()) << "nothing lands in the file";
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), hostileGame().shipFile);
  EXPECT_EQ(fixture::readFile(dir.file("GXUSER.DAT")), hostileGame().playerFile);
}

// Two deleted ships, each with its owner aboard, give two questions, so two refusals end a run
// with the files as they were. A yes would change GXSHIP.DAT, which makes comparing that file
// enough to notice one.
class QuietGame : public ::testing::Test {
 protected:
  void SetUp() override {
    game.shipRecords(4).playerRecords(4);
    game.add(Ship{.number = 1, .name = "Ghost", .owner = 1, .sector = 0, .inUse = 0});
    game.add(Player{.number = 1, .name = "Pollux", .sector = 12, .ship = 1});
    game.add(Ship{.number = 2, .name = "Shade", .owner = 2, .sector = 0, .inUse = 0});
    game.add(Player{.number = 2, .name = "Castor", .sector = 12, .ship = 2});
    game.writeTo(dir.path());
  }
  // Counts the tones from offset from on. Tests take the screen's size once the question is there,
  // so that earlier output doesn't count.
  int bells(const std::string& screen, std::size_t from) {
    return static_cast<int>(std::count(screen.begin() + static_cast<std::ptrdiff_t>(from), screen.end(), '\a'));
  }
  TempDir dir;
  fixture::GameData game;
};
using NoValgrindQuietGame = QuietGame;  // stopped by SIGTTOU: see the memcheck preset

TEST_F(QuietGame, KeysThatArriveTogetherAnswerNoQuestion) {
  // Two keys in one burst, as a paste or a slow link brings them: one
  // refused keystroke, neither this question's answer nor the next one's.
  PtySession session(dir.path());
  ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.screen();
  const std::size_t asked = session.screen().size();
  session.type("YY");
  ASSERT_TRUE(session.waitFor("\a")) << session.screen();
  EXPECT_EQ(bells(session.screen(), asked), 1);
  ::usleep(200000);
  EXPECT_THAT(session.screen(), Not(HasSubstr("FIXED"))) << session.screen();
  // The first question must still be open after the burst: this n answers it, and the next one
  // answers the second question.
  session.type("n");
  ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.screen();
  session.type("n");
  const int status = session.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

TEST_F(QuietGame, MouseReportsPastesAndCharactersAreOneRefusedKeyEach) {
  PtySession session(dir.path(), {}, {"LC_ALL=C.UTF-8"});
  ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.screen();
  const std::size_t asked = session.screen().size();
  int expected = 0;
  // Each key holds a byte or a form that could be mistaken: a Y as the mouse column, a pasted yes,
  // characters of two and three bytes, and Alt-y, which ends in a plain y.
  for (const std::string& key : {std::string("\x1b[M Y%"), std::string("\x1b[200~yes, all\x1b[201~"),
                                 std::string("\xc3\xa9"), std::string("\xe2\x82\xac"), std::string("\x1by")}) {
    SCOPED_TRACE(::testing::PrintToString(key));
    session.type(key);
    ++expected;
    // The next key is sent only after this one's tone and a pause; keys that arrive in one burst
    // would count as a single keystroke and give too few tones.
    ASSERT_TRUE(session.waitFor("\a")) << session.screen();
    ::usleep(100000);
  }
  session.type("n");
  ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.screen();
  // One tone for each key, not for each byte: five in all, counted before the second question is
  // answered.
  EXPECT_EQ(bells(session.screen(), asked), expected);
  session.type("n");
  const int status = session.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

TEST_F(QuietGame, FromAPipeAMouseReportAndAPasteAreOneRefusedKeyEach) {
  // From a pipe, bytes that arrive together stay separate keys, so the nn at the end answers both
  // questions. On a terminal the same burst would be one refused keystroke.
  const ProgramResult result = runProgram(dir.path(), "\x1b[M Y%\x1b[200~yy\x1b[201~nn");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "\a\a");
  EXPECT_THAT(result.out, Not(HasSubstr("*** FIXED ***")));
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

// Replies that a terminal sends when something asks it (a background job
// that asks for the colours, say): one refused key each, however they come.
struct Replies {
  // An environment setting for the session. It decides the codeset, and with it which bytes from
  // 0x80 up open a sequence.
  const char* locale;
  std::vector<std::string> replies;
};

// The replies hold the very keys that the questions take, such as the y that ends the mode report
// and many a 1. The single-byte locale gets the raw C1 bytes 0x9D, 0x9C and 0x9B, the UTF-8 one
// the two-byte form 0xC2 0x9B.
const Replies kReplies[] = {
    {"LC_ALL=C",
     {"\x1b]11;rgb:0000/0000/0000\x1b\\", "\x1b]52;c;eWVz\x07", "\x1bP1$r0;1m\x1b\\", "\x1bP>|term(1) 3\x1b\\",
      "\x1b_Gi=1;OK\x1b\\", "\x1b[?2004;2$y", "\x9d" "11;rgb:0/0/0\x9c", "\x9b" "1~"}},
    {"LC_ALL=C.UTF-8", {"\x1b]11;rgb:ffff/ffff/ffff\x07", "\x1bP>|term(1) 1\x1b\\", "\xc2\x9b" "15~"}},
};

// Sends each key and waits for its tone; the number of tones since the
// question was asked.
int tonesFor(PtySession& session, const std::vector<std::string>& keys) {
  const std::size_t asked = session.screen().size();
  for (const std::string& key : keys) {
    session.type(key);
    // An EXPECT, since gtest's ASSERT macros return without a value and so can't be used in a
    // function that returns int. Waiting for each tone also keeps two replies from merging into
    // one burst.
    EXPECT_TRUE(session.waitFor("\a")) << ::testing::PrintToString(key);
  }
  // Collects tones that come late, so a reply taken for more than one key raises the count above
  // the number of replies.
  session.readWhatIsLeft();
  const std::string& screen = session.screen();
  return static_cast<int>(std::count(screen.begin() + static_cast<std::ptrdiff_t>(asked), screen.end(), '\a'));
}

TEST(OperatorTerminal, TheTerminalsRepliesAnswerNoQuestion) {
  // Ship 1 deleted with Pollux aboard; ship 2 crowded.
  fixture::GameData game;
  game.shipRecords(3).playerRecords(4);
  game.add(Ship{.number = 1, .name = "Ghost", .owner = 1, .sector = 0, .inUse = 0});
  game.add(Player{.number = 1, .name = "Pollux", .sector = 12, .ship = 1});
  // Ann is player 2 and owns this ship, so it is Bo who is offered a new one.
  game.add(Ship{.number = 2, .name = "Crowd", .owner = 2, .sector = 20});
  game.add(Player{.number = 2, .name = "Ann", .sector = 20, .ship = 2});
  game.add(Player{.number = 3, .name = "Bo", .sector = 20, .ship = 2});
  for (const Replies& setup : kReplies) {
    SCOPED_TRACE(setup.locale);
    TempDir dir;
    game.writeTo(dir.path());
    PtySession session(dir.path(), {}, {setup.locale});
    ASSERT_TRUE(session.waitForQuestion("undelete this ship record? (Y/N) ")) << session.screen();
    EXPECT_EQ(tonesFor(session, setup.replies), static_cast<int>(setup.replies.size())) << session.screen();
    session.type("n");
    ASSERT_TRUE(session.waitForQuestion("Bo a new ship? (Y/N) ")) << session.screen();
    session.type("y");
    ASSERT_TRUE(session.waitForQuestion("Select: ")) << session.screen();
    // The same replies again at the menu, where a digit inside one could choose a template.
    EXPECT_EQ(tonesFor(session, setup.replies), static_cast<int>(setup.replies.size())) << session.screen();
    // Ends the run between the y and the choice of a template. Both files must still be as they
    // were, for the y alone writes nothing.
    session.signal(SIGTERM);
    const int status = session.wait();
    // The program has to die by the signal itself, not exit with a status, so that its parent sees
    // what ended it.
    ASSERT_TRUE(WIFSIGNALED(status));
    session.readWhatIsLeft();
    EXPECT_FALSE(session.questionWaits()) << "a signal leaves pastes unmarked";
    EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
    EXPECT_EQ(fixture::readFile(dir.file("GXUSER.DAT")), game.playerFile);
  }
}

TEST(OperatorTerminal, AKeyTypedBeforeTheQuestionReachedTheScreenAnswersNothing) {
  // Ship 1 deleted; ship 2 crowded with so many players that its report
  // fills the terminal's buffer while nobody reads the screen, and its first
  // question waits to be written.
  fixture::GameData game;
  game.shipRecords(3).playerRecords(801);
  game.add(Ship{.number = 1, .name = "Ghost", .owner = 1, .sector = 0, .inUse = 0});
  game.add(Player{.number = 1, .name = "Pollux", .sector = 12, .ship = 1});
  game.add(Ship{.number = 2, .name = "Crowd", .owner = 2, .sector = 12});
  for (int p = 2; p <= 801; ++p) game.add(Player{.number = p, .name = "Castor", .sector = 12, .ship = 2});
  TempDir dir;
  game.writeTo(dir.path());
  PtySession session(dir.path());
  ASSERT_TRUE(session.waitForQuestion("(Y/N) ")) << session.screen();
  // Declines ship 1. Nobody reads the screen during the pause that follows, so the long report on
  // ship 2 blocks the program before its question is out.
  session.type("n");
  ::usleep(300000);
  session.type("y");
  // Reading again lets the rest of the report and the question through. The y sent before that
  // must be dropped, or the menu would follow.
  ASSERT_TRUE(session.waitForQuestion("a new ship? (Y/N) ")) << session.screen();
  ::usleep(300000);
  session.readWhatIsLeft();
  EXPECT_THAT(session.screen(), Not(HasSubstr("Select: "))) << "the key typed ahead gave no answer";
  session.signal(SIGTERM);
  const int status = session.wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
  EXPECT_EQ(fixture::readFile(dir.file("GXUSER.DAT")), game.playerFile);
}

TEST(OperatorTerminal, EndlessInputThatAnswersNothingEndsTheRun) {
  // Ann and Bo aboard ship 1, which no one owns: y answers the question,
  // and neither y nor its line end answers the menu.
  const fixture::GameData game = crowdOfTwo();
  TempDir dir;
  game.writeTo(dir.path());
  // timeout turns a run that never ends into status 124 instead of a hung test. Otherwise the
  // status is that of the pipeline's last command, the program.
  const std::string command = "cd '" + dir.path() + "' && timeout 10 sh -c 'yes | " + programPath() + "' > out 2> err";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const fixture::Bytes out = fixture::readFile(dir.file("out"));
  EXPECT_TRUE(std::string(out.begin(), out.end()).ends_with("Select: ")) << "stopped at the menu";
  fixture::Bytes err = fixture::readFile(dir.file("err"));
  // The refused keys' tones go to standard error too; without them just the message is left to
  // compare.
  std::erase(err, '\a');
  EXPECT_EQ(std::string(err.begin(), err.end()),
            "gxshpfix: the input gave 1000 keys in a row that answer nothing; stopped here\n");
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
  EXPECT_EQ(fixture::readFile(dir.file("GXUSER.DAT")), game.playerFile);
}

TEST(OperatorTerminal, APasteOrAControlStringThatNeverEndsEndsTheRun) {
  // yes behind the opening of a paste, or of a control string: none of its
  // y's answers, and the run ends at the first question.
  const fixture::GameData game = crowdOfTwo();
  // The doubled backslashes leave \033 for the shell's printf, which makes the ESC byte of it.
  for (const char* opener : {"\\033[200~", "\\033]", "\\033P"}) {
    SCOPED_TRACE(opener);
    TempDir dir;
    game.writeTo(dir.path());
    // The braces put the opener and the endless y lines into one stream. As the decoder cuts such
    // input, the first key takes 64 KiB and each later one 64 bytes, so 1000 keys need about 65536
    // + 999 * 64 = 129472 bytes, well within the ten seconds.
    const std::string command = "cd '" + dir.path() + "' && timeout 10 sh -c '{ printf \"" + opener + "\"; yes; } | " +
                                programPath() + "' > out 2> err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    fixture::Bytes err = fixture::readFile(dir.file("err"));
    std::erase(err, '\a');
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "gxshpfix: the input gave 1000 keys in a row that answer nothing; stopped here\n");
    const fixture::Bytes out = fixture::readFile(dir.file("out"));
    EXPECT_TRUE(std::string(out.begin(), out.end()).ends_with("Ann a new ship? (Y/N) ")) << "stopped at the question";
    EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
  }
}

TEST_F(QuietGame, AnAnswerThatCannotReachStandardOutputWritesNothing) {
  // The reader of the pipe goes while the question waits.
  PtySession session(dir.path(), {}, {}, PtyStart::intoPipe());
  ASSERT_TRUE(session.waitForQuestion("(Y/N) "));
  session.closePipe();
  // This yes would undelete ship 1, but it can't be echoed any more, and the ship must not be
  // changed when its output is lost.
  session.type("y");
  const int status = session.wait();
  // A normal exit is required: by default SIGPIPE would kill a program that writes to a pipe
  // without a reader.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

TEST_F(NoValgrindQuietGame, ARunInTheBackgroundEndsByTheSignalAndLeavesTheTerminalAsItWas) {
  PtySession session(dir.path(), {}, {}, PtyStart::inBackground());
  // A background job that would set its terminal is stopped, as any is.
  ASSERT_TRUE(session.waitStopped());
  // A stopped process does not act on SIGTERM until it is continued, hence the SIGCONT after it.
  session.signal(SIGTERM);  // kill %1: the signal, then SIGCONT
  session.signal(SIGCONT);
  const int status = session.wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  const struct termios after = session.now();
  // The local flags hold echo and line mode; left changed, they would spoil the shell that uses
  // the terminal next.
  EXPECT_EQ(after.c_lflag, session.before().c_lflag);
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")), game.shipFile);
}

}  // namespace
}  // namespace gx::testing
