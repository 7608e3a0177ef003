/*
 * Makes strings from counted fields and numbers, copying so they outlive the field.
 */
#include "text/formatters.h"

#include "text/counted_text.h"

namespace gx {

std::string fieldText(std::span<const std::uint8_t> field) { return std::string(countedText(field)); }

std::string numberText(std::int32_t n) { return std::to_string(n); }

}  // namespace gx
