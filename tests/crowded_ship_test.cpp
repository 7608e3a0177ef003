// The crowded-ship fix: who stays, who is asked, and which ship number he gets.

#include "transcript.h"

namespace gx::testing {
namespace {

using fixture::Corp;
using fixture::Player;
using fixture::Ship;

// Reduces each run's output to one string of questions, so that a case can state its whole outcome
// as a literal.
class CrowdedShipTest : public RunTest {
 protected:
  // The questions and "Cannot fix" lines of a run, without the reports.
  static std::string asked(const std::string& out) {
    // Each pass leaves pos at the start of the line just taken, so the next search finds the
    // ending that closes it. Text before the first line ending and an unfinished last line are
    // left out.
    std::string result;
    std::size_t pos = 0;
    while ((pos = out.find("\r\n", pos)) != std::string::npos) {
      pos += 2;
      std::size_t end = out.find("\r\n", pos);
      if (end == std::string::npos) break;
      std::string line = out.substr(pos, end - pos);
      // Searching backwards from position 0 can match only at the start of the line, which makes
      // this a prefix test.
      if (line.rfind("Do you want to give ", 0) == 0 || line.rfind("*** Cannot fix", 0) == 0) result += line + "|";
    }
    return result;
  }
};

// Ann and Cy share the ship's sector 20 and Bo is in 21. Owner 2 therefore keeps Bo despite his
// sector, while owner -11 keeps Ann and Cy and only Bo is asked about.
TEST_F(CrowdedShipTest, WhoStaysAboard) {
  struct Case {
    const char* what;
    std::int16_t owner;
    const char* asked;
  } cases[] = {
      {"the private owner stays", 2,
       "Do you want to give Ann a new ship? (Y/N) N|Do you want to give Cy a new ship? (Y/N) N|"},
      {"an owner who is elsewhere keeps nobody", 9,
       "Do you want to give Ann a new ship? (Y/N) N|Do you want to give Bo a new ship? (Y/N) N|"
       "Do you want to give Cy a new ship? (Y/N) N|"},
      {"owner 0 keeps nobody", 0,
       "Do you want to give Ann a new ship? (Y/N) N|Do you want to give Bo a new ship? (Y/N) N|"
       "Do you want to give Cy a new ship? (Y/N) N|"},
      {"a corporation keeps those in its ship's sector", -11, "Do you want to give Bo a new ship? (Y/N) N|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    TempDir here;
    fixture::GameData data;
    data.shipRecords(3).playerRecords(4).corpRecords(2);
    data.add(Corp{.number = 1, .name = "Guild"});
    data.add(Ship{.number = 1, .name = "Busy", .owner = c.owner, .sector = 20});
    data.add(Player{.number = 1, .name = "Ann", .sector = 20, .ship = 1});
    data.add(Player{.number = 2, .name = "Bo", .sector = 21, .ship = 1});
    data.add(Player{.number = 3, .name = "Cy", .sector = 20, .ship = 1});
    // He is in the ship's sector but names ship 0, so he is not aboard and his ownership keeps
    // nobody.
    data.add(Player{.number = 9, .name = "Owner", .sector = 20, .ship = 0});
    data.writeTo(here.path());
    RunOptions options;
    // Three answers cover the longest case, in which all three players are asked about.
    options.keys = "nnn";
    RunResult result = runInProcess(here.path(), options);
    EXPECT_EQ(asked(result.out), c.asked) << c.what;
    // Every question is answered no, so both files must still match the bytes written before the
    // run.
    EXPECT_EQ(fixture::readFile(here.file("GXSHIP.DAT")), data.shipFile) << c.what;
    EXPECT_EQ(fixture::readFile(here.file("GXUSER.DAT")), data.playerFile) << c.what;
  }
}

}  // namespace
}  // namespace gx::testing
