#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace gx {

// Error codes of the file layer: 0 for success, an errno value, or one of these.
inline constexpr int kNotRegularFile = -1;

// The reason behind an error code, for messages.
std::string fileErrorText(int error);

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
};

// The directory that holds the data files.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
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
};

// The data files of one directory, through POSIX calls.
class PosixFileSystem : public FileSystem {
 public:
  // dirFd is the directory to work in: AT_FDCWD for the current one. It stays owned by the caller.
  explicit PosixFileSystem(int dirFd);
  int checkReadable(const std::string& name) override;
  int openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) override;
  int createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) override;

 private:
  int dirFd_;
};

}  // namespace gx
