#include "emulator/scheduler.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace qelgui::emu {

namespace {
constexpr auto kSpinWindow = std::chrono::microseconds(150);
}  // namespace

Scheduler::~Scheduler() { Stop(); }

void Scheduler::At(TimePoint due, std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (stopping_) return;
    const bool first = queue_.empty() || due < queue_.top().due;
    queue_.push(Entry{due, nextOrder_++, std::move(task)});
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { Run(); });
      return;
    }
    if (!first) return;  // the thread already waits for an earlier task
  }
  wake_.notify_one();
}

void Scheduler::Stop() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(lock_);
    stopping_ = true;
    thread = std::move(thread_);
  }
  wake_.notify_one();
  ran_.notify_all();
  if (thread.joinable()) thread.join();
  std::lock_guard<std::mutex> lock(lock_);
  while (!queue_.empty()) queue_.pop();
}

void Scheduler::Hold(bool held) {
  std::unique_lock<std::mutex> lock(lock_);
  held_ = held;
  wake_.notify_one();
  ran_.notify_all();  // a release waiting elsewhere ends at a new hold
  if (held || !thread_.joinable() || std::this_thread::get_id() == thread_.get_id()) return;
  // Tasks queued later, due later than now, are not waited for.
  const TimePoint released = SteadyClock::now();
  ran_.wait(lock, [this, released] {
    return stopping_ || held_ || (!running_ && (queue_.empty() || queue_.top().due > released));
  });
}

void Scheduler::Run() {
#ifdef __linux__
  // Wire times of single bytes are tens of microseconds; the default timer
  // slack (50 us) would make every timed answer late by about that much.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
#endif
  std::unique_lock<std::mutex> lock(lock_);
  while (!stopping_) {
    if (queue_.empty() || held_) {
      wake_.wait(lock);
      continue;
    }
    const TimePoint due = queue_.top().due;
    const TimePoint now = SteadyClock::now();
    if (now < due) {
      // A timed wait wakes tens of microseconds late, about a byte's time at
      // 230400 Bd: sleep until shortly before the due time, then spin.
      if (due - now > kSpinWindow) {
        wake_.wait_until(lock, due - kSpinWindow);
      } else {
        lock.unlock();
        while (SteadyClock::now() < due) std::this_thread::yield();
        lock.lock();
      }
      continue;
    }
    std::function<void()> task = std::move(const_cast<Entry&>(queue_.top()).task);
    queue_.pop();
    running_ = true;
    lock.unlock();
    task();
    lock.lock();
    running_ = false;
    ran_.notify_all();
  }
}

}  // namespace qelgui::emu
