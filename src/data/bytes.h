#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace gx {

// The little-endian reads of a record's fields, over the bytes that Record
// (the class deriving from this one) holds or views.
template <typename Record>
class RecordReads {
 protected:
  std::uint8_t u8(std::size_t offset) const { return data()[offset]; }
  std::uint16_t u16(std::size_t offset) const {
    const std::uint8_t* b = data() + offset;
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::int16_t i16(std::size_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
  std::uint32_t u32(std::size_t offset) const {
    const std::uint8_t* b = data() + offset;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  std::span<const std::uint8_t> field(std::size_t offset, std::size_t width) const {
    return std::span<const std::uint8_t>(data() + offset, width);
  }

 private:
  const std::uint8_t* data() const { return static_cast<const Record&>(*this).bytes().data(); }
};

// A record of the game's files: exactly Length bytes, read and written whole,
// with little-endian fields at fixed offsets. Bytes that no accessor names are
// kept exactly as read.
template <std::size_t Length>
class RecordBytes : public RecordReads<RecordBytes<Length>> {
 public:
  static constexpr std::size_t kLength = Length;

  // Every byte NUL.
  RecordBytes() : bytes_{} {}
  // For a record that a read is about to fill, every byte of it (the scans
  // read tens of thousands): its bytes are not set first.
  struct ToBeRead {};
  explicit RecordBytes(ToBeRead) {}
  // A copy of these bytes.
  explicit RecordBytes(std::span<const std::uint8_t, Length> bytes) { std::ranges::copy(bytes, bytes_.begin()); }

  std::span<std::uint8_t, Length> bytes() { return bytes_; }
  std::span<const std::uint8_t, Length> bytes() const { return bytes_; }

 protected:
  using RecordReads<RecordBytes<Length>>::field;
  void setU8(std::size_t offset, std::uint8_t value) { bytes_[offset] = value; }
  void setU16(std::size_t offset, std::uint16_t value) {
    bytes_[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void setI16(std::size_t offset, std::int16_t value) { setU16(offset, static_cast<std::uint16_t>(value)); }
  void setU32(std::size_t offset, std::uint32_t value) {
    for (std::size_t k = 0; k < 4; ++k) bytes_[offset + k] = static_cast<std::uint8_t>(value >> (8 * k));
  }
  void fill(std::size_t offset, std::size_t width, std::uint8_t value) {
    std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), width, value);
  }
  std::span<std::uint8_t> field(std::size_t offset, std::size_t width) {
    return std::span<std::uint8_t>(bytes_).subspan(offset, width);
  }

 private:
  std::array<std::uint8_t, Length> bytes_;
};

// A record read where it lies, in a block read ahead, without a copy: the
// reads of RecordBytes and no writes, good while the block holds it.
template <std::size_t Length>
class RecordView : public RecordReads<RecordView<Length>> {
 public:
  static constexpr std::size_t kLength = Length;
  explicit RecordView(std::span<const std::uint8_t, Length> bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t, Length> bytes() const { return bytes_; }

 private:
  std::span<const std::uint8_t, Length> bytes_;
};

// Every record begins with its name: a counted text of 41 characters.
inline constexpr std::size_t kNameWidth = 42;

}  // namespace gx
