#pragma once

// The record reads and writes of a run, as the floor program replays them.
//
// A script is a sequence of operations, integers little-endian:
//   1 byte   0 read, 1 write (a write is followed by its sync)
//   1 byte   the file: 0 GXCORP.DAT, 1 GXSHIP.DAT, 2 GXUSER.DAT
//   8 bytes  the byte offset
//   4 bytes  the length
//   for a write, that many bytes to write

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace gx::bench {

// Passes everything on and writes every record read and write into a script.
class TracingDirectory : public DirectoryWrapper {
 public:
  using DirectoryWrapper::DirectoryWrapper;
  int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override;
  std::vector<std::uint8_t> script;
  std::size_t reads = 0;
  std::size_t writes = 0;
  // The bytes read, per file code.
  std::uint64_t bytesRead[3] = {};
};

}  // namespace gx::bench
