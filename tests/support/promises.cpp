#include "promises.h"

#include <algorithm>
#include <set>

namespace gx::testing {

namespace {

constexpr std::size_t kShip = 156;
constexpr std::size_t kPlayer = 1426;

// The ship numbers of the "Created ship ... in record N " lines.
std::set<std::size_t> createdShips(const std::string& out, std::size_t* lines) {
  std::set<std::size_t> numbers;
  *lines = 0;
  const std::string marker = ") in record ";
  for (std::size_t at = out.find("Created ship '"); at != std::string::npos; at = out.find("Created ship '", at + 1)) {
    ++*lines;
    const std::size_t end = out.find("\r\n", at);
    const std::size_t number = out.rfind(marker, end);
    if (number == std::string::npos || number < at) continue;
    numbers.insert(std::stoul(out.substr(number + marker.size(), end - number - marker.size())));
  }
  return numbers;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

GameFiles GameFiles::readFrom(const std::string& dir) {
  return {fixture::readFile(dir + "/GXCORP.DAT"), fixture::readFile(dir + "/GXSHIP.DAT"),
          fixture::readFile(dir + "/GXUSER.DAT")};
}

void GameFiles::writeTo(const std::string& dir) const {
  fixture::writeFile(dir + "/GXCORP.DAT", corp);
  fixture::writeFile(dir + "/GXSHIP.DAT", ship);
  fixture::writeFile(dir + "/GXUSER.DAT", player);
}

std::string brokenPromise(const GameFiles& before, const GameFiles& after, const std::string& out, int exitStatus) {
  if (exitStatus != 0 && exitStatus != 2) return "exit status " + std::to_string(exitStatus);
  if (exitStatus == 0 && !out.ends_with("\r\nGXSHPFIX Ended\r\n")) return "a normal end without the closing line";
  if (after.corp != before.corp) return "the corporation file changed";
  if (after.player.size() != before.player.size()) return "the player file changed its length";

  const std::size_t yes = count(out, "(Y/N) Y\r\n");
  if (yes == 0 && (after.ship != before.ship || after.player != before.player)) {
    return "a file changed although no question was answered Y";
  }
  std::size_t createdLines = 0;
  const std::set<std::size_t> created = createdShips(out, &createdLines);
  if (created.size() != createdLines) return "two new ships under one number, or a line without its number";

  if (after.ship.size() < before.ship.size()) return "the ship file shrank";
  if (after.ship.size() != before.ship.size()) {
    const std::size_t last = before.ship.size() / kShip;
    if (!created.contains(last) || after.ship.size() != (last + 1) * kShip) {
      return "the ship file grew other than by a new ship past its end";
    }
  }

  const std::size_t ships = after.ship.size() / kShip + 1;
  for (std::size_t n = 1; n < ships; ++n) {
    const fixture::Bytes old = fixture::recordOf(before.ship, static_cast<int>(n), kShip);
    const fixture::Bytes now = fixture::recordOf(after.ship, static_cast<int>(n), kShip);
    if (old == now) continue;
    if (created.contains(n)) {
      if (old[0] != 0 && old[88] != 0) return "a new ship over ship " + std::to_string(n) + ", which was not free";
      continue;
    }
    for (std::size_t k = 0; k < kShip; ++k) {
      if (old[k] != now[k] && (k != 88 || now[k] != 1)) {
        return "ship " + std::to_string(n) + " changed in byte " + std::to_string(k);
      }
    }
  }

  const std::size_t players = before.player.size() / kPlayer;
  for (std::size_t p = 1; p < players; ++p) {
    const fixture::Bytes old = fixture::recordOf(before.player, static_cast<int>(p), kPlayer);
    const fixture::Bytes now = fixture::recordOf(after.player, static_cast<int>(p), kPlayer);
    if (old == now) continue;
    for (std::size_t k = 0; k < kPlayer; ++k) {
      if (old[k] != now[k] && k != 1418 && k != 1419) {
        return "player " + std::to_string(p) + " changed in byte " + std::to_string(k);
      }
    }
    if (!created.contains(static_cast<std::size_t>(now[1418] | now[1419] << 8))) {
      return "player " + std::to_string(p) + " moved onto a ship that was not created";
    }
  }
  // Record 1 of the player file and any partial record after the last are never written.
  if (!std::equal(before.player.begin(), before.player.begin() + static_cast<std::ptrdiff_t>(std::min(kPlayer, before.player.size())),
                  after.player.begin())) {
    return "record 1 of the player file changed";
  }
  return "";
}

FuzzCase decodeFuzzCase(const std::uint8_t* data, std::size_t size) {
  FuzzCase c;
  std::size_t lengths[3] = {0, 0, 0};
  std::size_t at = 0;
  for (std::size_t& length : lengths) {
    if (at + 2 <= size) length = static_cast<std::size_t>(data[at] | data[at + 1] << 8);
    at += 2;
  }
  at = std::min(at, size);
  fixture::Bytes* files[3] = {&c.files.corp, &c.files.ship, &c.files.player};
  for (int k = 0; k < 3; ++k) {
    const std::size_t take = std::min(lengths[k], size - at);
    files[k]->assign(data + at, data + at + take);
    at += take;
  }
  c.keys.assign(reinterpret_cast<const char*>(data + at), size - at);
  return c;
}

fixture::Bytes encodeFuzzCase(const FuzzCase& c) {
  fixture::Bytes out;
  for (const fixture::Bytes* file : {&c.files.corp, &c.files.ship, &c.files.player}) {
    out.push_back(static_cast<std::uint8_t>(file->size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(file->size() >> 8));
  }
  for (const fixture::Bytes* file : {&c.files.corp, &c.files.ship, &c.files.player}) {
    out.insert(out.end(), file->begin(), file->end());
  }
  out.insert(out.end(), c.keys.begin(), c.keys.end());
  return out;
}

}  // namespace gx::testing
