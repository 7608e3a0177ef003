#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace gx {

// Passes every file operation on to another file system and counts them all,
// in the order they come: checks, opens, lengths, reads, writes, syncs and
// cuts. The chosen one fails with the chosen error instead of reaching the
// file, so that a test can break a run at every step in turn.
class FaultyDirectory : public DirectoryWrapper {
 public:
  // failAt: the number of the operation to fail, from 1; 0 fails none.
  FaultyDirectory(Directory& inner, long failAt, int error);
  ~FaultyDirectory() override;

  int checkReadable(const std::string& name) override;
  int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override;
  int createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) override;

  struct Operation {
    std::string kind;  // "check", "open", "create", "size", "read", "write", "sync", "truncate"
    std::string file;
    std::uint64_t offset = 0;  // for reads and writes
    bool failed = false;
    std::size_t length = 0;  // of a read, the bytes it got
  };
  // Every operation so far, the failed one included.
  const std::vector<Operation>& operations() const;
  // Called right before each operation, with it: another writer's moment.
  // An error it returns fails the operation with that error.
  void beforeEach(std::function<int(const Operation&)> hook);

  class Counter;

 private:
  std::shared_ptr<Counter> counter_;
};

}  // namespace gx
