#include "fixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "data/player_record.h"
#include "data/ship_record.h"

namespace gx::fixture {

namespace {

constexpr std::size_t kShipLength = 156;
constexpr std::size_t kPlayerLength = 1426;
constexpr std::size_t kCorpLength = 110;

void put16(Bytes& file, std::size_t at, std::uint16_t value) {
  file[at] = static_cast<std::uint8_t>(value & 0xFF);
  file[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putName(Bytes& file, std::size_t at, const std::string& name) {
  if (name.size() > 255) throw std::invalid_argument("a name has at most 255 characters");
  file[at] = static_cast<std::uint8_t>(name.size());
  for (std::size_t k = 0; k < name.size() && k < 41; ++k) file[at + 1 + k] = static_cast<std::uint8_t>(name[k]);
}

// Grows the file to hold records records; each new record is patterned, with
// an empty name. A new player record names no ship either.
void grow(Bytes& file, std::size_t length, int records, bool isPlayerFile) {
  std::size_t wanted = length * static_cast<std::size_t>(records);
  if (file.size() >= wanted) return;
  // A trailing partial record is completed first.
  std::size_t start = file.size() / length * length;
  file.resize(wanted);
  for (std::size_t at = start; at < wanted; ++at) {
    file[at] = patternByte(static_cast<int>(at / length) + 1, at % length);
  }
  for (std::size_t at = start; at < wanted; at += length) {
    file[at] = 0;
    if (isPlayerFile) put16(file, at + PlayerRecord::kShipNumber, 0);
  }
}

}  // namespace

std::uint8_t patternByte(int record, std::size_t offset) {
  return static_cast<std::uint8_t>(0xA5 ^ (offset * 31 + static_cast<std::size_t>(record) * 17));
}

GameData& GameData::shipRecords(int records) {
  if (shipFile.size() > kShipLength * static_cast<std::size_t>(records)) shipFile.resize(kShipLength * records);
  grow(shipFile, kShipLength, records, false);
  return *this;
}

GameData& GameData::playerRecords(int records) {
  if (playerFile.size() > kPlayerLength * static_cast<std::size_t>(records)) playerFile.resize(kPlayerLength * records);
  grow(playerFile, kPlayerLength, records, true);
  return *this;
}

GameData& GameData::corpRecords(int records) {
  if (corpFile.size() > kCorpLength * static_cast<std::size_t>(records)) corpFile.resize(kCorpLength * records);
  grow(corpFile, kCorpLength, records, false);
  return *this;
}

GameData& GameData::add(const Ship& ship) {
  grow(shipFile, kShipLength, ship.number + 1, false);
  const std::size_t at = kShipLength * static_cast<std::size_t>(ship.number);
  putName(shipFile, at + ShipRecord::kName, ship.name);
  shipFile[at + ShipRecord::kInUse] = ship.inUse;
  put16(shipFile, at + ShipRecord::kSector, ship.sector);
  put16(shipFile, at + ShipRecord::kOwner, static_cast<std::uint16_t>(ship.owner));
  shipFile[at + ShipRecord::kClassCode] = ship.classCode;
  shipFile[at + ShipRecord::kMakerCode] = ship.makerCode;
  return *this;
}

GameData& GameData::add(const Player& player) {
  grow(playerFile, kPlayerLength, player.number + 1, true);
  const std::size_t at = kPlayerLength * static_cast<std::size_t>(player.number);
  putName(playerFile, at + PlayerRecord::kName, player.name);
  put16(playerFile, at + PlayerRecord::kLossMark, player.lossMark);
  put16(playerFile, at + PlayerRecord::kSector, player.sector);
  playerFile[at + PlayerRecord::kInUse] = player.inUse;
  put16(playerFile, at + PlayerRecord::kShipNumber, player.ship);
  return *this;
}

GameData& GameData::add(const Corp& corp) {
  grow(corpFile, kCorpLength, corp.number + 1, false);
  putName(corpFile, kCorpLength * static_cast<std::size_t>(corp.number), corp.name);
  return *this;
}

void GameData::writeTo(const std::string& dir) const {
  writeFile(dir + "/GXCORP.DAT", corpFile);
  writeFile(dir + "/GXSHIP.DAT", shipFile);
  writeFile(dir + "/GXUSER.DAT", playerFile);
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes recordOf(const Bytes& file, int number, std::size_t length) {
  Bytes record(length, 0);
  const std::size_t at = length * static_cast<std::size_t>(number);
  for (std::size_t k = 0; k < length && at + k < file.size(); ++k) record[k] = file[at + k];
  return record;
}

}  // namespace gx::fixture
