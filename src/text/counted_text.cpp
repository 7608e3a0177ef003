/*
 * Reads and writes text fields that begin with a count byte; the view returned points into the
 * field and is valid only while those bytes are.
 */
#include "text/counted_text.h"

#include <algorithm>
#include <cassert>

namespace gx {

std::string_view countedText(std::span<const std::uint8_t> field) {
  if (field.empty()) return {};
  // A count of 200 in a 10-byte field becomes 9.
  std::size_t count = std::min<std::size_t>(field[0], field.size() - 1);
  return {reinterpret_cast<const char*>(field.data() + 1), count};
}

void storeCountedText(std::span<std::uint8_t> field, std::string_view text) {
  assert(!field.empty() && text.size() < field.size() && text.size() <= 255);
  field[0] = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), field.begin() + 1);
  // Blanks overwrite what a longer earlier text left.
  std::fill(field.begin() + 1 + static_cast<std::ptrdiff_t>(text.size()), field.end(), std::uint8_t{0x20});
}

}  // namespace gx
