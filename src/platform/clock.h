#pragma once

#include "text/calendar.h"

namespace gx {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading now() = 0;
};

// The system's local time.
class SystemClock : public Clock {
 public:
  ClockReading now() override;
};

}  // namespace gx
