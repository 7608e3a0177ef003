#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/console.h"
#include "text/counted_text.h"

namespace gx {

// One line of the report, put together in place and printed whole: a piece
// is a copy into the line, not a call on the console (a long report is made
// of hundreds of thousands of pieces). A line longer than its room is
// printed in parts; a line not ended is not printed.
class ReportLine {
 public:
  explicit ReportLine(Console& console) : console_(console) {}
  ReportLine(const ReportLine&) = delete;
  ReportLine& operator=(const ReportLine&) = delete;

  ReportLine& text(std::string_view piece) {
    if (piece.size() > kRoom - size_) return spill(piece);
    if (piece.empty()) return *this;  // its data may be null, which memcpy may not be given
    std::memcpy(bytes_ + size_, piece.data(), piece.size());
    size_ += piece.size();
    return *this;
  }
  // A number in decimal, with a minus sign when negative.
  ReportLine& number(std::int32_t n) {
    if (kRoom - size_ < kMostDigits) send();
    size_ = static_cast<std::size_t>(std::to_chars(bytes_ + size_, bytes_ + kRoom, n).ptr - bytes_);
    return *this;
  }
  // A stored name (a counted text field) as the console shows names.
  ReportLine& name(std::span<const std::uint8_t> field) {
    const std::string_view stored = countedText(field);
    if (stored.size() * NameTranslator::kMostBytesShown > kRoom - size_) send();
    if (stored.size() * NameTranslator::kMostBytesShown > kRoom) return text(console_.names()(stored));
    size_ += console_.names().showInto(bytes_ + size_, stored);
    return *this;
  }
  // Ends the line (CR LF) and prints it.
  void end() {
    text("\r\n");
    send();
  }
  // Prints what the line holds so far, unended (a question).
  void send() {
    console_.print(std::string_view(bytes_, size_));
    size_ = 0;
  }

 private:
  static constexpr std::size_t kRoom = 256;
  static constexpr std::size_t kMostDigits = 11;  // -2147483648

  ReportLine& spill(std::string_view piece) {
    send();
    if (piece.size() > kRoom) {
      console_.print(piece);
      return *this;
    }
    return text(piece);
  }

  Console& console_;
  char bytes_[kRoom];
  std::size_t size_ = 0;
};

}  // namespace gx
