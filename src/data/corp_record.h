#pragma once

#include "data/bytes.h"

namespace gx {

// A corporation of GXCORP.DAT (110 bytes); only its name is read.
class CorpRecord : public RecordBytes<110> {
 public:
  std::span<const std::uint8_t> name() const { return field(0, kNameWidth); }
  bool isEmpty() const { return u8(0) == 0; }
};

}  // namespace gx
