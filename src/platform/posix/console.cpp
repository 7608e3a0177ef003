#include "platform/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/failure.h"

namespace gx {

namespace {
// Output is sent in pieces of about this size even between prompts, so that a
// long report neither waits nor grows without bound.
constexpr std::size_t kFlushThreshold = 64 * 1024;
}  // namespace

int writeAll(int fd, std::string_view data) {
  if (fd < 0) return 0;  // a stream taken off
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

FdConsole::FdConsole(int outFd, int errFd, NameView view) : outFd_(outFd), errFd_(errFd), names_(view) {}

std::string FdConsole::showName(std::string_view name) { return names_(name); }

void FdConsole::print(std::string_view text) {
  pending_.append(text);
  if (pending_.size() >= kFlushThreshold) flush();
}

void FdConsole::flush() {
  if (pending_.empty()) return;
  std::string out;
  out.swap(pending_);
  const std::size_t end = out.rfind('\n');
  lastLine_ = end == std::string::npos ? lastLine_ + out : out.substr(end + 1);
  if (int error = writeAll(outFd_, out); error != 0) {
    throw RunFailure(std::string("cannot write to standard output: ") + std::strerror(error));
  }
}

namespace {

bool isFile(int fd, const FileIdentity& file) {
  struct stat info {};
  return fd >= 0 && ::fstat(fd, &info) == 0 &&
         FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)} == file;
}

}  // namespace

const char* FdConsole::takeStreamOff(const FileIdentity& file) {
  const char* which = nullptr;
  if (isFile(errFd_, file)) {
    errFd_ = -1;
    which = "standard error";
  }
  if (isFile(outFd_, file)) {
    outFd_ = -1;
    pending_.clear();
    which = "standard output";
  }
  return which;
}

void FdConsole::showLineAgain() {
  if (outFd_ < 0 || !::isatty(outFd_) || lastLine_.empty()) return;
  writeAll(outFd_, "\r\n" + lastLine_);
}

void FdConsole::bell() { writeAll(errFd_, "\a"); }

void FdConsole::error(std::string_view message) {
  if (!pending_.empty()) {
    std::string out;
    out.swap(pending_);
    writeAll(outFd_, out);
  }
  std::string line = "gxshpfix: ";
  line.append(message);
  line.push_back('\n');
  writeAll(errFd_ >= 0 ? errFd_ : outFd_, line);
}

}  // namespace gx
