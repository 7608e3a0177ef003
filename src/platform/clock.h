#pragma once

namespace gx {

// One reading of the local clock and calendar, taken at one moment.
struct ClockReading {
  int year = 0;   // four digits
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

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
