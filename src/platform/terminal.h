#pragma once

namespace gx {

// While it lives, a terminal on fd is in single-key mode: no line editing and
// no echo, signals kept, keys typed ahead kept. The settings it found are put
// back when it ends, and also when SIGINT, SIGTERM, SIGHUP or SIGQUIT end the program
// (the signal then takes its default course); while Ctrl-Z has the program
// stopped, the terminal is as it was found, pastes unmarked. On anything but a terminal it
// does nothing. Only one may live at a time.
class TerminalSession {
 public:
  explicit TerminalSession(int fd);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool isTerminal() const { return isTerminal_; }
  // Whether the run came back from Ctrl-Z (fg) since last asked.
  static bool takeResumed();
  // Before each wait for a key: single-key mode back, where the run was
  // resumed in the background and so could not have it then.
  static void beforeKey();
  // While on, the terminal marks what is pasted (bracketed paste), shown to
  // it through standard output, or standard error where only that is a
  // terminal. Whatever ends the session, or stops the run, turns it off, and
  // fg turns it on again.
  static void markPastes(bool on);
  // Asks the terminal where its cursor is (ESC [ 6 n), through the same
  // terminal the marks go to; the reply comes with the keys, once the
  // terminal has shown all that was written before it. False, and nothing
  // asked, where the terminal knows no such query (TERM unset or dumb).
  static bool askCursorPosition();
  // Reads the keys, forgotten, until the reply to the query is whole: for at
  // most kReplyWaitMs (kNone), until the run comes back from a stop
  // (kResumed) or the keyboard cannot be read (kGone; the next read says
  // why). While a reply is owed, the way out of the session reads it the
  // same way, so that the shell is not handed it.
  enum class Reply : unsigned char { kReplied, kNone, kResumed, kGone };
  static Reply awaitReply();
  // No reply will be waited for any more: the terminal does not answer.
  static void noReplyComing();
  static constexpr int kReplyWaitMs = 1000;
  // The terminal the keys come from, for writing to it (its own descriptor,
  // or one opened by its name), whatever standard output and standard error
  // are; -1 when there is none.
  static int screenFd();

 private:
  bool isTerminal_ = false;
};

}  // namespace gx
