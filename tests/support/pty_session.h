#pragma once

#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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
  // Whether the terminal answers a cursor position query (ESC [ 6 n), as
  // every common terminal does, the moment it shows the query.
  bool answersQueries = true;
  // The link between the program and the operator's terminal holds every
  // byte this long, each way: what the program writes reaches the screen
  // (and the query the terminal), and what is typed or replied reaches the
  // program, that much later.
  int linkDelayMs = 0;

  static PtyStart intoPipe() { return withOutput(Output::kPipe); }
  static PtyStart intoFile(const std::string& path) {
    PtyStart start = withOutput(Output::kFile);
    start.outputFile = path;
    return start;
  }
  static PtyStart closedOutput() { return withOutput(Output::kClosed); }
  static PtyStart overALink(int delayMs) {
    PtyStart start;
    start.linkDelayMs = delayMs;
    return start;
  }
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
// terminal would run it: a thread is the terminal, which shows what the
// program writes as it comes and answers its cursor queries.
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

  // Waits until the terminal shows text after what was already waited for;
  // false after 10 s or when the program has gone.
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
  static constexpr const char* kCursorQuery = "\x1b[6n";
  // Waits until nothing more comes to the screen for 100 ms.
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
  // Everything shown so far, in the order it came.
  std::string screen() const;
  // With Output::kPipe: everything that came through the pipe so far.
  const std::string& piped() const { return piped_; }
  // Reads the pipe until text appears after what was already waited for;
  // false after 10 s or when the pipe has closed.
  bool waitForPiped(const std::string& text);
  // The pipe's reader goes away.
  // The terminal hangs up: its other side closes, as a closed window or a
  // dropped line does.
  void hangUp();
  void closePipe() {
    ::close(pipe_);
    pipe_ = -1;
  }
  // The bytes typed or replied that no program has read from the terminal.
  int unreadInput() const;
  // The terminal's settings before the program started, and now.
  const struct termios& before() const { return before_; }
  struct termios now() const;

 private:
  // Waits, for at most 10 s, until done (called with the screen locked).
  bool readScreenUntil(const std::function<bool()>& done);
  // The terminal: reads what the program writes, shows it after the link's
  // delay, answers queries and sends what was typed after the link's delay.
  void runTerminal();
  void stopTerminal();
  using Clock = std::chrono::steady_clock;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread terminal_;
  bool stopping_ = false;
  bool gone_ = false;  // the terminal's other side was closed
  bool answersQueries_ = true;
  std::chrono::milliseconds linkDelay_{0};
  std::deque<std::pair<Clock::time_point, std::string>> arriving_;  // written, on its way to the screen
  std::deque<std::pair<Clock::time_point, std::string>> sending_;   // typed or replied, on its way to the program
  std::size_t queriesSeen_ = 0;  // where on the screen the next query is looked for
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
