// The transcript cases of tests/cases/. A folder holds a game described in
// text (game), the keys typed (keys, if any), the program's command line for
// the run (args, if any) and, where the run is to be undone, the undo's
// (undo: --undo FILE, with -n or --force), both read by the program's own
// option parser; and what the run must leave: its standard output followed
// by its exit status (expect.out, the undo's after the run's), its standard
// error (expect.err, if any), every byte it changed in the files
// (expect.files: each changed field by its name, the bytes between the named
// fields by their offsets), and what a check run on the files as it left
// them prints (expect.2). Each folder is a test of its own
// (Cases/Folder.Runs/name_with_underscores); GXSHPFIX_RECORD_CASES=1 writes
// the expectations from the current program instead, for a human to review.
//
// What belongs in a folder: a report or a repair as the operator sees it.
// What belongs in a unit test: a unit's own edge cases, and runs that need
// another writer, a fault, a terminal or a clock of their own.

#include <gtest/gtest.h>

#include "case_folders.h"
#include "program/options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "data/corp_record.h"
#include "data/player_record.h"
#include "data/ship_record.h"
#include "fake_platform.h"
#include "fixture.h"
#include "memory_files.h"
#include "temp_dir.h"

namespace gx::testing {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Bytes in hex; a run of four or more equal bytes as "20*28".
std::string hexRuns(const fixture::Bytes& bytes, std::size_t first, std::size_t end) {
  std::string text;
  char piece[32];
  for (std::size_t k = first; k < end;) {
    std::size_t run = 1;
    while (k + run < end && bytes[k + run] == bytes[k]) ++run;
    if (!text.empty()) text += ' ';
    if (run >= 4) {
      std::snprintf(piece, sizeof piece, "%02x*%zu", bytes[k], run);
      k += run;
    } else {
      std::snprintf(piece, sizeof piece, "%02x", bytes[k]);
      ++k;
    }
    text += piece;
  }
  return text;
}

// A field of a record, by name, and how its value is shown.
struct Field {
  enum class Shown { kText, kUnsigned, kSigned, kBytes };
  const char* name;
  std::size_t at;
  std::size_t width;
  Shown shown;
};

using enum Field::Shown;

// The fields the program reads or writes, in the order they lie; the bytes
// between them are shown as "bytes A-B".
constexpr Field kShipFields[] = {
    {"name", ShipRecord::kName, kNameWidth, kText},
    {"auxBlockA", ShipRecord::kAuxBlockA, 4, kBytes},
    {"builtStamp", ShipRecord::kBuiltStamp, ShipRecord::kBuiltStampWidth, kText},
    {"auxText", ShipRecord::kAuxText, ShipRecord::kAuxTextWidth, kText},
    {"inUse", ShipRecord::kInUse, 1, kUnsigned},
    {"specLongA", ShipRecord::kSpecLongA, 4, kUnsigned},
    {"specLongB", ShipRecord::kSpecLongB, 4, kUnsigned},
    {"specByteA", ShipRecord::kSpecByteA, 1, kUnsigned},
    {"sector", ShipRecord::kSector, 2, kUnsigned},
    {"owner", ShipRecord::kOwner, 2, kSigned},
    {"classCode", ShipRecord::kClassCode, 1, kUnsigned},
    {"makerCode", ShipRecord::kMakerCode, 1, kUnsigned},
    {"specByteB", ShipRecord::kSpecByteB, 1, kUnsigned},
    {"auxBlockC", ShipRecord::kAuxBlockC, 2, kBytes},
    {"auxBlockD", ShipRecord::kAuxBlockD, 12, kBytes},
};
constexpr Field kPlayerFields[] = {
    {"name", PlayerRecord::kName, kNameWidth, kText},
    {"lossMark", PlayerRecord::kLossMark, 2, kUnsigned},
    {"sector", PlayerRecord::kSector, 2, kUnsigned},
    {"inUse", PlayerRecord::kInUse, 1, kUnsigned},
    {"shipNumber", PlayerRecord::kShipNumber, 2, kUnsigned},
};
constexpr Field kCorpFields[] = {{"name", 0, kNameWidth, kText}};

std::string shownValue(const fixture::Bytes& bytes, const Field& field) {
  const std::size_t end = field.at + field.width;
  switch (field.shown) {
    case kText: {
      // The count, the characters it counts, then the bytes after them.
      const std::size_t count = std::min<std::size_t>(bytes[field.at], field.width - 1);
      std::string text = std::to_string(bytes[field.at]) + " \"";
      for (std::size_t k = field.at + 1; k <= field.at + count; ++k) {
        const unsigned char c = bytes[k];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
          text += static_cast<char>(c);
        } else {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
          text += escaped;
        }
      }
      text += '"';
      if (field.at + 1 + count < end) text += " " + hexRuns(bytes, field.at + 1 + count, end);
      return text;
    }
    case kUnsigned:
    case kSigned: {
      std::uint64_t value = 0;
      for (std::size_t k = field.width; k-- > 0;) value = value << 8 | bytes[field.at + k];
      if (field.shown == kSigned) return std::to_string(static_cast<std::int16_t>(value));
      return std::to_string(value);
    }
    case kBytes:
      return hexRuns(bytes, field.at, end);
  }
  return "";
}

// Every field, by name, that differs between the two images of a record, and
// every run of differing bytes between the fields, by offset.
std::string describeRecord(const std::string& prefix, std::span<const Field> fields, std::size_t length,
                           const fixture::Bytes& before, const fixture::Bytes& after) {
  std::string text;
  const auto differs = [&](std::size_t at, std::size_t end) {
    return !std::equal(before.begin() + static_cast<std::ptrdiff_t>(at),
                       before.begin() + static_cast<std::ptrdiff_t>(end),
                       after.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const auto unnamed = [&](std::size_t at, std::size_t end) {
    if (at >= end || !differs(at, end)) return;
    text += prefix + " bytes " + std::to_string(at) + "-" + std::to_string(end - 1) + ": " +
            hexRuns(before, at, end) + " -> " + hexRuns(after, at, end) + "\n";
  };
  std::size_t covered = 0;
  for (const Field& field : fields) {
    unnamed(covered, field.at);
    if (differs(field.at, field.at + field.width)) {
      text += prefix + " " + field.name + ": " + shownValue(before, field) + " -> " + shownValue(after, field) + "\n";
    }
    covered = field.at + field.width;
  }
  unnamed(covered, length);
  return text;
}

// Every record that differs between before and after, field by field.
std::string describeChanges(const std::string& file, const char* entity, std::span<const Field> fields,
                            std::size_t length, const fixture::Bytes& before, const fixture::Bytes& after) {
  if (before == after) return file + " unchanged\n";
  std::string text;
  if (before.size() != after.size()) {
    text += file + ": " + std::to_string(before.size()) + " -> " + std::to_string(after.size()) + " bytes\n";
  }
  const std::size_t records = (std::max(before.size(), after.size()) + length - 1) / length;
  for (std::size_t n = 0; n < records; ++n) {
    text += describeRecord(file + " " + entity + " " + std::to_string(n), fields, length,
                           fixture::recordOf(before, static_cast<int>(n), length),
                           fixture::recordOf(after, static_cast<int>(n), length));
  }
  return text;
}

// "" when the case's run is as expected, else what differs, naming the folder.
std::string checkCase(const fs::path& folder, bool record, std::size_t readAhead = kReadAhead) {
  const std::string name = folder.filename().string();
  fixture::GameData game;
  try {
    game = fixture::parseGame(readText(folder / "game"));
  } catch (const std::exception& e) {
    return "case " + name + ": game: " + e.what();
  }
  // The run's command line and the undo's, as the program parses them; the
  // journal and the data files are the folder's own (-C names only it).
  std::string refused;
  const auto commandLine = [&](const char* file, Options::Action action) {
    std::vector<std::string> words = {"gxshpfix"};
    std::istringstream text(readText(folder / file));
    for (std::string word; text >> word;) words.push_back(word);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const Options options = parseOptions(static_cast<int>(words.size()), argv.data());
    if (options.action == Options::Action::kUsageError) {
      refused = "case " + name + ": " + file + ": " + options.error;
    } else if (options.directory && *options.directory != ".") {
      refused = "case " + name + ": " + file + ": -C names another folder than the case's own";
    } else if (options.action != action) {
      refused = "case " + name + ": " + file + ": not " +
                (action == Options::Action::kRun ? "a repair's" : "an undo's") + " command line";
    }
    return words;
  };
  const std::vector<std::string> run = commandLine("args", Options::Action::kRun);
  const bool undone = fs::exists(folder / "undo");
  const std::vector<std::string> undo = undone ? commandLine("undo", Options::Action::kUndo)
                                               : std::vector<std::string>{};
  if (!refused.empty()) return refused;
  // Each run is the program's own, through main's entry point.
  MemoryDirectory files;
  putGame(files, game);
  RunOptions options;
  options.keys = readText(folder / "keys");
  options.settings.readAhead = readAhead;
  const RunResult result = runProgramInProcess(files, run, options);
  std::string out = result.out + "Exit status is " + std::to_string(result.exitStatus) + "\n";
  std::string err = result.err;
  if (undone) {
    const RunResult back = runProgramInProcess(files, undo, options);
    out += "--- the undo ---\n" + back.out + "Exit status is " + std::to_string(back.exitStatus) + "\n";
    err += back.err;
  }
  // The second run, on the files as the first left them: a check.
  RunOptions check;
  check.settings.readAhead = readAhead;
  const RunResult second = runProgramInProcess(files, {"gxshpfix", "-n"}, check);
  const std::string out2 = second.out + "Exit status is " + std::to_string(second.exitStatus) + "\n";
  const std::string changes =
      describeChanges("GXCORP.DAT", "corporation", kCorpFields, CorpRecord::kLength, game.corpFile,
                      files.get("GXCORP.DAT")) +
      describeChanges("GXSHIP.DAT", "ship", kShipFields, ShipRecord::kLength, game.shipFile, files.get("GXSHIP.DAT")) +
      describeChanges("GXUSER.DAT", "player", kPlayerFields, PlayerRecord::kLength, game.playerFile,
                      files.get("GXUSER.DAT"));
  if (record) {
    writeText(folder / "expect.out", out);
    writeText(folder / "expect.2", out2);
    writeText(folder / "expect.files", changes);
    if (err.empty()) {
      fs::remove(folder / "expect.err");
    } else {
      writeText(folder / "expect.err", err);
    }
    return "";
  }
  std::string differs;
  const auto compare = [&](const char* what, const std::string& expected, const std::string& actual) {
    if (expected == actual) return;
    differs += "case " + name + ": " + what + " differs\n--- expected ---\n" + expected + "\n--- actual ---\n" +
               actual + "\n";
  };
  compare("expect.out", readText(folder / "expect.out"), out);
  compare("expect.err", readText(folder / "expect.err"), err);
  compare("expect.files", readText(folder / "expect.files"), changes);
  compare("expect.2", readText(folder / "expect.2"), out2);
  return differs;
}

// The folders there were when the build was configured; a new one makes the
// build configure again (its glob is CONFIGURE_DEPENDS), so a build alone
// finds it.
std::vector<std::string> caseFolders() {
  std::vector<std::string> folders;
  std::istringstream names(GXSHPFIX_CASE_NAMES);
  for (std::string name; std::getline(names, name);) {
    if (!name.empty() && fs::is_directory(fs::path(GXSHPFIX_CASES) / name)) folders.push_back(name);
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

class Folder : public ::testing::TestWithParam<std::string> {};

TEST_P(Folder, Runs) {
  EXPECT_EQ(checkCase(fs::path(GXSHPFIX_CASES) / GetParam(), std::getenv("GXSHPFIX_RECORD_CASES") != nullptr), "");
  // Whatever the data files read ahead, nothing printed or written changes:
  // a record at a time, blocks that end inside records, the whole file.
  for (const std::size_t readAhead : {std::size_t{0}, std::size_t{200}, std::size_t{1} << 30}) {
    SCOPED_TRACE("blocks of " + std::to_string(readAhead) + " bytes");
    EXPECT_EQ(checkCase(fs::path(GXSHPFIX_CASES) / GetParam(), false, readAhead), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Folder, ::testing::ValuesIn(caseFolders()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(Cases, ThereAreCases) { EXPECT_GE(caseFolders().size(), 8u); }

TEST(Cases, ACommandLineTheProgramRefusesFailsTheFolderWithItsMessage) {
  TempDir dir;
  const fs::path copy = fs::path(dir.path()) / "undelete-changes-only-in-use";
  fs::copy(fs::path(GXSHPFIX_CASES) / "undelete-changes-only-in-use", copy);
  struct Case {
    const char* file;
    const char* line;
    const char* message;
  } cases[] = {
      {"args", "--dry-run", "case undelete-changes-only-in-use: args: unrecognized option '--dry-run'"},
      {"args", "--undo-file", "case undelete-changes-only-in-use: args: option '--undo-file' requires an argument"},
      {"undo", "--force", "case undelete-changes-only-in-use: undo: --force goes with --undo"},
      {"undo", "-n", "case undelete-changes-only-in-use: undo: not an undo's command line"},
      {"args", "-C elsewhere", "case undelete-changes-only-in-use: args: -C names another folder than the case's own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    writeText(copy / c.file, c.line);
    EXPECT_EQ(checkCase(copy, false), c.message);
    fs::remove(copy / c.file);
  }
  EXPECT_EQ(checkCase(copy, false), "");
}

TEST(Cases, AByteBrokenInAnExpectationFailsNamingItsFolder) {
  TempDir dir;
  const fs::path copy = fs::path(dir.path()) / "undelete-changes-only-in-use";
  fs::copy(fs::path(GXSHPFIX_CASES) / "undelete-changes-only-in-use", copy);
  ASSERT_EQ(checkCase(copy, false), "");
  for (const char* file : {"expect.out", "expect.files", "expect.2"}) {
    SCOPED_TRACE(file);
    const std::string good = readText(copy / file);
    std::string broken = good;
    broken[broken.size() / 2] ^= 0x01;
    writeText(copy / file, broken);
    const std::string message = checkCase(copy, false);
    EXPECT_TRUE(message.starts_with("case undelete-changes-only-in-use: " + std::string(file) + " differs")) << message;
    writeText(copy / file, good);
  }
}

}  // namespace
}  // namespace gx::testing
