/*
 * Holds each file as a byte vector shared between the directory's map and the handles opened on
 * it. A change in place is therefore seen through handles already open, while put swaps in a fresh
 * vector and leaves the old handles on the old bytes. A counter gives each new file a birth
 * number, which together with the vector's address makes up its identity. The game functions at
 * the end carry the three data files in and out under their fixed names.
 */
#include "memory_files.h"

#include <algorithm>
#include <cerrno>

namespace gx::testing {

namespace {

// Each file is its own bytes: their address tells one from another, and its
// birth one file from a later one at the same address.
FileIdentity identityOfBytes(const void* bytes, std::uint64_t birth) {
  // The first value is the same for every file, so two identities differ only by address or birth.
  return {1, reinterpret_cast<std::uintptr_t>(bytes), birth};
}

// Shares ownership of the bytes, so it goes on working after its name is removed or put anew. The
// refusal and the birth are fixed when it is opened: after putReusingNumber an open handle still
// reports the old birth, though it reads the new bytes.
class MemoryFile : public RandomFile {
 public:
  MemoryFile(std::shared_ptr<MemoryDirectory::Bytes> bytes, int writeRefusal, std::uint64_t birth)
      : bytes_(std::move(bytes)), writeRefusal_(writeRefusal), birth_(birth) {}

  int size(std::uint64_t* bytes) override {
    *bytes = bytes_->size();
    return 0;
  }
  int readAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t* got) override {
    *got = 0;
    // Reading at or past the end succeeds with 0 bytes, and the early return keeps the subtraction
    // below from wrapping. A read of 4 bytes at offset 8 of a 10-byte file gets 2.
    if (offset >= bytes_->size()) return 0;
    *got = std::min<std::size_t>(buffer.size(), bytes_->size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes_->begin() + static_cast<std::ptrdiff_t>(offset), *got, buffer.begin());
    return 0;
  }
  int writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (writeRefusal_ != 0) return writeRefusal_;
    const std::size_t end = static_cast<std::size_t>(offset) + data.size();
    // A gap before the data fills with zeros: 2 bytes written at offset 14 of a 10-byte file make
    // it 16 long, with 10 to 13 zero.
    if (bytes_->size() < end) bytes_->resize(end, 0);
    std::copy(data.begin(), data.end(), bytes_->begin() + static_cast<std::ptrdiff_t>(offset));
    return 0;
  }
  int sync() override { return 0; }
  int truncate(std::uint64_t length) override {
    if (writeRefusal_ != 0) return writeRefusal_;
    bytes_->resize(static_cast<std::size_t>(length), 0);
    return 0;
  }
  int writeRefusal() override { return writeRefusal_; }
  int identity(FileIdentity* id) override {
    *id = identityOfBytes(bytes_.get(), birth_);
    return 0;
  }

 private:
  std::shared_ptr<MemoryDirectory::Bytes> bytes_;
  int writeRefusal_;
  std::uint64_t birth_;
};

}  // namespace

int MemoryDirectory::checkReadable(const std::string& name) { return files_.contains(name) ? 0 : ENOENT; }

int MemoryDirectory::openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) {
  auto found = files_.find(name);
  if (found == files_.end()) return ENOENT;
  // A read-only file still opens without error; the refusal comes back from writeAt, truncate and
  // writeRefusal.
  const int refusal = readOnly || readOnly_.contains(name) ? EROFS : 0;
  *file = std::make_unique<MemoryFile>(found->second, refusal, births_[found->second.get()]);
  return 0;
}

int MemoryDirectory::createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) {
  if (files_.contains(name)) return EEXIST;
  auto bytes = std::make_shared<Bytes>();
  files_[name] = bytes;
  births_[bytes.get()] = ++born_;
  *file = std::make_unique<MemoryFile>(bytes, 0, born_);
  return 0;
}

// An exact match wins alone, even when other entries differ from it only in case.
int MemoryDirectory::findFile(const std::string& name, std::vector<std::string>* matches) {
  matches->clear();
  if (files_.contains(name)) {
    matches->push_back(name);
    return 0;
  }
  for (const auto& [entry, bytes] : files_) {
    if (sameButForCase(entry, name)) matches->push_back(entry);
  }
  return matches->empty() ? ENOENT : 0;
}

int MemoryDirectory::identityOf(const std::string& name, FileIdentity* id) {
  auto found = files_.find(name);
  if (found == files_.end()) return ENOENT;
  *id = identityOfBytes(found->second.get(), births_[found->second.get()]);
  return 0;
}

void MemoryDirectory::put(const std::string& name, Bytes bytes) {
  files_[name] = std::make_shared<Bytes>(std::move(bytes));
  // An address may be used again after an older vector is freed, so its entry is overwritten with
  // a new birth.
  births_[files_[name].get()] = ++born_;
}

void MemoryDirectory::putReusingNumber(const std::string& name, Bytes bytes) {
  auto found = files_.find(name);
  if (found == files_.end()) return put(name, std::move(bytes));
  *found->second = std::move(bytes);
  births_[found->second.get()] = ++born_;
}

void MemoryDirectory::rewrite(const std::string& name, Bytes bytes) {
  auto found = files_.find(name);
  if (found == files_.end()) {
    put(name, std::move(bytes));
  } else {
    *found->second = std::move(bytes);
  }
}

// Gives a copy, and an empty one both for a missing file and for one of no length; exists tells
// them apart.
MemoryDirectory::Bytes MemoryDirectory::get(const std::string& name) const {
  auto found = files_.find(name);
  return found == files_.end() ? Bytes() : *found->second;
}

void putGame(MemoryDirectory& files, const fixture::GameData& game) {
  files.put("GXCORP.DAT", game.corpFile);
  files.put("GXSHIP.DAT", game.shipFile);
  files.put("GXUSER.DAT", game.playerFile);
}

void rewriteGame(MemoryDirectory& files, const fixture::GameData& game) {
  files.rewrite("GXCORP.DAT", game.corpFile);
  files.rewrite("GXSHIP.DAT", game.shipFile);
  files.rewrite("GXUSER.DAT", game.playerFile);
}

fixture::GameData takeGame(const MemoryDirectory& files) {
  fixture::GameData game;
  game.corpFile = files.get("GXCORP.DAT");
  game.shipFile = files.get("GXSHIP.DAT");
  game.playerFile = files.get("GXUSER.DAT");
  return game;
}

}  // namespace gx::testing
