/*
 * Wraps each record file a directory opens so that its reads and writes are logged before they are
 * passed on. The wrappers append to the one script and counters of the directory that opened them,
 * so entries for different files stay in call order.
 */
#include "trace.h"

namespace gx::bench {

namespace {

// A name other than the first two gets 2, so the code stays a valid index into bytesRead.
std::uint8_t fileCode(const std::string& name) {
  return name == "GXCORP.DAT" ? 0 : name == "GXSHIP.DAT" ? 1 : 2;
}

// Low byte first: 300 at width 4 goes out as 44, 1, 0, 0.
void put(std::vector<std::uint8_t>& out, std::uint64_t value, int width) {
  for (int k = 0; k < width; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

class TracingFile : public RandomFileWrapper {
 public:
  TracingFile(std::uint8_t code, std::unique_ptr<RandomFile> target, TracingDirectory& owner)
      : RandomFileWrapper(std::move(target)), code_(code), owner_(owner) {}
  int readAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t* got) override {
    entry(0, offset, buffer.size());
    ++owner_.reads;
    const int error = RandomFileWrapper::readAt(offset, buffer, got);
    // Counts the bytes delivered, while the entry holds the length asked for; they differ at the
    // file's end.
    owner_.bytesRead[code_] += *got;
    return error;
  }
  int writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    entry(1, offset, data.size());
    owner_.script.insert(owner_.script.end(), data.begin(), data.end());
    ++owner_.writes;
    return RandomFileWrapper::writeAt(offset, data);
  }

 private:
  void entry(std::uint8_t op, std::uint64_t offset, std::size_t length) {
    owner_.script.push_back(op);
    owner_.script.push_back(code_);
    put(owner_.script, offset, 8);
    put(owner_.script, length, 4);
  }
  std::uint8_t code_;
  // The directory must outlive the files it opened.
  TracingDirectory& owner_;
};

}  // namespace

int TracingDirectory::openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) {
  std::unique_ptr<RandomFile> inner;
  const int error = DirectoryWrapper::openRecordFile(name, readOnly, &inner);
  if (error == 0) *file = std::make_unique<TracingFile>(fileCode(name), std::move(inner), *this);
  return error;
}

}  // namespace gx::bench
