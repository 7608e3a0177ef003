#pragma once

#include <array>
#include <cstdint>

#include "text/calendar.h"

namespace gx {

// The creation stamp of a new ship: a count byte of 28, then
// "hh:mm:ss AM Www Mmm d,  yyyy" with the year 1912 + the two-digit year.
using Stamp = std::array<std::uint8_t, 29>;

// The stamp of one clock reading, taken to the nearest second. When that
// rounding carries past midnight the date moves on to the next day with it.
Stamp timeDateStamp(const ClockReading& reading);

}  // namespace gx
