// The least a process can do to read each data file once: open it and read
// it to its end into one buffer of 128 KiB, used again for every read (one
// read of a whole file is slower, by the page faults of its first touch).
// Linked as the program is, so that both start the same way.
//
//   gxleast FILE...

#include <fcntl.h>
#include <unistd.h>

namespace {
char buffer[128 * 1024];
}

int main(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    const int fd = ::open(argv[k], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
  }
  return 0;
}
