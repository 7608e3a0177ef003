#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gx {

// The display names of the ship-class codes (20) and the maker codes (30).
// Every maker name ends with a blank, so that maker and class read as words.
extern const std::array<const char*, 20> ClassNameTable;
extern const std::array<const char*, 30> MakerNameTable;

// The text shown for a code; a code beyond its table shows the code itself.
const std::string& className(std::uint8_t code);
const std::string& makerName(std::uint8_t code);

}  // namespace gx
