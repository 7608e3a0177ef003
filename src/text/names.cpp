/*
 * Turns the bytes of a stored name into the bytes to print for one kind of output. The constructor
 * settles the answer for all 256 byte values once, in two tables, and translating a name is then a
 * lookup per byte with no test of the view. The call operator sizes a string and leaves the work
 * to showInto, which can also fill a caller's buffer directly. Both are const and leave the tables
 * as they were built.
 */
#include "text/names.h"

namespace gx {

namespace {

// Code page 437's characters for the bytes 0x80 to 0xFF, in UTF-8.
constexpr const char* kCodePage437[128] = {
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",

};

}  // namespace

NameTranslator::NameTranslator(NameView view) {
  for (int b = 0; b < 256; ++b) {
    Shown& shown = shown_[static_cast<std::size_t>(b)];
    // Control bytes are tested first, so no view can reach a later branch with one. 0x80-0x9F fall
    // here for kTerminal alone; the UTF-8 view gives them characters below.
    if (b < 0x20 || b == 0x7F || (view == NameView::kTerminal && b >= 0x80 && b <= 0x9F)) {
      shown = {1, {'?'}};
    } else if (view == NameView::kUtf8Terminal && b >= 0x80) {
      const std::string_view text = kCodePage437[b - 0x80];
      // The length differs by character: 0x80 takes entry 0 and two bytes, 0x9E takes entry 30 and
      // three. copy stops at the array's size.
      shown.length = static_cast<std::uint8_t>(text.copy(shown.bytes.data(), shown.bytes.size()));
    } else {
      shown = {1, {static_cast<char>(b)}};
      asStored_[static_cast<std::size_t>(b)] = true;
    }
  }
}

std::string NameTranslator::operator()(std::string_view name) const {
  // Room for the worst case, cut back once the true length is known: in the UTF-8 view "ab" and
  // 0x80 get 9 bytes and keep 4.
  std::string shown(name.size() * kMostBytesShown, '\0');
  shown.resize(showInto(shown.data(), name));
  return shown;
}

std::size_t NameTranslator::showInto(char* out, std::string_view name) const {
  char* to = out;
  for (const char c : name) {
    // A plain char may be signed, so without the cast bytes from 0x80 up could give an index
    // outside the table.
    const Shown& shown = shown_[static_cast<unsigned char>(c)];
    // Most bytes are shown as stored.
    if (asStored_[static_cast<unsigned char>(c)]) {
      *to++ = c;
    } else {
      for (std::uint8_t k = 0; k < shown.length; ++k) *to++ = shown.bytes[k];
    }
  }
  return static_cast<std::size_t>(to - out);
}

}  // namespace gx
