#include "platform/console.h"

#include <cstring>

#include "platform/process.h"
#include "platform/terminal.h"

namespace gx {

namespace {
// Output is sent in pieces of at most this size even between prompts, so
// that a long report neither waits nor grows without bound.
constexpr std::size_t kPendingBlock = 64 * 1024;
}  // namespace

FdConsole::FdConsole(int outFd, int errFd, NameView view)
    : outFd_(outFd),
      errFd_(errFd),
      outIsTerminal_(outFd >= 0 && isTerminal(outFd)),
      names_(view),
      pending_(new char[kPendingBlock]) {}

bool FdConsole::makeRoom(std::size_t n) {
  if (n <= kPendingBlock - pendingSize_) return true;
  // A failure is kept, and returned by the next flush.
  static_cast<void>(flush());
  return n <= kPendingBlock;
}

void FdConsole::print(std::string_view text) {
  // The common case, a piece that fits, is kept short: a report is printed
  // in hundreds of thousands of pieces.
  if (text.size() <= kPendingBlock - pendingSize_) {
    if (text.empty()) return;  // its data may be null, which memcpy may not be given
    std::memcpy(pending_.get() + pendingSize_, text.data(), text.size());
    pendingSize_ += text.size();
    return;
  }
  printPastTheBlock(text);
}

void FdConsole::printPastTheBlock(std::string_view text) {
  if (makeRoom(text.size())) {
    print(text);
    return;
  }
  // Larger than the block: sent at once, after what was pending.
  if (error_ != 0) return;
  error_ = writeAll(outFd_, text);
  keepLastLine(text);
}

void FdConsole::keepLastLine(std::string_view sent) {
  const std::size_t end = sent.rfind('\n');
  if (end == std::string_view::npos) {
    lastLine_ += sent;
  } else {
    lastLine_.assign(sent.substr(end + 1));
  }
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

int FdConsole::flush() {
  if (pendingSize_ == 0 || error_ != 0) {
    pendingSize_ = 0;
    return error_;
  }
  const std::string_view out = pending();
  keepLastLine(out);
  error_ = writeAll(outFd_, out);
  pendingSize_ = 0;
  return error_;
}

const char* FdConsole::takeStreamOff(const FileIdentity& file) {
  if (!streamFiles_) {
    StreamFiles files;
    files.outIsFile = outFd_ >= 0 && streamIdentity(outFd_, &files.out);
    files.errIsFile = errFd_ >= 0 && streamIdentity(errFd_, &files.err);
    streamFiles_ = files;
  }
  const char* which = nullptr;
  if (errFd_ >= 0 && streamFiles_->errIsFile && streamFiles_->err == file) {
    errFd_ = -1;
    which = "standard error";
  }
  if (outFd_ >= 0 && streamFiles_->outIsFile && streamFiles_->out == file) {
    outFd_ = -1;
    pendingSize_ = 0;
    which = "standard output";
  }
  return which;
}

void FdConsole::showLineAgain() {
  if (lastLine_.empty()) return;
  const int fd = outFd_ >= 0 && outIsTerminal_ ? outFd_ : TerminalSession::screenFd();
  if (fd >= 0) writeAll(fd, "\r\n" + lastLine_);
}

void FdConsole::bell() { writeAll(errFd_, "\a"); }

void FdConsole::error(std::string_view message) {
  if (pendingSize_ > 0) {
    const std::string_view out = pending();
    pendingSize_ = 0;
    writeAll(outFd_, out);
  }
  std::string line = "gxshpfix: ";
  line.append(message);
  line.push_back('\n');
  line = withTextLineEnds(line);
  writeAll(errFd_ >= 0 ? errFd_ : outFd_, line);
}

}  // namespace gx
