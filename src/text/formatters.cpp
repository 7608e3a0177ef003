#include "text/formatters.h"

#include "data/counted_text.h"

namespace gx {

std::string fieldText(std::span<const std::uint8_t> field) { return std::string(countedText(field)); }

std::string numberText(std::int32_t n) { return std::to_string(n); }

std::optional<std::string> listField(std::int32_t n) {
  if (!fitsListField(n)) return std::nullopt;
  std::string text = numberText(n);
  return std::string(kListFieldWidth - text.size(), ' ') + text;
}

}  // namespace gx
