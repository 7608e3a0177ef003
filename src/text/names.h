#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gx {

// Where names are shown, which decides how their bytes are shown. Players
// choose their names, so no name may carry a control byte anywhere: 0x00-0x1F
// and 0x7F are shown as "?" in every view, so that a name can neither move a
// terminal's cursor, clear its screen or query it, nor forge a line in a log.
enum class NameView {
  kStream,        // a pipe or a file: every other byte as stored
  kTerminal,      // a terminal whose codeset is not UTF-8: 0x80-0x9F, where
                  // C1 controls live, as "?" too; 0xA0-0xFF as stored
  kUtf8Terminal,  // a UTF-8 terminal: 0x80-0xFF as the characters of the
                  // game's code page 437
};

class NameTranslator {
 public:
  explicit NameTranslator(NameView view = NameView::kStream);
  std::string operator()(std::string_view name) const;
  // The most bytes one stored byte is shown as.
  static constexpr std::size_t kMostBytesShown = 3;
  // Writes the name as shown at out, which has room for kMostBytesShown
  // bytes for each of its bytes; returns the number of bytes written.
  std::size_t showInto(char* out, std::string_view name) const;

 private:
  // What each byte is shown as: up to three bytes of UTF-8.
  struct Shown {
    std::uint8_t length = 0;
    std::array<char, 3> bytes{};
  };
  std::array<Shown, 256> shown_;
  std::array<bool, 256> asStored_{};  // shown as the byte itself
};

}  // namespace gx
