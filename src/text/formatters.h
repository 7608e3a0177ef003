#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace gx {

// The text a counted text field holds, byte for byte.
std::string fieldText(std::span<const std::uint8_t> field);

// A number in decimal, with a minus sign when negative and no blanks. Signed
// and unsigned 16-bit values both fit: sector 40000 prints as 40000.
std::string numberText(std::int32_t n);

// The number right-aligned in exactly four characters, blank-filled; nothing
// for a number outside -999..9999, which has no four-character form.
std::optional<std::string> listField(std::int32_t n);

// The width of a list field.
inline constexpr std::size_t kListFieldWidth = 4;

// Whether n has a list field: -999 to 9999.
constexpr bool fitsListField(std::int32_t n) { return n >= -999 && n <= 9999; }

}  // namespace gx
