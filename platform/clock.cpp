/*
 * Sends calendar time, sleeping and the millisecond tick through one swappable Clock pointer that
 * holds the system clock unless a test sets its own; every free function reads the pointer once
 * per call.
 */
#include "platform/clock.h"

#include <atomic>
#include <thread>

namespace qelgui::platform {
namespace {

class SystemClock final : public Clock {
 public:
  CalendarTime Now() override {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // Example: 1700000000123 ms gives 1700000000 seconds and 123 milliseconds.
    return CalendarTime{ms / 1000, static_cast<int>(ms % 1000)};
  }
  void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  uint32_t TickMs() override {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps the low 32 bits of a steady count, which calendar changes do not move; it wraps after
    // about 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }
};

SystemClock systemClock;
std::atomic<Clock*> current{&systemClock};

}  // namespace

CalendarTime CalendarNow() { return current.load()->Now(); }
void SleepMs(uint32_t ms) { current.load()->Sleep(std::chrono::milliseconds(ms)); }
uint32_t TickMs() { return current.load()->TickMs(); }

// Null puts the system clock back.
void SetClockForTesting(Clock* clock) { current.store(clock != nullptr ? clock : &systemClock); }

}  // namespace qelgui::platform
