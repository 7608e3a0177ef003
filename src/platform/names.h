#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace gx {

// How names are shown on a terminal. Players choose their names, so a name's
// control bytes (0x00-0x1F, 0x7F) are shown as "?": a name cannot move the
// cursor, clear the screen or send the terminal a query. The game stores names
// in the DOS console's code page 437: where the terminal's character set is
// UTF-8, the bytes 0x80-0xFF are shown as that code page's characters, else
// as they are. Into a pipe or a file every byte goes out as stored.
class NameTranslator {
 public:
  // The translator for fd when it is a terminal; nothing otherwise.
  static std::optional<NameTranslator> forTerminal(int fd);
  // Control bytes as "?", and bytes 0x80-0xFF through iconv's code page 437
  // into UTF-8 (unchanged when iconv lacks it, or utf8 is false).
  static NameTranslator make(bool utf8);

  std::string operator()(std::string_view name) const;

 private:
  std::array<std::string, 256> shown_;
};

}  // namespace gx
