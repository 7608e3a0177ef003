/*
 * Turns the one-byte class and maker codes of a ship record into display text. Each lookup expands
 * its short table into 256 ready strings on first use, then only indexes them.
 */
#include "repair/name_tables.h"

namespace gx {

// A name's position is its code, so reordering would rename existing ships: code 1 is the Merchant
// Cruiser.
const std::array<const char*, 20> ClassNameTable = {
    "*** Escape Pod ***", "Merchant Cruiser",   "Scout Maurader",  "Missle Frigate",     "BattleShip",
    "Corporate Flagship", "Colonial Transport", "CargoTran",       "Merchant Freighter", "Imperial Starship",
    "Havoc GunStar",      "StarMaster",         "Constellation",   "T'Khasi Orion",      "Tholian Sentinel",
    "Taurean Mule",       "Interdictor Cruise", "Assualt Trader",  "Battle Cruiser",     "Dreadnought",
};

// New ships draw codes 0 to 26, so Kvertoo is the last maker they can get.
const std::array<const char*, 30> MakerNameTable = {
    "Markham Space Technologies ",
    "High Velocity Ltd ",
    "Mainstay Ltd ",
    "Martel Matra ",
    "Pescador ",
    "Mammongam ",
    "IonStream ",
    "AldenShrike ",
    "QuadStar ",
    "Antarian ",
    "Bitubo ",
    "4 Dragons Ltd ",
    "Seechlange ",
    "Bofors ",
    "Murene ",
    "Talos ",
    "Axis Industries ",
    "Provornyy ",
    "Dzerhinsky ",
    "Sovremenny ",
    "Sverdlov ",
    "Impetuoso ",
    "Animoso ",
    "Le Richelieu ",
    "Yokotisaki ",
    "Martin Ind ",
    "Kvertoo ",
    "Ferrengi ",
    "",
    "",
};

namespace {

// The text for every one of the 256 codes, made once.
using CodeTexts = std::array<std::string, 256>;

template <std::size_t N>
CodeTexts codeTexts(const std::array<const char*, N>& table, const char* unknown, const char* after) {
  CodeTexts texts;
  for (std::size_t code = 0; code < texts.size(); ++code) {
    // Class code 20, the first past its table, becomes "<<Unknown class 20>>".
    texts[code] = code < N ? table[code] : unknown + std::to_string(code) + after;
  }
  return texts;
}

}  // namespace

const std::string& className(std::uint8_t code) {
  // Being static, the texts outlive the call and the returned reference stays good; a uint8_t
  // cannot index past 255.
  static const CodeTexts texts = codeTexts(ClassNameTable, "<<Unknown class ", ">>");
  return texts[code];
}

const std::string& makerName(std::uint8_t code) {
  // The blank after ">>" keeps an unknown maker apart from the class name printed next.
  static const CodeTexts texts = codeTexts(MakerNameTable, "<<Unknown maker ", ">> ");
  return texts[code];
}

}  // namespace gx
