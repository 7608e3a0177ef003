#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gx {

// Error codes of the file layer: 0 for success, an errno value, or one of these.
inline constexpr int kNotRegularFile = -1;
inline constexpr int kLockHeld = -2;
// The byte of each data file that a repair locks, on every system alike, far
// past any record the game's numbers reach, so that the game is never held
// off.
inline constexpr std::uint64_t kFarLockByte = 0x7FFFFFF000000000;

// The reason behind an error code, for messages.
std::string fileErrorText(int error);

// Whether two names are the same but for ASCII case.
bool sameButForCase(const std::string& a, const std::string& b);

// What tells one file from another: its device and its number there, and
// its birth (creation) time where the system keeps one, which a copy or a
// restore from a backup does not keep and a new file given an old number
// does not share.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t birth = 0;  // in the system's own units; 0 where it tells none
  bool operator==(const FileIdentity&) const = default;
};

// One open file, read and written at byte offsets.
class RandomFile {
 public:
  virtual ~RandomFile() = default;
  virtual int size(std::uint64_t* bytes) = 0;
  // Reads until the buffer is full or the file ends; *got says how far it came.
  virtual int readAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t* got) = 0;
  // Writes every byte or fails.
  virtual int writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
  // Makes what was written durable.
  virtual int sync() = 0;
  virtual int truncate(std::uint64_t length) = 0;
  // Why this file cannot be written (the error its writes fail with), or 0.
  virtual int writeRefusal() { return 0; }
  virtual int identity(FileIdentity* id) = 0;
  // Whether its name names it for as long as it is open: nobody may rename
  // or remove it meanwhile (on Windows, where it is opened without sharing
  // deletion), so that it needs no look-up by name before a write.
  virtual bool keepsItsName() { return false; }
  // Removes the file from its directory while the name it was created under
  // (Directory::createNewFile) still names it; 0, or the error (ENOTSUP for
  // a file the program did not create). Safe in a signal handler: for a last
  // act (signals.h).
  virtual int removeIfStillNamed() { return ENOTSUP; }
};

// The directory that holds the data files.
class Directory {
 public:
  virtual ~Directory() = default;
  // Opens the file for reading only and closes it again. Never creates a file,
  // never blocks, and fails for anything but a regular file.
  virtual int checkReadable(const std::string& name) = 0;
  // Opens an existing regular file for reading and writing, falling back to
  // write access alone and then to read access alone; or for reading only.
  // Never creates a file.
  virtual int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) = 0;
  // Creates a file that must not exist yet, readable and writable by its
  // owner alone, and makes its name durable in the directory.
  virtual int createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) = 0;
  // Removes a file that the program created itself, and makes that durable.
  virtual int removeFile(const std::string& name) = 0;
  // The names of the directory's entries that name the file: the exact name
  // when there is an entry of that name, else every entry whose name matches
  // it without regard to ASCII case (the game's own system told no case).
  // ENOENT when there is none.
  virtual int findFile(const std::string& name, std::vector<std::string>* matches) = 0;
  // The identity of the file that the name names now.
  virtual int identityOf(const std::string& name, FileIdentity* id) = 0;
  // Takes, without waiting, an exclusive advisory lock on the directory that
  // holds the file of this name once symbolic links are resolved (never on
  // the file, which the game may lock, and never by a file of its own among
  // the game's), held until the directory ends; one it holds already is
  // held. kLockHeld when another holds it; another error when it cannot be
  // had.
  virtual int lockDirectoryOf(const std::string& name) = 0;
  // How many names (hard links) the file has.
  virtual int linkCount(const std::string&, std::uint64_t* links) {
    *links = 1;
    return 0;
  }
  // The directory as a path the operator can read (absolute), for messages;
  // empty where there is none to name.
  virtual std::string where() const { return ""; }
};

// Passes every call on to the directory it wraps. Decorators (fault
// injection, write recording) derive from it and override only the calls
// they change.
class DirectoryWrapper : public Directory {
 public:
  explicit DirectoryWrapper(Directory& target) : target_(target) {}
  int checkReadable(const std::string& name) override { return target_.checkReadable(name); }
  int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override {
    return target_.openRecordFile(name, readOnly, file);
  }
  int createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) override {
    return target_.createNewFile(name, file);
  }
  int removeFile(const std::string& name) override { return target_.removeFile(name); }
  int identityOf(const std::string& name, FileIdentity* id) override { return target_.identityOf(name, id); }
  int findFile(const std::string& name, std::vector<std::string>* matches) override {
    return target_.findFile(name, matches);
  }
  int lockDirectoryOf(const std::string& name) override { return target_.lockDirectoryOf(name); }
  int linkCount(const std::string& name, std::uint64_t* links) override { return target_.linkCount(name, links); }
  std::string where() const override { return target_.where(); }
  Directory& target() { return target_; }

 private:
  Directory& target_;
};

// Passes every call on to the file it owns.
class RandomFileWrapper : public RandomFile {
 public:
  explicit RandomFileWrapper(std::unique_ptr<RandomFile> target) : target_(std::move(target)) {}
  int size(std::uint64_t* bytes) override { return target_->size(bytes); }
  int readAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t* got) override {
    return target_->readAt(offset, buffer, got);
  }
  int writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return target_->writeAt(offset, data);
  }
  int sync() override { return target_->sync(); }
  int truncate(std::uint64_t length) override { return target_->truncate(length); }
  int writeRefusal() override { return target_->writeRefusal(); }
  int identity(FileIdentity* id) override { return target_->identity(id); }
  bool keepsItsName() override { return target_->keepsItsName(); }
  int removeIfStillNamed() override { return target_->removeIfStillNamed(); }
  RandomFile& target() { return *target_; }

 private:
  std::unique_ptr<RandomFile> target_;
};

// How a record file is opened, in the order tried.
enum class FileAccess { kReadWrite, kWriteOnly, kReadOnly };

// The opening of a record file that both sides share: for reading and
// writing, else for writing alone, else for reading alone (for reading alone
// only, when readOnly), trying the next only after a refusal of the access
// itself (permissions, a read-only file system, a program file being run).
// A file opened for reading alone keeps why writing was refused (EROFS when
// readOnly). openWith(access, writeRefusal) is a side's own opening of a
// regular file with that access.
int openRecordFileWith(bool readOnly, const std::function<int(FileAccess access, int writeRefusal)>& openWith);

// The files of a directory of this machine: dir, or the current directory
// when dir is empty. The directory is opened here once and stays open, and
// so the same, until the directory ends. nullptr, with the reason in
// *error, when it cannot be opened.
std::unique_ptr<Directory> openDirectory(const std::string& dir, int* error);

}  // namespace gx
