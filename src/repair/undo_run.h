#pragma once

#include <string>

#include "platform/console.h"
#include "platform/files.h"

namespace gx {

struct UndoSettings {
  bool dryRun = false;  // show what would be put back, change nothing
  bool force = false;   // put back even records that changed since the run
};

// Puts back what an undo journal recorded, newest entry first, writing only
// the bytes that still hold what the undo found there, then cuts the ship
// file back through the run's own appended records alone. Every recorded
// record must hold what the run wrote or what it found there, else nothing is
// changed (unless forced). Returns the exit status: 0 done, 1 a data file it
// needs is missing, 2 refused or failed, 64 when the journal is a data file.
int runUndo(Directory& dataFiles, Directory& journalFiles, const std::string& journalName, Console& console,
            UndoSettings settings);

}  // namespace gx
