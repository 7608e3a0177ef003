#include "platform/key_source.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/windows/wide.h"
#include "text/console_keys.h"

namespace gx {

namespace {

// The keys of a console, as bytes made of its key events; from a pipe or a
// file, the bytes as read.
class ConsoleByteSource : public ByteSource {
 public:
  ConsoleByteSource(int fd, bool isTerminal) : fd_(fd), isTerminal_(isTerminal) {}
  int next(int waitMs) override;
  std::string failure() const override { return failure_; }
  bool startQuestion() override;
  void endQuestion() override;

 private:
  // Reads the key events that have arrived, all of them; false when the
  // console cannot be read (failure_ says why).
  bool readEvents(std::vector<ConsoleKeyEvent>& events);
  // Bytes of the console's key events not yet handed out.
  std::string pending_;
  // Which keys are down, so that only a press counts, on its release.
  ConsoleKeyPresses presses_;
  // Keeps what failed, and returns kFailed.
  int failed(std::string what);

  int fd_;
  bool isTerminal_;
  std::string failure_;  // after kFailed
};


using windows::handleOf;

void ConsoleByteSource::endQuestion() {}

bool ConsoleByteSource::startQuestion() {
  // A console writes what it is given before the write returns. The events
  // that came before are read and forgotten (not flushed, so that a key
  // going up is seen and a key still down is known as pressed before).
  if (!isTerminal_) return false;
  std::vector<ConsoleKeyEvent> events;
  while (::WaitForSingleObject(handleOf(fd_), 0) == WAIT_OBJECT_0 && readEvents(events)) {
    static_cast<void>(presses_.bytesOf(events));
    events.clear();
  }
  presses_.forget();
  pending_.clear();
  return true;
}

bool ConsoleByteSource::readEvents(std::vector<ConsoleKeyEvent>& events) {
  HANDLE h = handleOf(fd_);
  do {
    INPUT_RECORD records[128]{};
    DWORD n = 0;
    if (!::ReadConsoleInputW(h, records, 128, &n)) {
      failure_ = "cannot read the keyboard: " + fileErrorText(windows::fromWindows(::GetLastError()));
      return false;
    }
    for (DWORD k = 0; k < n; ++k) {
      if (records[k].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = records[k].Event.KeyEvent;
      ConsoleKeyEvent event;
      event.keyDown = key.bKeyDown != 0;
      event.virtualKey = key.wVirtualKeyCode;
      event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
      event.controlKeys = key.dwControlKeyState;
      event.repeat = key.wRepeatCount;
      events.push_back(event);
    }
  } while (::WaitForSingleObject(h, 0) == WAIT_OBJECT_0);
  return true;
}

int ConsoleByteSource::failed(std::string what) {
  failure_ = std::move(what);
  return KeyEvent::kFailed;
}

int ConsoleByteSource::next(int waitMs) {
  HANDLE h = handleOf(fd_);
  if (!isTerminal_) {
    // A pipe or a file: one byte at a time, waiting as long as it takes.
    unsigned char byte = 0;
    DWORD n = 0;
    if (!::ReadFile(h, &byte, 1, &n, nullptr)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return KeyEvent::kEnd;
      return failed("cannot read standard input: " + fileErrorText(windows::fromWindows(code)));
    }
    return n == 1 ? byte : KeyEvent::kEnd;
  }
  // A console: its key events, turned into the bytes a terminal would send.
  while (pending_.empty()) {
    const DWORD waited = ::WaitForSingleObject(h, waitMs < 0 ? INFINITE : static_cast<DWORD>(waitMs));
    if (waited == WAIT_TIMEOUT) return KeyEvent::kPause;
    if (waited != WAIT_OBJECT_0) {
      return failed("cannot read the keyboard: " + fileErrorText(windows::fromWindows(::GetLastError())));
    }
    // Every event that has arrived, in one go: a paste arrives whole.
    std::vector<ConsoleKeyEvent> events;
    if (!readEvents(events)) return KeyEvent::kFailed;
    pending_ += presses_.bytesOf(events);
  }
  const int byte = static_cast<unsigned char>(pending_.front());
  pending_.erase(0, 1);
  return byte;
}

}  // namespace

std::unique_ptr<ByteSource> openKeySource(int fd, bool isTerminal) {
  return std::make_unique<ConsoleByteSource>(fd, isTerminal);
}

}  // namespace gx
