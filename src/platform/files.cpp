/*
 * Compares names without regard to ASCII case, and opens a record file by trying one access after
 * another through the caller's function until one succeeds or fails for another reason.
 */
#include "platform/files.h"

#include <cerrno>

namespace gx {

bool sameButForCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[k]) != lower(b[k])) return false;
  }
  return true;
}

int openRecordFileWith(bool readOnly, const std::function<int(FileAccess access, int writeRefusal)>& openWith) {
  int writeRefusal = readOnly ? EROFS : 0;
  int error = 0;
  for (const FileAccess access : {FileAccess::kReadWrite, FileAccess::kWriteOnly, FileAccess::kReadOnly}) {
    if (readOnly && access != FileAccess::kReadOnly) continue;
    error = openWith(access, access == FileAccess::kReadOnly ? writeRefusal : 0);
    if (error == 0) return 0;
    // Only a refusal of the access itself is worth another try.
    if (error != EACCES && error != EROFS && error != EPERM && error != ETXTBSY) break;
    // Keeps the first refusal, not that of the write-only try: EACCES, then EROFS, then a
    // successful read-only opening passes EACCES on.
    if (access == FileAccess::kReadWrite) writeRefusal = error;
  }
  return error;
}

}  // namespace gx
