/*
 * Lets a test state a run's whole output while spelling out only the report, the part that differs
 * between runs. A test fills game and calls run(), which puts it into the in-memory files and
 * starts the repair on them; the test then compares the output with transcript() and the records
 * with what it expects.
 */
#pragma once

// The fixed texts of a run and a test fixture that runs the repair in-process
// on files made by the fixture builder.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "data/player_record.h"
#include "data/ship_record.h"
#include "fake_platform.h"
#include "fixture.h"
#include "memory_files.h"
#include "temp_dir.h"

namespace gx::testing {

inline const std::string kBanner =
    "GXSHPFIX - Fix ships affected by the GX4004 ship records bug\r\n"
    "A repair utility for the operators of GX4004 games\r\n"
    "\r\n"
    "Please distribute this file as widely as possible\r\n"
    "\r\n";

inline const std::string kPhases =
    "Scanning ship data file ... done.\r\n"
    "Scanning user data file ... done.\r\n"
    "\r\n"
    "Searching for problems ...\r\n";

inline const std::string kNoProblems = "No problems found\r\n";
inline const std::string kEnded = "\r\nGXSHPFIX Ended\r\n";

inline const std::string kMenu =
    " 1 - Give player a standard Merchant Cruiser\r\n"
    " 2 - Give player a standard *** Escape Pod ***\r\n"
    " 3 - Give player a standard Scout Maurader\r\n"
    "Select: ";

inline const std::string kEditHint = "You can use GXEDIT to edit this ship or restore it to its original specs.\r\n";

// The lines, each ended by CR LF.
inline std::string lines(std::initializer_list<std::string> each) {
  std::string text;
  for (const std::string& line : each) text += line + "\r\n";
  return text;
}

// The whole transcript of a run whose search printed report.
inline std::string transcript(const std::string& report) { return kBanner + kPhases + report + kEnded; }

class RunTest : public ::testing::Test {
 protected:
  // Puts game into the files anew at each call, so a second run starts from game and not from what
  // the first one left.
  RunResult run(const std::string& keys = "") {
    putGame(files, game);
    before = game;
    RunOptions options;
    options.keys = keys;
    options.clock = clock;
    options.random = random;
    return runInProcess(files, options);
  }

  fixture::Bytes shipFile() const { return files.get("GXSHIP.DAT"); }
  fixture::Bytes playerFile() const { return files.get("GXUSER.DAT"); }
  fixture::Bytes corpFile() const { return files.get("GXCORP.DAT"); }
  fixture::Bytes ship(int n) const { return fixture::recordOf(shipFile(), n, ShipRecord::kLength); }
  fixture::Bytes player(int n) const { return fixture::recordOf(playerFile(), n, PlayerRecord::kLength); }

  // Needs an earlier run(), which fills before; until then before is an empty default, not the
  // files.
  void expectFilesUnchanged() const {
    EXPECT_EQ(corpFile(), before.corpFile);
    EXPECT_EQ(shipFile(), before.shipFile);
    EXPECT_EQ(playerFile(), before.playerFile);
  }

  MemoryDirectory files;
  fixture::GameData game;
  // A copy of its own, so a test may change game after the run without moving what the files are
  // compared with.
  fixture::GameData before;  // the files as the run found them
  ClockReading clock = sampleTime();
  // Fixed, like the clock, so that a run gives the same result each time.
  std::vector<double> random = {0.5};
};

}  // namespace gx::testing
