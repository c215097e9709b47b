// One timer thread per emulated driver: runs the box's delayed work (late
// answers, bytes that reach the host after their wire time, the CAN trace
// cycle, plug notices) at its due time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace qelgui::emu {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

class Scheduler {
 public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // Runs task on the timer thread at (or as soon as possible after) due.
  // Tasks run without any scheduler lock held, in due order; the thread
  // starts with the first task. Safe to call under a box's lock.
  void At(TimePoint due, std::function<void()> task);
  // Stops the thread (tasks not yet due are dropped) and waits for it.
  void Stop();
  // While held, no task runs, due or not (a timer thread that runs late);
  // released, every task due runs, in due order, and the release returns
  // when those have run (a test knows they ran before its next step; a
  // release from a task does not wait).
  void Hold(bool held);

 private:
  struct Entry {
    TimePoint due;
    uint64_t order;  // keeps tasks with the same due time in the order given
    std::function<void()> task;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
  };
  void Run();

  std::mutex lock_;  // guards queue_, nextOrder_, stopping_, held_, running_ and the start of thread_
  std::condition_variable wake_;
  std::condition_variable ran_;  // a task has run (Hold waits for the due ones)
  std::priority_queue<Entry, std::vector<Entry>, Later> queue_;
  uint64_t nextOrder_ = 0;
  bool stopping_ = false;
  bool held_ = false;
  bool running_ = false;  // a task taken from the queue runs
  std::thread thread_;
};

}  // namespace qelgui::emu
