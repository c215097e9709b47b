// Auto-reset events and waiting on several of them with a time-out.
//
// An event is either set or not. Set() wakes one waiter, which consumes the
// signal (the event goes back to "not set"); a Set() with nobody waiting stays
// pending until the next wait. WaitAny() waits on a list of events and tells
// which one fired.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <initializer_list>
#include <mutex>

namespace qelgui::platform {

class AutoResetEvent {
 public:
  AutoResetEvent() = default;
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  void Set();
  void Reset();
  // True when the event was set within the time-out (and is now consumed).
  bool Wait(std::chrono::milliseconds timeout);
  // Peeks without consuming; for tests and diagnostics.
  bool IsSet() const;

 private:
  friend int WaitAny(std::initializer_list<AutoResetEvent*>, std::chrono::milliseconds);
  bool signaled_ = false;  // guarded by the process-wide event lock
};

constexpr int kWaitTimeout = -1;

// Waits until one of the events is set. Returns the index of the event that
// fired (the first set one in list order, which is consumed) or kWaitTimeout.
// Null entries are skipped.
int WaitAny(std::initializer_list<AutoResetEvent*> events, std::chrono::milliseconds timeout);

}  // namespace qelgui::platform
