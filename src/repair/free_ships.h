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
    free_[static_cast<std::size_t>(n)] = true;
    if (n < lowestCandidate_) lowestCandidate_ = n;
  }
  // Record n may not take a new ship from now on: an active player is aboard
  // it, its record is cut short, it was undeleted, or another writer put a
  // ship there.
  void take(std::int32_t n) { free_[static_cast<std::size_t>(n)] = false; }
  // This run wrote a new ship at n: taken, and built by the run.
  void built(std::int32_t n);

  // The lowest free number, or 0 when none is.
  std::int32_t lowest();
  bool isFree(std::int32_t n) const { return n > 0 && n < size() && free_[static_cast<std::size_t>(n)]; }
  bool builtThisRun(std::int32_t n) const { return n > 0 && n < size() && built_[static_cast<std::size_t>(n)]; }

  // Whether n, the number just beyond the ship file's end as it is now, may
  // be opened: it lies past every number known, within the ship numbers
  // (32767), and the end is not that of this run's own last append.
  bool mayOpenPastEnd(std::int32_t n) const;
  // REQUIRES: mayOpenPastEnd(n). Makes n known and free.
  void openPastEnd(std::int32_t n);

 private:
  std::int32_t size() const { return static_cast<std::int32_t>(free_.size()); }

  // Per number 0..: a new ship may be written there. (A bit each: the
  // largest game's are 4 KiB, one page.)
  std::vector<bool> free_;
  // Per number 0..: a new ship was written there in this run.
  std::vector<bool> built_;
  // No free number lies below this: markFree lowers it, and lowest() moves
  // it up past the numbers taken.
  std::int32_t lowestCandidate_ = 1;
};

}  // namespace gx
