// A long task of the user interface run as a sequence of steps on a thread
// of its own: a start, a repeated step and a closing operation, with
// progress, done and result events to the window that owns it and a cancel
// request from that window. The window inherits WorkerThreadHandler, which
// holds the running worker and the lock shared with it.
//
// The body here needs no toolkit: the window runs it on a detached toolkit
// thread that deletes it (firmware/ui/worker_runner.h) and turns the events
// into toolkit events; tests and benchmarks run it on a thread of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace qelgui {

// Result codes of Start, Step and the whole run.
constexpr int kWorkerGoOn = 0;
constexpr int kWorkerDone = -1;
constexpr int kWorkerError = -2;
constexpr int kWorkerStopped = -3;  // set only by a cancel request

constexpr int kWorkerEventId = 201;

// Where the worker's events go. Called on the worker thread; each call gets
// its own copy of the text and must not block.
class WorkerEventSink {
 public:
  virtual ~WorkerEventSink() = default;
  virtual void PostProgress(int id, int progress, const std::string& status) = 0;  // EVT_WORKER_PROGRESS
  virtual void PostDone(int id) = 0;                                                // EVT_WORKER_DONE
  virtual void PostResult(int id, int result, const std::string& error) = 0;        // EVT_WORKER_RESULT
};

class WorkerThread;

class WorkerThreadHandler {
 public:
  WorkerThreadHandler() = default;
  WorkerThreadHandler(const WorkerThreadHandler&) = delete;
  WorkerThreadHandler& operator=(const WorkerThreadHandler&) = delete;

  // A set worker pointer means a worker runs.
  bool WorkerRunning() const;
  // The window's cancel request. True when the worker took it (its result is
  // then -3); false when no worker runs or the worker no longer allows it
  // (the worker closes it itself, and always once its steps have ended).
  bool RequestCancel();

  // Guards worker and the running worker's cancelRequested, cancelAllowed
  // and result.
  mutable std::mutex lock;
  WorkerThread* worker = nullptr;  // set by the window that creates a worker, cleared by its destructor
};

class WorkerThread {
 public:
  WorkerThread(WorkerThreadHandler* handler, WorkerEventSink* eventSink);
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  // Clears the handler's worker pointer, then runs the hook set with
  // AtDestruction (the handler and its window may go right after).
  virtual ~WorkerThread();

  // The thread's body: Start, Step until done, the done event, Finish, a
  // pause of 250 ms, the result event. Returns 0.
  int Entry();

  // The result so far (under the handler's lock).
  int Result() const;

 protected:
  virtual int Start() = 0;
  virtual int Step() = 0;
  virtual int Finish() { return 0; }

  void setStatus(const std::string& text) { status_ = text; }
  void setError(const std::string& text) { error_ = text; }
  void PostProgress();
  // From here on a cancel request is refused. False when one came first.
  bool CloseCancel();
  void AtDestruction(std::function<void()> hook) { atDestruction_ = std::move(hook); }

  int progress = 0;  // 0 to 100, sent with each progress event
  uint32_t startTime = 0;  // the millisecond tick at which Entry began

 private:
  friend class WorkerThreadHandler;

  std::string status_;
  std::string error_;
  WorkerThreadHandler* const handler_;
  WorkerEventSink* const eventSink_;
  const int eventId_ = kWorkerEventId;
  bool cancelRequested_ = false;  // guarded by handler_->lock
  bool cancelAllowed_ = true;     // guarded by handler_->lock
  int result_ = kWorkerGoOn;      // guarded by handler_->lock
  std::function<void()> atDestruction_;
};

}  // namespace qelgui
