/*
 * Turns names stored in code page 437 into UTF-8 for a terminal. forTerminal gives a translator
 * only when the descriptor is a terminal, the locale's codeset is UTF-8 and iconv converts all 128
 * high bytes; its table then serves each name without calling iconv again.
 */
#include "platform/names.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

namespace gx {

std::optional<NameTranslator> NameTranslator::forTerminal(int fd) {
  if (!::isatty(fd)) return std::nullopt;
  // nl_langinfo answers for the locale set here; without this call it would describe the startup
  // "C" locale.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return std::nullopt;
  const char* codeset = ::nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) return std::nullopt;
  return fromIconv();
}

std::optional<NameTranslator> NameTranslator::fromIconv() {
  iconv_t converter = ::iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  NameTranslator translator;
  bool complete = true;
  for (int b = 0x80; b <= 0xFF && complete; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    complete = ::iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    // Byte 0x82 becomes the two bytes C3 A9, kept at index 2.
    translator.high_[static_cast<std::size_t>(b - 0x80)].assign(out, static_cast<std::size_t>(outPtr - out));
  }
  ::iconv_close(converter);
  if (!complete) return std::nullopt;
  return translator;
}

std::string NameTranslator::operator()(std::string_view name) const {
  std::string shown;
  shown.reserve(name.size());
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      shown.push_back(c);
    } else {
      shown += high_[b - 0x80];
    }
  }
  return shown;
}

}  // namespace gx
