#pragma once

// The keys that the decoder makes of a script of bytes, written out: a byte
// key as itself, {seq} for one refused key (a sequence), {esc} for Esc.

#include <string>

#include "fake_platform.h"
#include "platform/key_reader.h"

namespace gx::testing {

inline std::string keysOf(KeyReader& reader) {
  std::string keys;
  for (Key key = reader.next(); key.kind != Key::Kind::kEnd; key = reader.next()) {
    if (key.kind == Key::Kind::kSequence) {
      keys += "{seq}";
    } else if (key.byte == 0x1B) {
      keys += "{esc}";
    } else {
      keys += static_cast<char>(key.byte);
    }
  }
  return keys;
}

inline std::string decodedKeys(const std::string& bytes, KeyInput input = KeyInput::kScript) {
  ScriptedBytes source(bytes);
  KeyReader reader(source, input);
  return keysOf(reader);
}

}  // namespace gx::testing
