/*
 * Checks how counted text fields are read and stored, how 16-bit numbers become text, and which
 * numbers fit a list field. A counted field keeps its length in byte 0 and its characters after
 * it.
 */
#include "text/formatters.h"

#include <gtest/gtest.h>

#include <array>

#include "text/counted_text.h"

namespace gx {
namespace {

// The '#' filler would show up in a result that read past the stored text. The loop stops at 41
// characters, the room left after the count byte.
std::array<std::uint8_t, 42> nameField(std::uint8_t count, const std::string& bytes) {
  std::array<std::uint8_t, 42> field{};
  field.fill('#');
  field[0] = count;
  for (std::size_t k = 0; k < bytes.size() && k < 41; ++k) field[k + 1] = static_cast<std::uint8_t>(bytes[k]);
  return field;
}

// A count above 41 is cut to the field's room, so 42, 50 and 255 all give the full 41 characters.
TEST(FieldText, TakesTheCountedCharactersOnly) {
  const std::string full(41, 'x');
  struct Case {
    std::uint8_t count;
    std::string stored;
    std::string expected;
  } cases[] = {
      {0, "Nomad", ""},
      {5, "Nomad Explorer", "Nomad"},
      {3, " a\x82", " a\x82"},
      {41, full, full},
      {42, full, full},
      {50, full, full},
      {255, full, full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    EXPECT_EQ(fieldText(nameField(c.count, c.stored)), c.expected) << "count " << int(c.count);
  }
}

TEST(CountedText, StoresCountCharactersThenBlanks) {
  std::array<std::uint8_t, 42> field;
  field.fill(0xEE);
  storeCountedText(field, "Galileo");
  EXPECT_EQ(field[0], 7);
  EXPECT_EQ(std::string(field.begin() + 1, field.begin() + 8), "Galileo");
  for (std::size_t k = 8; k < field.size(); ++k) EXPECT_EQ(field[k], 0x20) << k;
  EXPECT_EQ(countedText(field), "Galileo");

  // The blanks follow the size of the array: here the count and ten of them.
  std::array<std::uint8_t, 11> small;
  small.fill(0xEE);
  storeCountedText(small, "");
  EXPECT_EQ(small[0], 0);
  for (std::size_t k = 1; k < small.size(); ++k) EXPECT_EQ(small[k], 0x20);
}

// The argument's type decides the sign: 0x8000 as a signed value is -32768, while 40000 as an
// unsigned one stays positive.
TEST(NumberText, SignedAndUnsignedSixteenBitValues) {
  EXPECT_EQ(numberText(0), "0");
  EXPECT_EQ(numberText(7), "7");
  EXPECT_EQ(numberText(-11), "-11");
  EXPECT_EQ(numberText(32767), "32767");
  EXPECT_EQ(numberText(static_cast<std::int16_t>(0x8000)), "-32768");
  EXPECT_EQ(numberText(static_cast<std::uint16_t>(40000)), "40000");
  EXPECT_EQ(numberText(static_cast<std::uint16_t>(65535)), "65535");
}

// Both limits take four characters; -1000 and 10000 would take five.
TEST(ListField, FitsFromMinus999To9999) {
  for (const int n : {-999, -1, 0, 7, 9999}) EXPECT_TRUE(fitsListField(n)) << n;
  for (const int n : {-32768, -1000, 10000, 32767}) EXPECT_FALSE(fitsListField(n)) << n;
}

}  // namespace
}  // namespace gx
