// Calendar time, sleeping and the millisecond tick. The system clock serves by
// default; tests may put a clock of their own in its place.
#pragma once

#include <chrono>
#include <cstdint>

namespace qelgui::platform {

struct CalendarTime {
  int64_t seconds = 0;       // since the epoch
  int milliseconds = 0;      // 0..999
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual CalendarTime Now() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
  virtual uint32_t TickMs() = 0;  // wraps like a 32-bit millisecond counter
};

CalendarTime CalendarNow();
void SleepMs(uint32_t ms);
uint32_t TickMs();

// Test hook: replaces the system clock (nullptr restores it). Not thread-safe
// against concurrent use of the clock; set it before threads start.
void SetClockForTesting(Clock* clock);

}  // namespace qelgui::platform
