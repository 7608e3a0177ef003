#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace gx {

// The game stores names in the DOS console's code page 437. On a terminal
// whose character set is UTF-8, the bytes 0x80-0xFF of a name are shown as
// that code page's characters; everywhere else every byte goes out as stored.
class NameTranslator {
 public:
  // The translator for fd when it is a terminal and the locale's character
  // set is UTF-8, and the system's iconv knows code page 437.
  static std::optional<NameTranslator> forTerminal(int fd);
  // Built from iconv's code page 437; nothing when iconv lacks it.
  static std::optional<NameTranslator> fromIconv();

  std::string operator()(std::string_view name) const;

 private:
  std::array<std::string, 128> high_;  // for bytes 0x80..0xFF
};

}  // namespace gx
