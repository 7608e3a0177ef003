// The floor: the least a run can cost. It opens the three data files, does
// the record reads and writes of a script one at a time (pread; pwrite and
// fdatasync), and writes as many bytes to standard output as the program
// printed. For each of KEYS questions it pays what a question costs: the
// text so far written out before the key is read, the key read from
// standard input as one byte, and the answer written out after it.
//
//   gxfloor SCRIPT OUTPUT-BYTES [KEYS]   (in the data directory)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::uint64_t get(const std::vector<std::uint8_t>& in, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int k = width - 1; k >= 0; --k) value = value << 8 | in[at + static_cast<std::size_t>(k)];
  return value;
}

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: gxfloor SCRIPT OUTPUT-BYTES [KEYS]\n");
    return 64;
  }
  std::vector<std::uint8_t> script;
  {
    FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) die(argv[1]);
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) script.insert(script.end(), chunk, chunk + n);
    std::fclose(in);
  }
  const int files[3] = {::open("GXCORP.DAT", O_RDWR), ::open("GXSHIP.DAT", O_RDWR), ::open("GXUSER.DAT", O_RDWR)};
  for (int fd : files) {
    if (fd < 0) die("open");
  }
  std::uint8_t buffer[2048];
  for (std::size_t at = 0; at < script.size();) {
    const std::uint8_t op = script[at];
    const int fd = files[script[at + 1]];
    const std::uint64_t offset = get(script, at + 2, 8);
    const std::size_t length = static_cast<std::size_t>(get(script, at + 10, 4));
    at += 14;
    if (op == 0) {
      if (::pread(fd, buffer, length, static_cast<off_t>(offset)) < 0) die("pread");
    } else {
      if (::pwrite(fd, script.data() + at, length, static_cast<off_t>(offset)) != static_cast<ssize_t>(length)) {
        die("pwrite");
      }
      if (::fdatasync(fd) != 0) die("fdatasync");
      at += length;
    }
  }
  std::vector<char> out(65536, '.');
  long long left = std::atoll(argv[2]);
  const long long keys = argc == 4 ? std::atoll(argv[3]) : 0;
  for (long long k = 0; k < keys; ++k) {
    const long long part = std::min<long long>(left / (keys - k + 1), static_cast<long long>(out.size()));
    if (::write(STDOUT_FILENO, out.data(), static_cast<std::size_t>(part)) < 0) die("write");
    char key = 0;
    if (::read(STDIN_FILENO, &key, 1) != 1) die("read");
    const long long echo = std::min<long long>(left - part, 3);
    if (::write(STDOUT_FILENO, out.data(), static_cast<std::size_t>(echo)) < 0) die("write");
    left -= part + echo;
  }
  while (left > 0) {
    const std::size_t n = left < 65536 ? static_cast<std::size_t>(left) : out.size();
    if (::write(STDOUT_FILENO, out.data(), n) < 0) die("write");
    left -= static_cast<long long>(n);
  }
  return 0;
}
