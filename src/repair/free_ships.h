#pragma once

#include <cstdint>
#include <vector>

namespace gx {

// Which ship numbers may take a new ship in this run. The scans mark the
// free records and take away those that must never be written; the search
// takes the lowest free number for each new ship and records the ships it
// built. A number once taken never becomes free again, with one exception:
// where another writer appended ships since the scan, the number just
// beyond the file's new end may be opened.
class FreeShips {
 public:
  FreeShips() = default;
  // Numbers 1 to shipCount, none of them free yet.
  explicit FreeShips(std::int32_t shipCount);

  // Record n was found free. (Inline, with take: the scans call them for
  // every record.)
  void markFree(std::int32_t n) {
    free_.set(n);
    if (n < lowestCandidate_) lowestCandidate_ = n;
  }
  // Record n may not take a new ship from now on: an active player is aboard
  // it, its record is cut short, it was undeleted, or another writer put a
  // ship there.
  void take(std::int32_t n) { free_.clear(n); }
  // This run wrote a new ship at n: taken, and built by the run.
  void built(std::int32_t n);

  // The lowest free number, or 0 when none is.
  std::int32_t lowest();
  bool isFree(std::int32_t n) const { return n > 0 && n < size() && free_.has(n); }
  bool builtThisRun(std::int32_t n) const { return n > 0 && n < size() && built_.has(n); }

  // Whether n, the number just beyond the ship file's end as it is now, may
  // be opened: it lies past every number known, within the ship numbers
  // (32767), and the end is not that of this run's own last append.
  bool mayOpenPastEnd(std::int32_t n) const;
  // REQUIRES: mayOpenPastEnd(n). Makes n known and free.
  void openPastEnd(std::int32_t n);

 private:
  // A bit for each number 0 to size - 1, all clear at first.
  class Bits {
   public:
    Bits() = default;
    explicit Bits(std::int32_t size) { resize(size); }
    // REQUIRES: 0 <= n < size (as for the rest).
    bool has(std::int32_t n) const { return (words_[word(n)] & bit(n)) != 0; }
    void set(std::int32_t n) { words_[word(n)] |= bit(n); }
    void clear(std::int32_t n) { words_[word(n)] &= ~bit(n); }
    // Grows to size bits (no fewer than before); those it adds are clear.
    void resize(std::int32_t size) {
      size_ = size;
      words_.resize((static_cast<std::size_t>(size) + 63) / 64, 0);
    }
    std::int32_t size() const { return size_; }

   private:
    static std::size_t word(std::int32_t n) { return static_cast<std::uint32_t>(n) / 64; }
    static std::uint64_t bit(std::int32_t n) { return std::uint64_t{1} << (static_cast<std::uint32_t>(n) % 64); }
    std::vector<std::uint64_t> words_;
    std::int32_t size_ = 0;
  };

  std::int32_t size() const { return free_.size(); }

  // Per number 0..: a new ship may be written there. (A bit each: the
  // largest game's are 4 KiB, one page.)
  Bits free_;
  // Per number 0..: a new ship was written there in this run.
  Bits built_;
  // No free number lies below this: markFree lowers it, and lowest() moves
  // it up past the numbers taken.
  std::int32_t lowestCandidate_ = 1;
};

}  // namespace gx
