// The floor: the least a run can cost. It opens the three data files, does
// the record reads and writes of a script one at a time (pread; pwrite and
// fdatasync), and writes as many bytes to standard output as the program
// printed.
//
//   gxfloor SCRIPT OUTPUT-BYTES   (in the data directory)

#include <fcntl.h>
#include <unistd.h>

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
  if (argc != 3) {
    std::fprintf(stderr, "usage: gxfloor SCRIPT OUTPUT-BYTES\n");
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
  for (long long left = std::atoll(argv[2]); left > 0;) {
    const std::size_t n = left < 65536 ? static_cast<std::size_t>(left) : out.size();
    if (::write(STDOUT_FILENO, out.data(), n) < 0) die("write");
    left -= static_cast<long long>(n);
  }
  return 0;
}
