#pragma once

// What a run may have done to the three files, checked from the files before
// and after and the transcript: the promises that hold whatever the files
// hold and whatever keys were pressed.

#include <cstdint>
#include <string>

#include "fixture.h"

namespace gx::testing {

struct GameFiles {
  fixture::Bytes corp;
  fixture::Bytes ship;
  fixture::Bytes player;

  static GameFiles readFrom(const std::string& dir);
  void writeTo(const std::string& dir) const;
};

// An empty text when every promise held, else what was broken.
std::string brokenPromise(const GameFiles& before, const GameFiles& after, const std::string& out, int exitStatus);

// The input of the fuzz target: three little-endian 16-bit lengths, the
// corporation, ship and player files of those lengths (cut short where the
// input ends), then the keys.
struct FuzzCase {
  GameFiles files;
  std::string keys;
};
FuzzCase decodeFuzzCase(const std::uint8_t* data, std::size_t size);
fixture::Bytes encodeFuzzCase(const FuzzCase& c);

}  // namespace gx::testing
