// The scan's findings as units: which numbers may take a new ship, the
// occupancy lists, and the opening of a record file.

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

#include "platform/files.h"
#include "repair/free_ships.h"
#include "repair/occupancy.h"

namespace gx {
namespace {

TEST(FreeShips, TheLowestFreeNumberIsTakenAndNumbersTakenStayTaken) {
  FreeShips free(6);
  EXPECT_EQ(free.lowest(), 0);  // none marked free yet
  // Numbers 1, 3 and 6 are never marked, so lowest() passes over them: after 2 is taken the answer
  // is 4, not 3.
  for (const std::int32_t n : {2, 4, 5}) free.markFree(n);
  EXPECT_EQ(free.lowest(), 2);
  free.take(2);  // an active player aboard, say
  EXPECT_EQ(free.lowest(), 4);
  free.built(4);
  EXPECT_TRUE(free.builtThisRun(4));
  EXPECT_FALSE(free.isFree(4));
  EXPECT_FALSE(free.builtThisRun(5));
  EXPECT_EQ(free.lowest(), 5);
  free.take(5);
  // 0 is no ship number here but the answer for "none free", the same as before anything was
  // marked.
  EXPECT_EQ(free.lowest(), 0);
  // Nothing makes a taken number free again but a number past every one known.
  EXPECT_FALSE(free.isFree(2));
  // The bounds on both sides: 0 is never free, and 7 lies past the 6 known numbers and has not
  // been opened.
  EXPECT_FALSE(free.isFree(0));
  EXPECT_FALSE(free.isFree(7));
}

// With 6 known numbers, 7 may be opened, but not once the run itself has built ship 6: then 7 is
// past the end only through the run's own append, and 8 is the first that may be opened. 32768 is
// refused because ship numbers end at 32767.
TEST(FreeShips, OnlyANumberPastEveryKnownOneMayBeOpened) {
  struct Case {
    const char* what;
    std::int32_t builtLast;  // 0: none
    std::int32_t n;
    bool mayOpen;
  } cases[] = {
      {"a known number", 0, 6, false},
      {"the number just past the known ones", 0, 7, true},
      {"a number further past them", 0, 9, true},
      {"just past the run's own last append", 6, 7, false},
      {"further past the run's own last append", 6, 8, true},
      {"past the ship numbers", 0, 32768, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeShips free(6);
    if (c.builtLast != 0) free.built(c.builtLast);
    EXPECT_EQ(free.mayOpenPastEnd(c.n), c.mayOpen);
    if (!c.mayOpen) continue;
    free.openPastEnd(c.n);
    // No number was marked free, so the opened one is the only candidate. Opening it does not
    // count as building it; only built() does that, and it also uses the number up.
    EXPECT_EQ(free.lowest(), c.n);
    EXPECT_FALSE(free.builtThisRun(c.n));
    free.built(c.n);
    EXPECT_EQ(free.lowest(), 0);
  }
}

TEST(OccupancyLists, OwnerFirstThenPlayersInIncreasingNumber) {
  OccupancyLists lists(4);
  lists.reservePlayers(10);
  lists.addOwner(1, 7);
  // A negative owner is kept as it stands and still comes first in the list.
  lists.addOwner(3, -1000);
  // Players are added in increasing number across all ships, so ship 3 gets 2 and then 9 although
  // player 5 of ship 1 comes between them.
  lists.addPlayer(3, 2);
  lists.addPlayer(1, 5);
  lists.addPlayer(3, 9);
  lists.addPlayer(4, 10);
  // The lists are read only after seal(), once every owner and player has been added.
  lists.seal();
  const auto numbers = [&](std::int32_t i) {
    const OccupancyList list = lists[i];
    std::vector<std::int32_t> numbers;
    for (std::size_t k = 0; k < list.size(); ++k) numbers.push_back(list[k]);
    return numbers;
  };
  EXPECT_EQ(numbers(0), std::vector<std::int32_t>{});
  EXPECT_EQ(numbers(1), (std::vector<std::int32_t>{7, 5}));
  EXPECT_EQ(numbers(2), std::vector<std::int32_t>{});
  EXPECT_EQ(numbers(3), (std::vector<std::int32_t>{-1000, 2, 9}));
  EXPECT_EQ(numbers(4), std::vector<std::int32_t>{10});  // players, and no owner
}

TEST(OpenRecordFile, ReadWriteElseWriteElseReadOnlyAfterARefusalOfTheAccess) {
  using Tries = std::vector<std::pair<FileAccess, int>>;
  struct Case {
    const char* what;
    bool readOnly;
    // The three errors are errno values that the scripted opener returns for each access, with 0
    // for success.
    int readWriteError;
    int writeError;
    int readError;
    int result;
    Tries tried;  // each access tried, with the write refusal it was given
  } cases[] = {
      {"read and write", false, 0, 0, 0, 0, {{FileAccess::kReadWrite, 0}}},
      {"write alone", false, EACCES, 0, 0, 0, {{FileAccess::kReadWrite, 0}, {FileAccess::kWriteOnly, 0}}},
      {"read alone, keeping why writing was refused", false, EROFS, EROFS, 0, 0,
       {{FileAccess::kReadWrite, 0}, {FileAccess::kWriteOnly, 0}, {FileAccess::kReadOnly, EROFS}}},
      {"no access at all", false, EACCES, EACCES, EACCES, EACCES,
       {{FileAccess::kReadWrite, 0}, {FileAccess::kWriteOnly, 0}, {FileAccess::kReadOnly, EACCES}}},
      {"a failure that is no refusal is not tried again", false, ENOENT, 0, 0, ENOENT, {{FileAccess::kReadWrite, 0}}},
      {"a check-only run reads alone", true, 0, 0, 0, 0, {{FileAccess::kReadOnly, EROFS}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tries tried;
    // Stands in for the real open: it notes each access with the refusal handed to it, then
    // returns the scripted error. With EROFS, EROFS, 0 the third try is read-only, is handed EROFS
    // and succeeds, so the result is 0.
    const int result = openRecordFileWith(c.readOnly, [&](FileAccess access, int writeRefusal) {
      tried.emplace_back(access, writeRefusal);
      return access == FileAccess::kReadWrite ? c.readWriteError
             : access == FileAccess::kWriteOnly ? c.writeError
                                                 : c.readError;
    });
    EXPECT_EQ(result, c.result);
    // Comparing the whole list also catches an extra try, such as a write-only one after ENOENT.
    EXPECT_EQ(tried, c.tried);
  }
}

}  // namespace
}  // namespace gx
