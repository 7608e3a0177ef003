#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace gx {

// The text a counted text field holds, byte for byte.
std::string fieldText(std::span<const std::uint8_t> field);

// A number in decimal, with a minus sign when negative and no blanks. Signed
// and unsigned 16-bit values both fit: sector 40000 prints as 40000.
std::string numberText(std::int32_t n);

// Whether n fits the four characters of a list field, as the game's own tools
// print the occupancy lists: -999 to 9999.
constexpr bool fitsListField(std::int32_t n) { return n >= -999 && n <= 9999; }

}  // namespace gx
