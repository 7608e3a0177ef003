/*
 * Turns the bytes of a name into terminal text through a table of 256 strings, one per byte value.
 * forTerminal picks the table from the locale, make fills it, and the call operator looks up each
 * byte.
 */
#include "platform/names.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstring>

namespace gx {

std::optional<NameTranslator> NameTranslator::forTerminal(int fd) {
  if (!::isatty(fd)) return std::nullopt;
  const char* codeset = std::setlocale(LC_CTYPE, "") != nullptr ? ::nl_langinfo(CODESET) : nullptr;
  return make(codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0);
}

NameTranslator NameTranslator::make(bool utf8) {
  NameTranslator translator;
  for (int b = 0; b < 256; ++b) {
    const bool control = b < 0x20 || b == 0x7F;
    translator.shown_[static_cast<std::size_t>(b)] = control ? std::string("?") : std::string(1, static_cast<char>(b));
  }
  if (!utf8) return translator;
  iconv_t converter = ::iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return translator;
  std::array<std::string, 128> high;
  bool complete = true;
  for (int b = 0x80; b <= 0xFF && complete; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    complete = ::iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    // outPtr has moved past what iconv wrote, so the difference is the length: 0x80 gives two
    // bytes, C3 87.
    high[static_cast<std::size_t>(b - 0x80)].assign(out, static_cast<std::size_t>(outPtr - out));
  }
  ::iconv_close(converter);
  // All or nothing: if one byte fails to convert, the upper half stays raw bytes.
  if (complete) std::copy(high.begin(), high.end(), translator.shown_.begin() + 0x80);
  return translator;
}

std::string NameTranslator::operator()(std::string_view name) const {
  std::string shown;
  shown.reserve(name.size());
  // Where char is signed, 0x80 would index as -128 without the cast.
  for (char c : name) shown += shown_[static_cast<unsigned char>(c)];
  return shown;
}

}  // namespace gx
