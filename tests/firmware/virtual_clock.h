// A clock for tests of waits measured in seconds: the millisecond tick moves
// only when someone sleeps, by the time slept, and a sleep returns at once.
// The calendar time stays the system's.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace qelgui::testing {

class VirtualClock : public platform::Clock {
 public:
  VirtualClock() { platform::SetClockForTesting(this); }
  ~VirtualClock() override { platform::SetClockForTesting(nullptr); }

  platform::CalendarTime Now() override {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return platform::CalendarTime{ms / 1000, static_cast<int>(ms % 1000)};
  }
  void Sleep(std::chrono::milliseconds duration) override {
    now_ += static_cast<uint32_t>(duration.count());
    std::this_thread::yield();
  }
  uint32_t TickMs() override { return now_.load(); }

 private:
  std::atomic<uint32_t> now_{1000};
};

}  // namespace qelgui::testing
