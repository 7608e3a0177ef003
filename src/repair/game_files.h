#pragma once

// What a repair and an undo both do with the game's data files before they
// write: keep other repairs away, and refuse a console that writes into them.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"

namespace gx {

// The names under which the directory holds GXCORP.DAT, GXSHIP.DAT and
// GXUSER.DAT, in that order.
using DataFileNames = std::array<std::string, 3>;

// Keeps two repairs of one game apart, whatever path leads to its files: locks
// the directory where each of the data files of these names really lies.
// Throws RunFailure when another holds a lock; says so on the console and
// goes on when a lock cannot be had at all, or when a file has other names
// (hard links), through which another repair would not be kept apart.
void lockDataDirectory(Directory& files, Console& console, std::span<const std::string> names);

// The names under which the directory holds the data files, of those it
// holds under one name.
std::vector<std::string> dataFileNamesIn(Directory& files);

// Standard output or error appended to a data file (gxshpfix >> GXUSER.DAT)
// would put the console's text into its records: throws RunFailure when
// either is one of the files of these names and identities (as
// refuseOneFileUnderTwoNames gives them), after taking that stream off.
void refuseConsoleOnDataFiles(Console& console, std::span<const std::string> names,
                              std::span<const FileIdentity> ids);

}  // namespace gx
