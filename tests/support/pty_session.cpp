#include "pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "program.h"

namespace gx::testing {

PtySession::PtySession(const std::string& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment) {
  if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  ::tcgetattr(slave_, &before_);
  std::vector<std::string> argv = {programPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    ::close(master_);
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, 0);
    ::dup2(slave_, 1);
    ::dup2(slave_, 2);
    if (slave_ > 2) ::close(slave_);
    for (const std::string& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    std::vector<char*> cargs;
    for (std::string& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    ::execv(cargs[0], cargs.data());
    ::_exit(127);
  }
}

PtySession::~PtySession() {
  if (child_ > 0 && !reaped_) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  ::close(master_);
  ::close(slave_);
}

bool PtySession::waitFor(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (screen_.find(text, seen_) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    struct pollfd poller {master_, POLLIN, 0};
    if (::poll(&poller, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    screen_.append(buffer, static_cast<std::size_t>(n));
  }
  seen_ = screen_.find(text, seen_) + text.size();
  return true;
}

void PtySession::type(const std::string& keys) {
  if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("cannot type on the terminal");
  }
}

void PtySession::signal(int number) { ::kill(child_, number); }

int PtySession::wait() {
  int status = 0;
  ::waitpid(child_, &status, 0);
  reaped_ = true;
  return status;
}

struct termios PtySession::now() const {
  struct termios settings {};
  ::tcgetattr(slave_, &settings);
  return settings;
}

}  // namespace gx::testing
