/*
 * Builds the three data files as byte vectors, either through chained calls or from a small text
 * language, and moves them to and from a directory. Records without stated contents get a pattern
 * computed from their place, so a test can tell untouched bytes from written ones. parseGame
 * splits each line into a Statement and applies it at once through the same GameData methods that
 * tests call, so the order of statements matters. Malformed statements throw with their line
 * number.
 */
#include "data/corp_record.h"
#include "fixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "data/player_record.h"
#include "data/ship_record.h"

namespace gx::fixture {

namespace {


// Low byte first: 0x1234 is stored as 34 12.
void put16(Bytes& file, std::size_t at, std::uint16_t value) {
  file[at] = static_cast<std::uint8_t>(value & 0xFF);
  file[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A length byte, then the characters. The length is stored as given but at most 41 characters
// follow it, so a name of 50 leaves a length of 50 and does not run into the fields behind. Bytes
// after a shorter name keep what they held.
void putName(Bytes& file, std::size_t at, const std::string& name) {
  if (name.size() > 255) throw std::invalid_argument("a name has at most 255 characters");
  file[at] = static_cast<std::uint8_t>(name.size());
  for (std::size_t k = 0; k < name.size() && k < 41; ++k) file[at + 1 + k] = static_cast<std::uint8_t>(name[k]);
}

// Grows the file to hold records records; each new record is patterned, with
// an empty name. A new player record names no ship either.
void grow(Bytes& file, std::size_t length, int records, bool isPlayerFile) {
  std::size_t wanted = length * static_cast<std::size_t>(records);
  // Growing never shortens a file or touches its whole records.
  if (file.size() >= wanted) return;
  // A trailing partial record is completed first.
  std::size_t start = file.size() / length * length;
  // start was rounded down to a record boundary, so the bytes of a partial record are patterned
  // over as well: 200 bytes of 156-byte records, grown to two, are rewritten from 156 to 311.
  file.resize(wanted);
  for (std::size_t at = start; at < wanted; ++at) {
    // The pattern counts records from 1, while add counts from 0: ship 3 lies in the record
    // patterned as 4.
    file[at] = patternByte(static_cast<int>(at / length) + 1, at % length);
  }
  for (std::size_t at = start; at < wanted; at += length) {
    file[at] = 0;
    if (isPlayerFile) put16(file, at + PlayerRecord::kShipNumber, 0);
  }
}

}  // namespace

// The sum is cut to its low byte: record 1 at offset 0 gives 0xA5 ^ 0x11 = 0xB4. As 31 is odd, 256
// offsets in a row give 256 different bytes, so data shifted within a record shows up.
std::uint8_t patternByte(int record, std::size_t offset) {
  return static_cast<std::uint8_t>(0xA5 ^ (offset * 31 + static_cast<std::size_t>(record) * 17));
}

// Sets the exact count: a longer file is cut, a shorter one grown, and whole records within the
// count keep their contents. Calling it after add can therefore drop ships.
GameData& GameData::shipRecords(int records) {
  if (shipFile.size() > ShipRecord::kLength * static_cast<std::size_t>(records)) shipFile.resize(ShipRecord::kLength * records);
  grow(shipFile, ShipRecord::kLength, records, false);
  return *this;
}

GameData& GameData::playerRecords(int records) {
  if (playerFile.size() > PlayerRecord::kLength * static_cast<std::size_t>(records)) playerFile.resize(PlayerRecord::kLength * records);
  grow(playerFile, PlayerRecord::kLength, records, true);
  return *this;
}

GameData& GameData::corpRecords(int records) {
  if (corpFile.size() > CorpRecord::kLength * static_cast<std::size_t>(records)) corpFile.resize(CorpRecord::kLength * records);
  grow(corpFile, CorpRecord::kLength, records, false);
  return *this;
}

// Ship n starts at n times the record length, so the file needs n + 1 records; adding ship 3 to an
// empty file also creates records 0 to 2 as patterned fill. Bytes outside the fields set here keep
// the pattern, or their old contents when the same number is added again.
GameData& GameData::add(const Ship& ship) {
  grow(shipFile, ShipRecord::kLength, ship.number + 1, false);
  const std::size_t at = ShipRecord::kLength * static_cast<std::size_t>(ship.number);
  putName(shipFile, at + ShipRecord::kName, ship.name);
  shipFile[at + ShipRecord::kInUse] = ship.inUse;
  put16(shipFile, at + ShipRecord::kSector, ship.sector);
  // A negative owner is stored in two's complement, -1 as 0xFFFF.
  put16(shipFile, at + ShipRecord::kOwner, static_cast<std::uint16_t>(ship.owner));
  shipFile[at + ShipRecord::kClassCode] = ship.classCode;
  shipFile[at + ShipRecord::kMakerCode] = ship.makerCode;
  return *this;
}

GameData& GameData::add(const Player& player) {
  // Players skipped over get an empty name and ship number 0, so they refer to no ship.
  grow(playerFile, PlayerRecord::kLength, player.number + 1, true);
  const std::size_t at = PlayerRecord::kLength * static_cast<std::size_t>(player.number);
  putName(playerFile, at + PlayerRecord::kName, player.name);
  put16(playerFile, at + PlayerRecord::kLossMark, player.lossMark);
  put16(playerFile, at + PlayerRecord::kSector, player.sector);
  playerFile[at + PlayerRecord::kInUse] = player.inUse;
  put16(playerFile, at + PlayerRecord::kShipNumber, player.ship);
  return *this;
}

GameData& GameData::add(const Corp& corp) {
  grow(corpFile, CorpRecord::kLength, corp.number + 1, false);
  putName(corpFile, CorpRecord::kLength * static_cast<std::size_t>(corp.number), corp.name);
  return *this;
}

// The directory must exist already. A failure throws at once and leaves the files written before
// it in place.
void GameData::writeTo(const std::string& dir) const {
  writeFile(dir + "/GXCORP.DAT", corpFile);
  writeFile(dir + "/GXSHIP.DAT", shipFile);
  writeFile(dir + "/GXUSER.DAT", playerFile);
}

// Takes the bytes as they are, partial records included; a file that can't be read throws.
GameData GameData::readFrom(const std::string& dir) {
  GameData game;
  game.corpFile = readFile(dir + "/GXCORP.DAT");
  game.shipFile = readFile(dir + "/GXSHIP.DAT");
  game.playerFile = readFile(dir + "/GXUSER.DAT");
  return game;
}

namespace {

// One line split up but not yet interpreted. Fields stay a list rather than a map, so a repeated
// key survives and the later value wins when they are applied.
struct Statement {
  std::string verb;
  std::vector<std::string> words;                   // after the verb, before the first field
  std::vector<std::pair<std::string, std::string>> fields;  // key=value, in order
};

// Returns an empty verb for a blank or comment line, which the caller skips.
Statement parseLine(const std::string& line, int lineNumber) {
  // Builds the exception and leaves the throw to the caller, so each exit is visible where it
  // happens.
  const auto fail = [&](const std::string& why) {
    return std::invalid_argument("line " + std::to_string(lineNumber) + ": " + why + ": " + line);
  };
  Statement st;
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  };
  while (true) {
    skipBlanks();
    // A # opens a comment only where a word would start; within a word or value it is an ordinary
    // character.
    if (at >= line.size() || line[at] == '#') break;
    std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '=') ++at;
    std::string word = line.substr(start, at - start);
    // The value must follow the = directly: after "name=" and a blank it is empty. Stepping over
    // the = also moves the loop on when the word before it is empty.
    if (at < line.size() && line[at] == '=') {
      ++at;
      std::string value;
      // Quotes let a value hold blanks, and backslash escapes work only inside them.
      if (at < line.size() && line[at] == '"') {
        ++at;
        while (true) {
          if (at >= line.size()) throw fail("a name without its closing quote");
          char c = line[at++];
          if (c == '"') break;
          if (c != '\\') {
            value += c;
            continue;
          }
          if (at >= line.size()) throw fail("a backslash at the end");
          char e = line[at++];
          // Two hex digits give one byte, so \x41 is the letter A and a name can hold unprintable
          // bytes. With fewer than two characters left, this falls through to the unknown escape.
          if (e == 'x' && at + 2 <= line.size()) {
            value += static_cast<char>(std::stoi(line.substr(at, 2), nullptr, 16));
            at += 2;
          } else if (e == '\\' || e == '"') {
            value += e;
          } else {
            throw fail("an unknown escape");
          }
        }
      } else {
        start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        value = line.substr(start, at - start);
      }
      // Fields and plain words may be mixed: the first plain word is the verb and later ones go to
      // words, even after a field.
      st.fields.emplace_back(word, value);
    } else if (st.verb.empty()) {
      st.verb = word;
    } else {
      st.words.push_back(word);
    }
  }
  return st;
}

}  // namespace

GameData parseGame(const std::string& text) {
  GameData game;
  std::size_t begin = 0;
  int lineNumber = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    // The last line needs no newline; begin then passes the end of the text and the loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    ++lineNumber;
    const Statement st = parseLine(line, lineNumber);
    if (st.verb.empty()) continue;
    const auto fail = [&](const std::string& why) {
      return std::invalid_argument("line " + std::to_string(lineNumber) + ": " + why + ": " + line);
    };
    // The one word is a record number, a record count or a byte length, depending on the verb.
    if (st.words.size() != 1) throw fail("one number expected after " + st.verb);
    long n = 0;
    try {
      n = std::stol(st.words[0]);
    } catch (const std::exception&) {
      throw fail("not a number");
    }
    // Reads a decimal number and turns a failed conversion into an error naming the line. The
    // callers cast the result to the field's width without a range check, so owner=65535 and
    // owner=-1 both give -1.
    const auto number = [&](const std::string& value) {
      try {
        return std::stol(value);
      } catch (const std::exception&) {
        throw fail("not a number: " + value);
      }
    };
    const auto noFields = [&] {
      if (!st.fields.empty()) throw fail(st.verb + " takes no fields");
    };
    // Sets a length in bytes, which need not be whole records: player-records 1 and then
    // player-bytes 2426 leaves 1000 bytes of a second record. Added bytes are 0x41, not the
    // pattern.
    const auto resize = [&](Bytes& file) {
      noFields();
      file.resize(static_cast<std::size_t>(n), 0x41);
    };
    if (st.verb == "ship-records") {
      noFields();
      game.shipRecords(static_cast<int>(n));
    } else if (st.verb == "player-records") {
      noFields();
      game.playerRecords(static_cast<int>(n));
    } else if (st.verb == "corp-records") {
      noFields();
      game.corpRecords(static_cast<int>(n));
    } else if (st.verb == "ship-bytes") {
      resize(game.shipFile);
    } else if (st.verb == "player-bytes") {
      resize(game.playerFile);
    } else if (st.verb == "corp-bytes") {
      resize(game.corpFile);
    } else if (st.verb == "ship") {
      // Fields the line leaves out keep the defaults of Ship.
      Ship ship{.number = static_cast<int>(n)};
      // An unknown key is an error, so a misspelt field can't pass unnoticed as a default.
      for (const auto& [key, value] : st.fields) {
        if (key == "name") ship.name = value;
        else if (key == "owner") ship.owner = static_cast<std::int16_t>(number(value));
        else if (key == "sector") ship.sector = static_cast<std::uint16_t>(number(value));
        else if (key == "in-use") ship.inUse = static_cast<std::uint8_t>(number(value));
        else if (key == "class") ship.classCode = static_cast<std::uint8_t>(number(value));
        else if (key == "maker") ship.makerCode = static_cast<std::uint8_t>(number(value));
        else throw fail("a ship has no field " + key);
      }
      game.add(ship);
    } else if (st.verb == "player") {
      Player player{.number = static_cast<int>(n)};
      for (const auto& [key, value] : st.fields) {
        if (key == "name") player.name = value;
        else if (key == "sector") player.sector = static_cast<std::uint16_t>(number(value));
        else if (key == "ship") player.ship = static_cast<std::uint16_t>(number(value));
        else if (key == "in-use") player.inUse = static_cast<std::uint8_t>(number(value));
        else if (key == "loss-mark") player.lossMark = static_cast<std::uint16_t>(number(value));
        else throw fail("a player has no field " + key);
      }
      game.add(player);
    } else if (st.verb == "corp") {
      Corp corp{.number = static_cast<int>(n)};
      for (const auto& [key, value] : st.fields) {
        if (key == "name") corp.name = value;
        else throw fail("a corporation has no field " + key);
      }
      game.add(corp);
    } else {
      throw fail("unknown statement " + st.verb);
    }
  }
  return game;
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators take each byte as it is, where formatted reading would skip
  // whitespace.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open makes the write fail too, so this one check covers both.
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Numbers count from 0, as in add. Bytes beyond the end of the file read as zero: record 0 of a
// 155-byte file at length 156 ends in one zero, and a record wholly past the end is all zeros.
Bytes recordOf(const Bytes& file, int number, std::size_t length) {
  Bytes record(length, 0);
  const std::size_t at = length * static_cast<std::size_t>(number);
  for (std::size_t k = 0; k < length && at + k < file.size(); ++k) record[k] = file[at + k];
  return record;
}

}  // namespace gx::fixture
