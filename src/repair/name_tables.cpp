#include "repair/name_tables.h"

namespace gx {

const std::array<const char*, 20> ClassNameTable = {
    "*** Escape Pod ***", "Merchant Cruiser",   "Scout Maurader",  "Missle Frigate",     "BattleShip",
    "Corporate Flagship", "Colonial Transport", "CargoTran",       "Merchant Freighter", "Imperial Starship",
    "Havoc GunStar",      "StarMaster",         "Constellation",   "T'Khasi Orion",      "Tholian Sentinel",
    "Taurean Mule",       "Interdictor Cruise", "Assualt Trader",  "Battle Cruiser",     "Dreadnought",
};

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

std::string className(std::uint8_t code) {
  if (code < ClassNameTable.size()) return ClassNameTable[code];
  return "<<Unknown class " + std::to_string(code) + ">>";
}

std::string makerName(std::uint8_t code) {
  if (code < MakerNameTable.size()) return MakerNameTable[code];
  return "<<Unknown maker " + std::to_string(code) + ">> ";
}

}  // namespace gx
