// The program on a pseudo-terminal: single keys without Enter, the tone, and
// the terminal's settings put back however the run ends.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "program.h"
#include "transcript.h"

namespace gx::testing {
namespace {

using fixture::Player;
using fixture::Ship;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::GameData game;
    game.shipRecords(3).playerRecords(3);
    game.add(Ship{1, "Crowd", 0, 20, 1, 1, 1});
    game.add(Player{1, "Ann", 20, 1});
    game.add(Player{2, "Bo", 20, 1});
    game.writeTo(dir.path());

    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(master);
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(slave, 2);
      if (slave > 2) ::close(slave);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      ::execl(programPath(), programPath(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  void TearDown() override {
    if (child > 0 && !reaped) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    ::close(master);
    ::close(slave);
  }

  // Reads what the terminal shows until text appears; false after 10 s.
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen.find(text, seen) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd poller {master, POLLIN, 0};
      if (::poll(&poller, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[512];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) return false;
      screen.append(buffer, static_cast<std::size_t>(n));
    }
    seen = screen.find(text, seen) + text.size();
    return true;
  }

  void type(const std::string& keys) { ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  int wait() {
    int status = 0;
    ::waitpid(child, &status, 0);
    reaped = true;
    return status;
  }

  void expectSettingsRestored() {
    struct termios after {};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
  }

  TempDir dir;
  int master = -1;
  int slave = -1;
  struct termios before {};
  pid_t child = -1;
  bool reaped = false;
  std::string screen;
  std::size_t seen = 0;
};

TEST_F(TerminalTest, OneKeyAnswersWithoutEnterAndARefusedKeyTonesOnce) {
  ASSERT_TRUE(waitFor("a new ship? (Y/N) ")) << screen;
  const std::size_t question = screen.size();
  type("x");
  ASSERT_TRUE(waitFor("\a"));
  type("y");
  ASSERT_TRUE(waitFor("Select: ")) << screen;
  EXPECT_EQ(screen.substr(question, screen.find("\n", question) - question), "\aY\r\r") << "nothing is echoed; the terminal adds its own CR";
  type("\x1b[A");
  ASSERT_TRUE(waitFor("\a"));
  type("3n");
  ASSERT_TRUE(waitFor("GXSHPFIX Ended")) << screen;
  const int status = wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(screen.find("Created ship 'GX Bug Fix #1' ("), std::string::npos);
  expectSettingsRestored();
}

TEST_F(TerminalTest, CtrlCEndsTheRunAndRestoresTheTerminal) {
  ASSERT_TRUE(waitFor("(Y/N) "));
  type("\x03");
  const int status = wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  expectSettingsRestored();
}

TEST_F(TerminalTest, SigtermAtTheMenuRestoresTheTerminalAndWritesNothing) {
  ASSERT_TRUE(waitFor("(Y/N) "));
  type("y");
  ASSERT_TRUE(waitFor("Select: "));
  ::kill(child, SIGTERM);
  const int status = wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  expectSettingsRestored();
  EXPECT_EQ(fixture::readFile(dir.file("GXSHIP.DAT")).size(), 3u * 156);
}

}  // namespace
}  // namespace gx::testing
