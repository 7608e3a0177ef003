/*
 * Sends whole buffers to POSIX descriptors and looks up the identity of the file behind a stream.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/posix/identity.h"

namespace gx {

int writeAll(int fd, std::string_view data) {
  if (fd < 0) return 0;  // a stream taken off
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take only part: after 3 of 10 bytes, the next pass sends the other 7.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

bool streamIdentity(int fd, FileIdentity* id) { return posix::identityOf(fd, id) == 0; }

}  // namespace gx
