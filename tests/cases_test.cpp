// The transcript cases of tests/cases/: each folder holds a game described in
// text (game), the keys typed (keys, if any), and what the run must leave:
// its standard output followed by its exit status (expect.out), its standard
// error (expect.err, if any) and every byte it changed in the files
// (expect.files). Then a second run checks the repaired files as -n would
// (expect.2, its standard output and exit status): what stays is what stays
// by design, as an undeleted ship still in sector 0. Each folder is a test of
// its own, named after it (Cases/Folder.Runs/name_with_underscores).
// GXSHPFIX_RECORD_CASES=1 writes the expectations from the current program
// instead, for a human to review before they are committed.
//
// Report and repair behaviour goes into a case folder; a unit's own edge
// cases go into its <unit>_test.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string hex(const fixture::Bytes& bytes, std::size_t first, std::size_t last) {
  std::string text;
  char piece[4];
  for (std::size_t k = first; k <= last; ++k) {
    std::snprintf(piece, sizeof piece, k == first ? "%02x" : " %02x", bytes[k]);
    text += piece;
  }
  return text;
}

// Every byte that differs between before and after, record by record, in
// runs (equal bytes of fewer than eight between two changes join them).
std::string describeChanges(const std::string& file, const char* entity, std::size_t length,
                            const fixture::Bytes& before, const fixture::Bytes& after) {
  if (before == after) return file + " unchanged\n";
  std::string text;
  if (before.size() != after.size()) {
    text += file + ": " + std::to_string(before.size()) + " -> " + std::to_string(after.size()) + " bytes\n";
  }
  const std::size_t records = (std::max(before.size(), after.size()) + length - 1) / length;
  for (std::size_t n = 0; n < records; ++n) {
    const fixture::Bytes a = fixture::recordOf(before, static_cast<int>(n), length);
    const fixture::Bytes b = fixture::recordOf(after, static_cast<int>(n), length);
    std::size_t k = 0;
    while (k < length) {
      if (a[k] == b[k]) {
        ++k;
        continue;
      }
      std::size_t last = k;
      for (std::size_t j = k + 1; j < length && j <= last + 8; ++j) {
        if (a[j] != b[j]) last = j;
      }
      text += file + " " + entity + " " + std::to_string(n) + " bytes " + std::to_string(k) + "-" +
              std::to_string(last) + ": " + hex(a, k, last) + " -> " + hex(b, k, last) + "\n";
      k = last + 1;
    }
  }
  return text;
}

// "" when the case's run is as expected, else what differs, naming the folder.
std::string checkCase(const fs::path& folder, bool record) {
  const std::string name = folder.filename().string();
  fixture::GameData game;
  try {
    game = fixture::parseGame(readText(folder / "game"));
  } catch (const std::exception& e) {
    return "case " + name + ": game: " + e.what();
  }
  MemoryFileSystem files;
  putGame(files, game);
  RunOptions options;
  options.keys = readText(folder / "keys");
  const RunResult result = runInProcess(files, options);

  const std::string out = result.out + "Exit status is " + std::to_string(result.exitStatus) + "\n";
  // The second run, on the files as the first left them: a check.
  RunOptions check;
  check.settings.checkOnly = true;
  const RunResult second = runInProcess(files, check);
  const std::string out2 = second.out + "Exit status is " + std::to_string(second.exitStatus) + "\n";
  const std::string changes =
      describeChanges("GXCORP.DAT", "corporation", CorpRecord::kLength, game.corpFile, files.get("GXCORP.DAT")) +
      describeChanges("GXSHIP.DAT", "ship", ShipRecord::kLength, game.shipFile, files.get("GXSHIP.DAT")) +
      describeChanges("GXUSER.DAT", "player", PlayerRecord::kLength, game.playerFile, files.get("GXUSER.DAT"));
  if (record) {
    writeText(folder / "expect.out", out);
    writeText(folder / "expect.2", out2);
    writeText(folder / "expect.files", changes);
    if (result.err.empty()) {
      fs::remove(folder / "expect.err");
    } else {
      writeText(folder / "expect.err", result.err);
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
  compare("expect.err", readText(folder / "expect.err"), result.err);
  compare("expect.files", readText(folder / "expect.files"), changes);
  compare("expect.2", readText(folder / "expect.2"), out2);
  return differs;
}

std::vector<std::string> caseFolders() {
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(GXSHPFIX_CASES)) {
    if (entry.is_directory()) folders.push_back(entry.path().filename().string());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

class Folder : public ::testing::TestWithParam<std::string> {};

TEST_P(Folder, Runs) {
  EXPECT_EQ(checkCase(fs::path(GXSHPFIX_CASES) / GetParam(), std::getenv("GXSHPFIX_RECORD_CASES") != nullptr), "");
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
