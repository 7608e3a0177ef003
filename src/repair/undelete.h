#pragma once

#include <cstdint>

#include "data/data_file.h"
#include "data/ship_record.h"

namespace gx {

// What became of an undelete.
enum class Undeleted : std::uint8_t {
  kYes,           // its in-use byte set, durable, and read back so
  kChanged,       // the record changed since it was reported: left alone
  kAlreadyInUse,  // in use already (only its sector makes it count as deleted): nothing to write
  kOverwritten,   // written, and undone by another writer right after: his
  kFailed,        // the write, or a read before it, failed (failure): nothing of it stands but what failure says
  kUnread,        // durable, but reading it back failed (failure): it stands
};

struct [[nodiscard]] UndeleteOutcome {
  Undeleted kind = Undeleted::kChanged;
  WriteFailure failure{};
};

// Undeletes ship i of ships, reported as reported: its in-use byte alone,
// and only while the record is as reported, up to the moment of the write,
// so that whatever the game writes into the rest of it afterwards stays.
// REQUIRES: a signal hold, from before the call until its outcome is said.
UndeleteOutcome undeleteShip(DataFile& ships, std::int32_t i, const ShipRecord& reported);

}  // namespace gx
