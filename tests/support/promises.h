#pragma once

// The promises a run keeps whatever the files hold and whatever keys are
// pressed, checked from the files before and after and from every write the
// run made at the file layer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"
#include "memory_files.h"
#include "platform/files.h"

namespace gx::testing {

// One write as it reached a file, with what the file held there before.
struct WriteRecord {
  std::string file;
  std::uint64_t offset = 0;
  fixture::Bytes before;  // NUL-completed past the end of the file
  fixture::Bytes after;
};

// Passes everything on, and keeps every write.
class RecordingDirectory : public DirectoryWrapper {
 public:
  explicit RecordingDirectory(Directory& target) : DirectoryWrapper(target) {}
  int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override;
  int createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) override;
  std::vector<WriteRecord> writes;
};

// An empty text when the writes and the files keep every promise, else what
// was broken.
std::string brokenPromise(const fixture::GameData& before, const fixture::GameData& after, const std::vector<WriteRecord>& writes,
                          int exitStatus, const std::string& out);

// The input of the fuzz target: three little-endian 16-bit lengths, the
// corporation, ship and player files of those lengths (cut short where the
// input ends), then the keys.
struct FuzzCase {
  fixture::GameData files;
  std::string keys;
};
FuzzCase decodeFuzzCase(const std::uint8_t* data, std::size_t size);
fixture::Bytes encodeFuzzCase(const FuzzCase& c);

// Runs the repair on the case in memory, checks every promise, then runs it again
// with every Y key turned into N and checks that nothing was written. An empty
// text when all held; else what broke, with the transcript.
std::string checkFuzzCase(const FuzzCase& c);

}  // namespace gx::testing
