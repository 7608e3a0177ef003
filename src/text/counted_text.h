#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace gx {

// A counted text field: a count byte, then the characters, then bytes that
// mean nothing. A count beyond the field yields every stored character.
std::string_view countedText(std::span<const std::uint8_t> field);

// Stores text as the count byte, the characters and blanks to the end of the
// field. The text must fit: at most the field's width less one.
void storeCountedText(std::span<std::uint8_t> field, std::string_view text);

}  // namespace gx
