#pragma once

// A directory of files held in memory: the in-process runs and the fuzz
// target work on it without touching the disk.

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/files.h"

namespace gx::testing {

class MemoryDirectory : public Directory {
 public:
  using Bytes = std::vector<std::uint8_t>;

  int checkReadable(const std::string& name) override;
  int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override;
  int createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) override;
  int removeFile(const std::string& name) override { return files_.erase(name) == 1 ? 0 : ENOENT; }
  int identityOf(const std::string& name, FileIdentity* id) override;
  int findFile(const std::string& name, std::vector<std::string>* matches) override;
  // One run at a time in memory: the lock is always to be had.
  int lockDirectoryOf(const std::string& name) override { return files_.contains(name) ? 0 : ENOENT; }

  // The file's bytes; it exists from then on, as a new file when it is put
  // again (as when a copy is renamed over it).
  void put(const std::string& name, Bytes bytes);
  // A new file under the name that the system gives the old one's number
  // (its inode reused): only its birth tells it from the old one.
  void putReusingNumber(const std::string& name, Bytes bytes);
  // The file's bytes, written over it in place: the same file, as a copy
  // over it keeps it. A new file when there is none.
  void rewrite(const std::string& name, Bytes bytes);
  // The file's bytes, or nothing when there is no such file.
  Bytes get(const std::string& name) const;
  bool exists(const std::string& name) const { return files_.contains(name); }
  // Another writer's write into the file in place, as the game makes them:
  // the byte at offset xored with mask.
  void flipInPlace(const std::string& name, std::size_t offset, std::uint8_t mask) { (*files_.at(name))[offset] ^= mask; }
  // Another writer cutting the file short in place.
  void cutInPlace(const std::string& name, std::size_t length) { files_.at(name)->resize(length); }
  // Another writer appending to the file in place.
  void appendInPlace(const std::string& name, const Bytes& bytes) {
    files_.at(name)->insert(files_.at(name)->end(), bytes.begin(), bytes.end());
  }
  void remove(const std::string& name) { files_.erase(name); }
  // A file that can be opened and read but never written, as on a read-only mount.
  void makeReadOnly(const std::string& name) { readOnly_.insert(name); }

 private:
  std::map<std::string, std::shared_ptr<Bytes>> files_;
  std::map<const Bytes*, std::uint64_t> births_;
  std::uint64_t born_ = 0;
  std::set<std::string> readOnly_;
};

// Puts the game's three data files into files.
void putGame(MemoryDirectory& files, const fixture::GameData& game);
// Writes the game's three data files over those in files, in place.
void rewriteGame(MemoryDirectory& files, const fixture::GameData& game);
// The game's three files as they are in files.
fixture::GameData takeGame(const MemoryDirectory& files);

}  // namespace gx::testing
