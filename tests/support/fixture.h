#pragma once

// Builds the three data files of a game from a few lines of description.
// Every byte that a description does not name holds a pattern that depends on
// the record and the offset, so that a test sees any byte the program should
// have carried but did not.

#include <cstdint>
#include <string>
#include <vector>

namespace gx::fixture {

struct Ship {
  int number = 1;
  std::string name = "Ship";
  std::int16_t owner = 0;
  std::uint16_t sector = 1;
  std::uint8_t inUse = 1;
  std::uint8_t classCode = 1;
  std::uint8_t makerCode = 1;
};

struct Player {
  int number = 1;
  std::string name = "Player";
  std::uint16_t sector = 1;
  std::uint16_t ship = 0;
  std::uint8_t inUse = 1;
  std::uint16_t lossMark = 0;
};

struct Corp {
  int number = 1;
  std::string name = "Corp";
};

using Bytes = std::vector<std::uint8_t>;

class GameData {
 public:
  // Makes a file hold exactly this many whole records (record 1 included);
  // records added read as empty ones with patterned bytes after the name.
  GameData& shipRecords(int records);
  GameData& playerRecords(int records);
  GameData& corpRecords(int records);

  // Each fills the record of its number, growing the file to reach it.
  GameData& add(const Ship& ship);
  GameData& add(const Player& player);
  GameData& add(const Corp& corp);

  // Writes GXCORP.DAT, GXSHIP.DAT and GXUSER.DAT into dir.
  void writeTo(const std::string& dir) const;
  // The three files as dir holds them.
  static GameData readFrom(const std::string& dir);
  bool operator==(const GameData&) const = default;

  Bytes corpFile;
  Bytes shipFile;
  Bytes playerFile;
};

// A game described in text, one statement a line ('#' begins a comment):
//   ship-records N | player-records N | corp-records N
//   ship-bytes N | player-bytes N | corp-bytes N   (cuts or grows the file to
//                                                 N bytes; grown bytes are 0x41)
//   ship N name="Nomad" owner=3 sector=345 in-use=1 class=2 maker=1
//   player N name="Vega" sector=99 ship=12 in-use=1 loss-mark=0
//   corp N name="Star Guild"
// Fields left out keep the defaults of Ship, Player and Corp; in a name, \xNN
// stands for the byte NN and \\ and \" for themselves. Throws
// std::invalid_argument naming the line that it cannot read.
GameData parseGame(const std::string& text);

// The pattern byte at an offset of a record.
std::uint8_t patternByte(int record, std::size_t offset);

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);

// The bytes of number n (record n + 1) in a file of records of this length.
Bytes recordOf(const Bytes& file, int number, std::size_t length);

}  // namespace gx::fixture
