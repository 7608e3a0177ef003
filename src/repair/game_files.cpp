/*
 * Guards the data files ahead of a run's writes: finds their names, locks their directories, and
 * refuses a console that is one of them. A certain conflict throws RunFailure, while a lock that
 * cannot be had or an extra hard link is only told on the console. The functions share no state of
 * their own, so the caller carries the names from one to the next.
 */
#include "repair/game_files.h"

#include "data/data_file.h"
#include "platform/process.h"
#include "text/run_failure.h"

namespace gx {

void lockDataDirectory(Directory& files, Console& console, std::span<const std::string> names) {
  for (const std::string& name : names) {
    const int error = files.lockDirectoryOf(name);
    // Tested before the other errors, which only warn: a held lock must end the run.
    if (error == kLockHeld) {
      throw RunFailure(std::string("another repair is at work on these files (it holds the data ") + folderWord() +
                       "'s lock); nothing was done");
    }
    if (error != 0) {
      console.error(std::string("cannot lock the ") + folderWord() + " of " + name + " (" + fileErrorText(error) +
                    "), so another repair could run at the same time; going on");
    }
    std::uint64_t links = 1;
    if (files.linkCount(name, &links) == 0 && links > 1) {
      console.error(name + " has " + std::to_string(links) +
                    " names (hard links): a repair through another of them would not be kept apart from this one");
    }
  }
}

std::vector<std::string> dataFileNamesIn(Directory& files) {
  std::vector<std::string> names;
  for (const char* data : {kCorpFileName, kShipFileName, kUserFileName}) {
    std::vector<std::string> found;
    // A file that is missing or matched by several names is left out, so a position in the result
    // does not tell which file it is.
    if (files.findFile(data, &found) == 0 && found.size() == 1) names.push_back(found[0]);
  }
  return names;
}

void refuseConsoleOnDataFiles(Console& console, std::span<const std::string> names,
                              std::span<const FileIdentity> ids) {
  for (std::size_t k = 0; k < names.size() && k < ids.size(); ++k) {
    // The stream is off the file before the throw, so the failure's own text cannot land in the
    // records.
    if (const char* stream = console.takeStreamOff(ids[k])) {
      throw RunFailure(std::string(stream) + " is the data file " + names[k] +
                       ", and the console's text would land in its records; nothing was done");
    }
  }
}

}  // namespace gx
