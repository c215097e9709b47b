#include "platform/event.h"

namespace qelgui::platform {
namespace {

// Events are few and signalled rarely (a notification per received burst, a
// stop per link operation), so one lock and one condition variable serve them
// all; waiters re-check their own events after every wake-up.
std::mutex& EventLock() {
  static std::mutex m;
  return m;
}
std::condition_variable& EventSignal() {
  static std::condition_variable cv;
  return cv;
}

}  // namespace

void AutoResetEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(EventLock());
    signaled_ = true;
  }
  EventSignal().notify_all();
}

void AutoResetEvent::Reset() {
  std::lock_guard<std::mutex> lock(EventLock());
  signaled_ = false;
}

bool AutoResetEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(EventLock());
  return signaled_;
}

bool AutoResetEvent::Wait(std::chrono::milliseconds timeout) {
  return WaitAny({this}, timeout) == 0;
}

int WaitAny(std::initializer_list<AutoResetEvent*> events, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(EventLock());
  for (;;) {
    int index = 0;
    for (AutoResetEvent* e : events) {
      if (e != nullptr && e->signaled_) {
        e->signaled_ = false;
        return index;
      }
      ++index;
    }
    if (EventSignal().wait_until(lock, deadline) == std::cv_status::timeout) {
      // One last look: a Set() may have landed together with the time-out.
      index = 0;
      for (AutoResetEvent* e : events) {
        if (e != nullptr && e->signaled_) {
          e->signaled_ = false;
          return index;
        }
        ++index;
      }
      return kWaitTimeout;
    }
  }
}

}  // namespace qelgui::platform
