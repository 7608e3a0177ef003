#pragma once

#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace gx::testing {

// Where the program's standard output goes, and whether it starts as a job
// in the background (with &).
struct PtyStart {
  enum class Output { kTerminal, kFile, kPipe, kClosed } output = Output::kTerminal;
  std::string outputFile;  // for kFile
  bool background = false;
  std::vector<std::string> command;  // what runs instead of the built program, with its arguments
  std::string errorFile;             // standard error into this file instead of the terminal
  // Whether the program tells the terminal when a question waits, by turning
  // bracketed paste on, once the keys typed before it have been forgotten.
  bool questionsMarked = true;
  // Standard input the terminal opened for reading alone (< /dev/tty).
  bool keysReadOnly = false;

  static PtyStart intoPipe() { return withOutput(Output::kPipe); }
  static PtyStart intoFile(const std::string& path) {
    PtyStart start = withOutput(Output::kFile);
    start.outputFile = path;
    return start;
  }
  static PtyStart closedOutput() { return withOutput(Output::kClosed); }
  static PtyStart inBackground() {
    PtyStart start;
    start.background = true;
    return start;
  }

 private:
  static PtyStart withOutput(Output output) {
    PtyStart start;
    start.output = output;
    return start;
  }
};

// The built program on a pseudo-terminal of its own, as an operator's
// terminal would run it.
class PtySession {
 public:
  // Starts the program in dir with the arguments and extra environment
  // settings ("NAME=value").
  using Start = PtyStart;
  PtySession(const std::string& dir, const std::vector<std::string>& args = {},
             const std::vector<std::string>& environment = {}, const Start& start = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads what the terminal shows until text appears after what was already
  // waited for; false after 10 s or when the program has gone.
  bool waitFor(const std::string& text);
  // Waits for a question's text, on the screen or, with Output::kPipe, in
  // the pipe, and then until the question waits for its keys: the program
  // has forgotten the keys typed before, and turned bracketed paste on.
  bool waitForQuestion(const std::string& text);
  // Types keys as the operator would: the first keys after a question that
  // waitForQuestion saw come once its quiet moment has passed, as a person
  // who read it; typeNow types at once, within that moment.
  void type(const std::string& keys);
  void typeNow(const std::string& keys);
  // Longer than the program's quiet moment after a question.
  static constexpr int kReadingMs = 300;
  // Whether the program has turned bracketed paste on, and not off since.
  bool questionWaits() const;
  static constexpr const char* kPastesMarked = "\x1b[?2004h";
  static constexpr const char* kPastesUnmarked = "\x1b[?2004l";
  // Reads what the terminal shows until nothing more comes for 100 ms.
  void readWhatIsLeft();
  // Sends the program a signal.
  void signal(int number);
  // Waits for the program to end; the wait status.
  int wait();
  // After a hang-up, which ends the small shell first, as it ends an
  // operator's: waits until the program, orphaned, has ended too; false
  // after ms milliseconds.
  bool waitJobGone(int ms);
  // Waits until the program has stopped (Ctrl-Z); false when it ended instead.
  bool waitStopped();
  // Everything read so far, in the order it came.
  const std::string& screen() const { return screen_; }
  // With Output::kPipe: everything that came through the pipe so far.
  const std::string& piped() const { return piped_; }
  // Reads the pipe until text appears after what was already waited for;
  // false after 10 s or when the pipe has closed.
  bool waitForPiped(const std::string& text);
  // The pipe's reader goes away.
  // The terminal hangs up: its other side closes, as a closed window or a
  // dropped line does.
  void hangUp() {
    ::close(master_);
    master_ = -1;
  }
  void closePipe() {
    ::close(pipe_);
    pipe_ = -1;
  }
  // The terminal's settings before the program started, and now.
  const struct termios& before() const { return before_; }
  struct termios now() const;

 private:
  bool readScreenUntil(const std::function<bool()>& done);
  bool questionsMarked_ = true;
  std::size_t marksSeen_ = 0;
  // When waitForQuestion last saw a question that no key has answered yet.
  std::chrono::steady_clock::time_point questionSeen_{};
  bool questionUnanswered_ = false;
  bool outputPiped_ = false;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;  // the small shell that runs the program as its job
  pid_t job_ = -1;    // the program
  int report_ = -1;   // the shell's reports: the job's pid, then an S for each stop
  bool reaped_ = false;
  struct termios before_ {};
  std::string screen_;
  int pipe_ = -1;
  std::string piped_;
  std::size_t pipedSeen_ = 0;
  std::size_t seen_ = 0;
};

}  // namespace gx::testing
