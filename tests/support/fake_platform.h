#pragma once

// In-process stand-ins for the platform: a console that keeps what was
// printed, keys from a script, a fixed clock and chosen random numbers.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "repair/repair_run.h"
#include "repair/undo_run.h"

namespace gx::testing {

class CaptureConsole : public Console {
 public:
  void print(std::string_view text) override { pending += text; }
  int flush() override {
    out += pending;
    pending.clear();
    return 0;
  }
  void bell() override { err += '\a'; }
  void error(std::string_view message) override {
    static_cast<void>(flush());
    err += "gxshpfix: ";
    err += message;
    err += '\n';
  }

  std::string out;      // what reached standard output
  std::string pending;  // printed, not yet flushed
  std::string err;
};

// Hands out the bytes of a script, then the end of input. The hook runs before
// each byte is handed out.
class ScriptedBytes : public ByteSource {
 public:
  explicit ScriptedBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  int next(int waitMs) override {
    if (hook) hook();
    if (pos_ >= bytes_.size()) return KeyEvent::kEnd;
    // Typed at a terminal, each byte is a keystroke that stands alone: none
    // comes within the moment that makes keys a run, but each comes in time
    // to belong to a sequence.
    if (waitMs == KeyReader::kAloneMs) return KeyEvent::kPause;
    return static_cast<unsigned char>(bytes_[pos_++]);
  }
  std::size_t used() const { return pos_; }
  std::function<void()> hook;

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

// A clock that always reads the same moment.
class FixedClock : public Clock {
 public:
  explicit FixedClock(ClockReading reading) : reading_(reading) {}
  ClockReading now() override { return reading_; }

 private:
  ClockReading reading_;
};

// Gives the numbers it was handed, over and over; seeding changes nothing.
class ListedRandom : public Random {
 public:
  explicit ListedRandom(std::vector<double> values) : values_(std::move(values)) {}
  void seed(std::uint32_t) override {}
  double uniform() override { return values_[next_++ % values_.size()]; }

 private:
  std::vector<double> values_;
  std::size_t next_ = 0;
};

// 19:05:09 on 5 January 1995.
ClockReading sampleTime();

struct RunResult {
  std::string out;
  std::string err;
  int exitStatus = -1;
  int bells = 0;
  std::size_t keysUsed = 0;
  int readsWithUnflushedOutput = 0;
};

struct RunOptions {
  std::string keys;
  ClockReading clock = sampleTime();
  std::vector<double> random = {0.5};
  RunSettings settings;
  // Runs before the key of each position (0 first) is handed out, as another
  // writer would while a question waits.
  std::function<void(std::size_t)> beforeKey;
};

// Runs the whole repair in-process on the data files of files.
RunResult runInProcess(Directory& files, const RunOptions& options);
// Runs the undo in-process of the journal of this name in journalFiles, on
// the data files of files.
RunResult undoInProcess(Directory& files, Directory& journalFiles, const std::string& journalName,
                        UndoSettings settings = {});
// The same on the data files in the directory dir.
RunResult runInProcess(const std::string& dir, const RunOptions& options);
// The whole program in-process, through the entry point main uses, with the
// command line words (the program's name first): every directory it opens
// is files, the keys, clock and random numbers are options', and so is the
// read-ahead size (settings.readAhead); standard input, output and error are
// no terminal, the locale UTF-8.
RunResult runProgramInProcess(Directory& files, const std::vector<std::string>& words, const RunOptions& options);

}  // namespace gx::testing
