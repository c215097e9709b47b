// The worker thread framework: what a worker's Start, Step and Finish
// results and a cancel request make of its events and its result.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firmware/worker_thread.h"
#include "tests/firmware/virtual_clock.h"

namespace qelgui {
namespace {

// Events as text: "P<progress>:<status>", "D", "R<result>:<error>".
class Recorder : public WorkerEventSink {
 public:
  void PostProgress(int id, int progress, const std::string& status) override {
    Add(id, "P" + std::to_string(progress) + ":" + status);
    if (onProgress) onProgress(progress);
  }
  // Runs as a progress event is posted, as the window's handling of it would.
  std::function<void(int progress)> onProgress;
  void PostDone(int id) override { Add(id, "D"); }
  void PostResult(int id, int result, const std::string& error) override {
    Add(id, "R" + std::to_string(result) + ":" + error);
  }
  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
  }
  void Add(int id, const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(id == kWorkerEventId ? text : "bad id " + std::to_string(id));
  }

 private:
  mutable std::mutex lock_;  // guards events_
  std::vector<std::string> events_;
};

constexpr int kNone = -100;
constexpr int kInFinish = 100;  // a call number: while Finish runs

struct Script {
  int start = kWorkerGoOn;
  std::vector<int> steps;    // results of the steps in turn
  int finish = 0;
  int cancelIn = kNone;      // 0: while Start runs, n: while step n runs, or kInFinish
  int closeCancelIn = kNone; // the worker refuses cancels from this call on
};

class ScriptedWorker : public WorkerThread {
 public:
  ScriptedWorker(WorkerThreadHandler* handler, Recorder* sink, Script script)
      : WorkerThread(handler, sink), sink_(sink), script_(std::move(script)) {
    setStatus("begin");
  }
  using WorkerThread::AtDestruction;
  bool cancelAccepted = false;
  bool cancelTried = false;
  int resultSeenByFinish = kNone;
  WorkerThreadHandler* handler = nullptr;

 protected:
  int Start() override {
    Call(0);
    if (script_.start == kWorkerError) setError("start failed");
    return script_.start;
  }
  int Step() override {
    const int n = ++steps_;
    Call(n);
    progress = n * 10;
    if (n == 2) setStatus("second");
    const int result = n <= static_cast<int>(script_.steps.size()) ? script_.steps[n - 1] : kWorkerDone;
    if (result == kWorkerError) setError("step failed");
    return result;
  }
  int Finish() override {
    Call(kInFinish);
    resultSeenByFinish = Result();
    sink_->Add(kWorkerEventId, "F");
    if (script_.finish == kWorkerError) setError("finish failed");
    return script_.finish;
  }

 private:
  void Call(int n) {
    if (n == script_.closeCancelIn) CloseCancel();
    if (n == script_.cancelIn) {
      cancelTried = true;
      cancelAccepted = handler->RequestCancel();
    }
  }
  Recorder* sink_;
  Script script_;
  int steps_ = 0;
};

struct WorkerCase {
  const char* name;
  Script script;
  std::vector<std::string> events;
  bool cancelAccepted;
};

// The window handles the progress event that follows the step that failed:
// an abort pressed then comes after the steps have ended and is refused, so
// the step's error stands.
TEST(WorkerThread, ACancelAfterTheLastStepsProgressLeavesItsError) {
  testing::VirtualClock clock;
  WorkerThreadHandler handler;
  Recorder sink;
  Script script;
  script.steps = {0, kWorkerError};
  auto* worker = new ScriptedWorker(&handler, &sink, script);
  worker->handler = &handler;
  {
    std::lock_guard<std::mutex> guard(handler.lock);
    handler.worker = worker;
  }
  bool cancelAccepted = false;
  sink.onProgress = [&](int progress) {
    if (progress == 20) cancelAccepted = handler.RequestCancel();
  };
  std::thread thread([worker] { worker->Entry(); });
  thread.join();
  EXPECT_FALSE(cancelAccepted);
  EXPECT_EQ(sink.Events(), (std::vector<std::string>{"P0:begin", "P10:", "P20:second", "D", "F", "R-2:step failed"}));
  delete worker;
}

TEST(WorkerThread, ResultsAndCancelsMakeTheEventSequence) {
  testing::VirtualClock clock;
  const std::vector<WorkerCase> cases = {
      {"start done: no step", {kWorkerDone, {}, 0}, {"P0:begin", "D", "F", "R-1:"}, false},
      {"start error skips the steps", {kWorkerError, {}, 0}, {"P0:begin", "D", "F", "R-2:start failed"}, false},
      {"steps until done; a status travels once",
       {kWorkerGoOn, {0, 0, -1}, 0},
       {"P0:begin", "P10:", "P20:second", "P30:", "D", "F", "R-1:"},
       false},
      {"step error", {kWorkerGoOn, {0, -2}, 0}, {"P0:begin", "P10:", "P20:second", "D", "F", "R-2:step failed"}, false},
      {"finish error after success", {kWorkerGoOn, {-1}, -2}, {"P0:begin", "P10:", "D", "F", "R-2:finish failed"}, false},
      {"cancel during start", {kWorkerGoOn, {}, 0, 0}, {"P0:begin", "D", "F", "R-3:"}, true},
      {"cancel wins over a step's done", {kWorkerGoOn, {0, -1}, 0, 2}, {"P0:begin", "P10:", "P20:second", "D", "F", "R-3:"}, true},
      {"cancel wins over a step's error", {kWorkerGoOn, {0, -2}, 0, 2}, {"P0:begin", "P10:", "P20:second", "D", "F", "R-3:"}, true},
      {"cancel wins over a step's go-on", {kWorkerGoOn, {0, 0, 0}, 0, 1}, {"P0:begin", "P10:", "D", "F", "R-3:"}, true},
      {"a finish error turns a cancel into an error", {kWorkerGoOn, {0}, -2, 1}, {"P0:begin", "P10:", "D", "F", "R-2:finish failed"}, true},
      // Once the steps have ended the result stands: a late cancel (the user's
      // abort while the update closes) does not turn an error into a stop.
      {"cancel after the steps ended with an error is refused", {kWorkerError, {}, 0, kInFinish},
       {"P0:begin", "D", "F", "R-2:start failed"}, false},
      {"cancel after the steps succeeded is refused", {kWorkerGoOn, {-1}, 0, kInFinish},
       {"P0:begin", "P10:", "D", "F", "R-1:"}, false},
      {"cancel refused once the worker has closed it",
       {kWorkerGoOn, {0, 0, -1}, 0, 2, 1},
       {"P0:begin", "P10:", "P20:second", "P30:", "D", "F", "R-1:"},
       false},
  };
  for (const WorkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerThreadHandler handler;
    Recorder sink;
    auto* worker = new ScriptedWorker(&handler, &sink, c.script);
    worker->handler = &handler;
    bool hookRan = false;
    bool pointerClearedFirst = false;
    worker->AtDestruction([&] {
      hookRan = true;
      pointerClearedFirst = !handler.WorkerRunning();
    });
    {
      std::lock_guard<std::mutex> guard(handler.lock);
      handler.worker = worker;
    }
    ScriptedWorker* seen = worker;
    std::thread thread([worker] {
      worker->Entry();
    });
    thread.join();
    EXPECT_EQ(sink.Events(), c.events);
    EXPECT_EQ(seen->cancelAccepted, c.cancelAccepted);
    EXPECT_EQ(seen->cancelTried, c.script.cancelIn != kNone);
    if (c.script.cancelIn != kNone && c.cancelAccepted) { EXPECT_EQ(seen->resultSeenByFinish, kWorkerStopped); }
    EXPECT_TRUE(handler.WorkerRunning());  // until the worker is gone
    delete worker;
    EXPECT_FALSE(handler.WorkerRunning());
    EXPECT_TRUE(hookRan);
    EXPECT_TRUE(pointerClearedFirst);
    EXPECT_FALSE(handler.RequestCancel()) << "no worker: nothing to cancel";
  }
}

}  // namespace
}  // namespace qelgui
