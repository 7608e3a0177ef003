#include "platform/console.h"

#include "platform/failure.h"
#include "platform/process.h"

namespace gx {

namespace {
// Output is sent in pieces of about this size even between prompts, so that a
// long report neither waits nor grows without bound.
constexpr std::size_t kFlushThreshold = 64 * 1024;
}  // namespace

FdConsole::FdConsole(int outFd, int errFd, NameView view) : outFd_(outFd), errFd_(errFd), names_(view) {}

std::string FdConsole::showName(std::string_view name) { return names_(name); }

void FdConsole::printName(std::string_view name) {
  names_.appendTo(pending_, name);
  if (pending_.size() >= kFlushThreshold) flush();
}

void FdConsole::print(std::string_view text) {
  pending_.append(text);
  if (pending_.size() >= kFlushThreshold) flush();
}

std::string withTextLineEnds(std::string_view text) {
  const std::string_view end = textLineEnd();
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out.append(end);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void FdConsole::printText(std::string_view text) { print(withTextLineEnds(text)); }

void FdConsole::flush() {
  if (pending_.empty()) return;
  // pending_ keeps its storage for the next lines: a run flushes at every
  // question.
  const std::size_t end = pending_.rfind('\n');
  if (end == std::string::npos) {
    lastLine_ += pending_;
  } else {
    lastLine_.assign(pending_, end + 1);
  }
  const int error = writeAll(outFd_, pending_);
  pending_.clear();
  if (error != 0) throw RunFailure("cannot write to standard output: " + fileErrorText(error));
}

const char* FdConsole::takeStreamOff(const FileIdentity& file) {
  const char* which = nullptr;
  if (errFd_ >= 0 && streamIsFile(errFd_, file)) {
    errFd_ = -1;
    which = "standard error";
  }
  if (outFd_ >= 0 && streamIsFile(outFd_, file)) {
    outFd_ = -1;
    pending_.clear();
    which = "standard output";
  }
  return which;
}

void FdConsole::showLineAgain() {
  if (outFd_ < 0 || !isTerminal(outFd_) || lastLine_.empty()) return;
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
  line = withTextLineEnds(line);
  writeAll(errFd_ >= 0 ? errFd_ : outFd_, line);
}

}  // namespace gx
