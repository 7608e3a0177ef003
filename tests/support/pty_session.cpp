/*
 * Runs a program on a pseudo-terminal and lets a test type to it and read what it shows. The
 * constructor forks a small shell, which forks the program as its job and reports on it through a
 * pipe; a thread then plays the terminal, passing bytes through two timed queues to the screen
 * text and back to the program. The waiting methods search that text from where the last match
 * ended, so texts must be waited for in the order they appear. mutex_ guards the screen, the
 * queues and stopping_; the piped text is touched by the test's thread alone and needs no lock.
 */
#include "pty_session.h"

#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include <algorithm>

#include "program.h"

namespace gx::testing {

PtySession::PtySession(const std::string& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment, const Start& start) {
  if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  // The marks go to the terminal itself, wherever standard output goes, but
  // for a terminal of no kind or a dumb one; another program makes none.
  outputPiped_ = start.output == Start::Output::kPipe;
  const bool dumb = std::ranges::any_of(environment, [](const std::string& setting) {
    return setting == "TERM=dumb" || setting == "TERM=" || setting == "TERM";
  });
  questionsMarked_ = start.questionsMarked && start.command.empty() && !dumb;
  answersQueries_ = start.answersQueries;
  linkDelay_ = std::chrono::milliseconds(start.linkDelayMs);
  ::tcgetattr(slave_, &before_);
  int report[2];
  if (::pipe(report) != 0) throw std::runtime_error("pipe failed");
  int output[2] = {-1, -1};
  if (start.output == Start::Output::kPipe && ::pipe(output) != 0) throw std::runtime_error("pipe failed");
  // The arguments follow either program: a command of {"sh", "-c"} with args {"x"} runs sh -c x.
  std::vector<std::string> argv = start.command.empty() ? std::vector<std::string>{programPath()} : start.command;
  argv.insert(argv.end(), args.begin(), args.end());
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  // In the shell, setsid must come before TIOCSCTTY, since only a session leader can take a
  // controlling terminal.
  if (child_ == 0) {
    // A small shell: it owns the terminal's session and runs the program as
    // its foreground job, as an operator's shell would, so that job control
    // (Ctrl-Z) works; it reports the job's pid and every stop, and ends as
    // the job ends.
    ::close(master_);
    ::close(report[0]);
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::dup2(slave_, 0);
      ::dup2(slave_, 1);
      ::dup2(slave_, 2);
      if (start.output == Start::Output::kPipe) {
        ::dup2(output[1], 1);
        ::close(output[0]);
        ::close(output[1]);
      } else if (start.output == Start::Output::kFile) {
        const int file = ::open(start.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file < 0) ::_exit(127);
        ::dup2(file, 1);
        ::close(file);
      } else if (start.output == Start::Output::kClosed) {
        ::close(1);
      }
      if (!start.errorFile.empty()) {
        const int file = ::open(start.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file < 0) ::_exit(127);
        ::dup2(file, 2);
        ::close(file);
      }
      // Opened anew by name, because a duplicate of slave_ would share its read-write mode.
      if (start.keysReadOnly) {
        const int keys = ::open(::ttyname(slave_), O_RDONLY);
        if (keys < 0) ::_exit(127);
        ::dup2(keys, 0);
        ::close(keys);
      }
      // A slave_ of 0 to 2 is by now one of the job's standard streams and must stay open.
      if (slave_ > 2) ::close(slave_);
      ::close(report[1]);
      // A terminal of a known kind, whatever the tests run under; a test may
      // name another.
      ::setenv("TERM", "xterm", 1);
      // putenv keeps the pointer and makes no copy; environment outlives it here, as execv
      // replaces the process. Coming after the default, a TERM among the settings wins.
      for (const std::string& setting : environment) {
        if (setting == "TERM") {
          ::unsetenv("TERM");
        } else {
          ::putenv(const_cast<char*>(setting.c_str()));
        }
      }
      // Changed only after the output files were opened, so their relative paths start at the
      // test's directory, not at dir.
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      std::vector<char*> cargs;
      for (std::string& a : argv) cargs.push_back(a.data());
      cargs.push_back(nullptr);
      ::execv(cargs[0], cargs.data());
      ::_exit(127);
    }
    // A write end left open in the shell would keep the pipe's reader from seeing its end while
    // the shell lives.
    if (output[0] >= 0) {
      ::close(output[0]);
      ::close(output[1]);
    }
    ::setpgid(job, job);
    ::signal(SIGTTOU, SIG_IGN);
    // Job and shell both call setpgid, so the group exists here whichever ran first. For a
    // background job the shell's own group keeps the foreground.
    if (!start.background) ::tcsetpgrp(slave_, job);
    // The watcher has no one to tell when its report cannot be written.
    if (::write(report[1], &job, sizeof job) != static_cast<ssize_t>(sizeof job)) ::_exit(126);
    for (;;) {
      int status = 0;
      if (::waitpid(job, &status, WUNTRACED) < 0) ::_exit(126);
      if (WIFSTOPPED(status)) {
        if (::write(report[1], "S", 1) != 1) ::_exit(126);
        continue;
      }
      // The shell ends as the job did, so that wait() can return its status for the job's: exit 3
      // becomes exit 3, and a job killed by SIGTERM has the shell kill itself with SIGTERM, its
      // default action restored first.
      if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
      ::signal(WTERMSIG(status), SIG_DFL);
      ::kill(::getpid(), WTERMSIG(status));
      ::_exit(125);
    }
  }
  ::close(report[1]);
  report_ = report[0];
  if (output[1] >= 0) {
    ::close(output[1]);
    pipe_ = output[0];
  }
  // With the write end closed here, a shell that dies before reporting gives a short read, not an
  // endless wait. A failed execv shows later, as exit status 127.
  if (::read(report_, &job_, sizeof job_) != static_cast<ssize_t>(sizeof job_)) {
    throw std::runtime_error("the program did not start");
  }
  // Started last, so the fork above copies no terminal thread, and the thread finds its
  // descriptors and delay already set.
  terminal_ = std::thread([this] { runTerminal(); });
}

// Each turn waits at most 10 ms, so keys queued by typeNow and a set stopping_ are noticed without
// a wake-up. Polling, reading and sleeping happen unlocked, leaving the screen free to the test
// meanwhile.
void PtySession::runTerminal() {
  // The reply a terminal gives to ESC [ 6 n: its cursor's row and column.
  static const std::string kQuery = "\x1b[6n";
  static const std::string kReply = "\x1b[24;1R";
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    auto now = Clock::now();
    auto until = now + std::chrono::milliseconds(10);
    if (!arriving_.empty()) until = std::min(until, arriving_.front().first + linkDelay_);
    if (!sending_.empty()) until = std::min(until, sending_.front().first);
    // With a delay of 50 ms, bytes read 45 ms ago leave 5 ms to wait. An overdue entry would give
    // a negative time, which poll takes as forever, hence the 0.
    const int waitMs = static_cast<int>(
        std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()));
    lock.unlock();
    char buffer[512];
    ssize_t n = -1;
    bool hungUp = false;
    // A hung-up master makes poll return at once each time; sleeping keeps the loop from spinning
    // while delayed output is still due.
    if (!gone_) {
      struct pollfd poller {master_, POLLIN, 0};
      if (::poll(&poller, 1, waitMs) > 0) {
        n = ::read(master_, buffer, sizeof buffer);
        hungUp = n <= 0;
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    }
    lock.lock();
    now = Clock::now();
    if (hungUp) gone_ = true;
    if (n > 0) arriving_.emplace_back(now, std::string(buffer, static_cast<std::size_t>(n)));
    bool shown = false;
    while (!arriving_.empty() && arriving_.front().first + linkDelay_ <= now) {
      screen_ += arriving_.front().second;
      arriving_.pop_front();
      shown = true;
    }
    // The whole screen text is searched, not the latest chunk, so a query split over two reads is
    // found. Moving past each match answers it once: a query at 100 puts the next search at 104.
    for (std::size_t at = screen_.find(kQuery, queriesSeen_); at != std::string::npos;
         at = screen_.find(kQuery, queriesSeen_)) {
      queriesSeen_ = at + kQuery.size();
      if (!answersQueries_) continue;
      sending_.emplace_back(now + linkDelay_, kReply);
    }
    while (!sending_.empty() && sending_.front().first <= now) {
      const std::string& bytes = sending_.front().second;
      if (!gone_ && ::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) gone_ = true;
      sending_.pop_front();
    }
    if (shown || hungUp) changed_.notify_all();
  }
}

// The lock is released before the join, as the thread needs it to see stopping_. A second call,
// from the destructor after hangUp, finds nothing to join.
void PtySession::stopTerminal() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (terminal_.joinable()) terminal_.join();
}

// The thread is joined first, so it never polls a descriptor that is closed or reused.
void PtySession::hangUp() {
  stopTerminal();
  ::close(master_);
  master_ = -1;
}

std::string PtySession::screen() const {
  const std::lock_guard lock(mutex_);
  return screen_;
}

PtySession::~PtySession() {
  stopTerminal();
  // Once wait() has reaped the shell, its pid may belong to another process, so nothing is killed
  // then. The job is killed by itself, as it would outlive the shell.
  if (child_ > 0 && !reaped_) {
    ::kill(job_, SIGKILL);
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  ::close(master_);
  ::close(slave_);
  ::close(report_);
  if (pipe_ >= 0) ::close(pipe_);
}

// done runs with mutex_ held and must not lock it again. Its last call tells success from a
// timeout or a hang-up.
bool PtySession::readScreenUntil(const std::function<bool()>& done) {
  std::unique_lock lock(mutex_);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // Once the other side is gone, what is still on its way is shown, and
  // then nothing more comes.
  changed_.wait_until(lock, deadline, [&] { return done() || (gone_ && arriving_.empty()) || stopping_; });
  return done();
}

bool PtySession::waitFor(const std::string& text) {
  if (!readScreenUntil([&] { return screen_.find(text, seen_) != std::string::npos; })) return false;
  const std::lock_guard lock(mutex_);
  // screen_ only grows, so the match is still there under this second lock. On a screen "ab ab",
  // two waits for "ab" leave seen_ at 2, then 5.
  seen_ = screen_.find(text, seen_) + text.size();
  return true;
}

void PtySession::readWhatIsLeft() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::size_t size = screen_.size();
    if (!changed_.wait_for(lock, std::chrono::milliseconds(100),
                           [&] { return screen_.size() != size || stopping_; }) ||
        stopping_) {
      return;
    }
  }
}

bool PtySession::questionWaits() const {
  const std::lock_guard lock(mutex_);
  const std::size_t on = screen_.rfind(kPastesMarked);
  const std::size_t off = screen_.rfind(kPastesUnmarked);
  // The later mark decides: on at 40 and off at 90 means no question waits.
  return on != std::string::npos && (off == std::string::npos || off < on);
}

bool PtySession::waitForPiped(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (piped_.find(text, pipedSeen_) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || pipe_ < 0) return false;
    struct pollfd poller {pipe_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check above.
    if (::poll(&poller, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(pipe_, buffer, sizeof buffer);
    if (n <= 0) return false;
    piped_.append(buffer, static_cast<std::size_t>(n));
  }
  pipedSeen_ = piped_.find(text, pipedSeen_) + text.size();
  return true;
}

bool PtySession::waitForQuestion(const std::string& text) {
  if (!(outputPiped_ ? waitForPiped(text) : waitFor(text))) return false;
  if (!questionsMarked_) {
    questionSeen_ = std::chrono::steady_clock::now();
    questionUnanswered_ = true;
    return true;
  }
  // Marks are counted, not located after the text, because piped text is not on the screen at all.
  // After one question marksSeen_ is 1, and the next needs a second mark.
  const auto marks = [&] {
    std::size_t count = 0;
    for (std::size_t at = screen_.find(kPastesMarked); at != std::string::npos;
         at = screen_.find(kPastesMarked, at + 1)) {
      ++count;
    }
    return count;
  };
  if (!readScreenUntil([&] { return marks() > marksSeen_; })) return false;
  const std::lock_guard lock(mutex_);
  marksSeen_ = marks();
  questionSeen_ = std::chrono::steady_clock::now();
  questionUnanswered_ = true;
  return true;
}

void PtySession::type(const std::string& keys) {
  if (questionUnanswered_) {
    questionUnanswered_ = false;
    // Counted from when the question was seen: 120 ms later, 180 ms are left to sleep; after 300
    // ms, none.
    std::this_thread::sleep_until(questionSeen_ + std::chrono::milliseconds(kReadingMs));
  }
  typeNow(keys);
}

void PtySession::typeNow(const std::string& keys) {
  // On a delayed link the thread does the writing, so a failure there sets gone_ and throws
  // nothing here.
  if (linkDelay_.count() > 0) {
    const std::lock_guard lock(mutex_);
    sending_.emplace_back(Clock::now() + linkDelay_, keys);
    return;
  }
  if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("cannot type on the terminal");
  }
}

void PtySession::signal(int number) { ::kill(job_, number); }

int PtySession::wait() {
  // The pipe is drained before waiting, since a program blocked on a full pipe would never end.
  if (pipe_ >= 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_, buffer, sizeof buffer)) > 0) piped_.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  ::waitpid(child_, &status, 0);
  reaped_ = true;
  return status;
}

bool PtySession::waitJobGone(int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    // Signal 0 only asks whether the process exists; the job is the shell's child, so waitpid
    // cannot be used on it here.
    if (::kill(job_, 0) != 0) return true;
    ::usleep(10000);
  }
  return false;
}

bool PtySession::waitStopped() {
  struct pollfd poller {report_, POLLIN, 0};
  char stopped = 0;
  // When the job ends, the shell's exit closes the report pipe and the read returns 0, which gives
  // false.
  return ::poll(&poller, 1, 10000) == 1 && ::read(report_, &stopped, 1) == 1 && stopped == 'S';
}

int PtySession::unreadInput() const {
  int unread = 0;
  return ::ioctl(slave_, FIONREAD, &unread) == 0 ? unread : -1;
}

struct termios PtySession::now() const {
  struct termios settings {};
  ::tcgetattr(slave_, &settings);
  return settings;
}

}  // namespace gx::testing
