/*
 * Wraps a directory so that the calls made on it, and on the files opened through it, are recorded
 * in order, and a chosen one fails before it reaches the real target. The directory and its files
 * share one Counter, so the numbering runs across them all. A call first asks the counter, and
 * goes on to the wrapped object when the answer is 0.
 */
#include "faulty_files.h"

namespace gx {

class FaultyDirectory::Counter {
 public:
  // failAt counts from 1, so 0 lets every operation through unless the hook fails it.
  Counter(long failAt, int error) : failAt_(failAt), error_(error) {}
  // Counts one operation; its error when it is the one to fail, else 0.
  int next(const char* kind, const std::string& file, std::uint64_t offset = 0) {
    // Taken before the push: with failAt 3, the call that finds two operations recorded is the one
    // to fail.
    const bool fail = static_cast<long>(operations.size()) + 1 == failAt_;
    operations.push_back({kind, file, offset, fail});
    // The hook sees the operation already recorded, and its error takes precedence over error_. It
    // must not work through this same directory, since that would append to operations and back()
    // would be another entry.
    if (hook) {
      if (const int error = hook(operations.back())) {
        operations.back().failed = true;
        return error;
      }
    }
    return fail ? error_ : 0;
  }
  std::vector<Operation> operations;
  std::function<int(const Operation&)> hook;

 private:
  long failAt_;
  int error_;
};

namespace {

class FaultyFile : public RandomFileWrapper {
 public:
  FaultyFile(std::string name, std::unique_ptr<RandomFile> target, std::shared_ptr<FaultyDirectory::Counter> counter)
      : RandomFileWrapper(std::move(target)), name_(std::move(name)), counter_(std::move(counter)) {}

  int size(std::uint64_t* bytes) override {
    if (int error = counter_->next("size", name_)) return error;
    return RandomFileWrapper::size(bytes);
  }
  int readAt(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t* got) override {
    // An injected failure reports no bytes, so the caller never meets a stale count.
    if (int error = counter_->next("read", name_, offset)) {
      *got = 0;
      return error;
    }
    const int error = RandomFileWrapper::readAt(offset, buffer, got);
    // The length is known only after the read; the last entry is still this read, as nothing was
    // counted in between. A read that fails in the target keeps the count it got.
    counter_->operations.back().length = *got;
    return error;
  }
  int writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (int error = counter_->next("write", name_, offset)) return error;
    return RandomFileWrapper::writeAt(offset, data);
  }
  int sync() override {
    if (int error = counter_->next("sync", name_)) return error;
    return RandomFileWrapper::sync();
  }
  int truncate(std::uint64_t length) override {
    // The new length is recorded in the operation's offset.
    if (int error = counter_->next("truncate", name_, length)) return error;
    return RandomFileWrapper::truncate(length);
  }

 private:
  std::string name_;
  std::shared_ptr<FaultyDirectory::Counter> counter_;
};

}  // namespace

FaultyDirectory::FaultyDirectory(Directory& inner, long failAt, int error)
    : DirectoryWrapper(inner), counter_(std::make_shared<Counter>(failAt, error)) {}

FaultyDirectory::~FaultyDirectory() = default;

int FaultyDirectory::checkReadable(const std::string& name) {
  if (int error = counter_->next("check", name)) return error;
  return DirectoryWrapper::checkReadable(name);
}

int FaultyDirectory::openRecordFile(const std::string& name, bool readOnly, std::unique_ptr<RandomFile>* file) {
  if (int error = counter_->next("open", name)) return error;
  // Opened into a local first, so on an error *file stays as it was.
  std::unique_ptr<RandomFile> opened;
  if (int error = DirectoryWrapper::openRecordFile(name, readOnly, &opened)) return error;
  *file = std::make_unique<FaultyFile>(name, std::move(opened), counter_);
  return 0;
}

int FaultyDirectory::createNewFile(const std::string& name, std::unique_ptr<RandomFile>* file) {
  // Failing here, before the wrapped directory is asked, leaves no new file behind.
  if (int error = counter_->next("create", name)) return error;
  std::unique_ptr<RandomFile> created;
  if (int error = DirectoryWrapper::createNewFile(name, &created)) return error;
  *file = std::make_unique<FaultyFile>(name, std::move(created), counter_);
  return 0;
}

// This is the live list: later operations append to it and may move its entries.
const std::vector<FaultyDirectory::Operation>& FaultyDirectory::operations() const { return counter_->operations; }

// Replaces an earlier hook, and takes effect for files already open too, since they share the
// counter.
void FaultyDirectory::beforeEach(std::function<int(const Operation&)> hook) { counter_->hook = std::move(hook); }

}  // namespace gx
