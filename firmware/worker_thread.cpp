#include "firmware/worker_thread.h"

#include "platform/clock.h"

namespace qelgui {

bool WorkerThreadHandler::WorkerRunning() const {
  std::lock_guard<std::mutex> guard(lock);
  return worker != nullptr;
}

bool WorkerThreadHandler::RequestCancel() {
  std::lock_guard<std::mutex> guard(lock);
  if (worker == nullptr || !worker->cancelAllowed_) return false;
  worker->cancelRequested_ = true;
  worker->result_ = kWorkerStopped;
  return true;
}

WorkerThread::WorkerThread(WorkerThreadHandler* handler, WorkerEventSink* eventSink)
    : handler_(handler), eventSink_(eventSink) {}

WorkerThread::~WorkerThread() {
  {
    std::lock_guard<std::mutex> guard(handler_->lock);
    if (handler_->worker == this) handler_->worker = nullptr;
  }
  if (atDestruction_) atDestruction_();
}

int WorkerThread::Result() const {
  std::lock_guard<std::mutex> guard(handler_->lock);
  return result_;
}

bool WorkerThread::CloseCancel() {
  std::lock_guard<std::mutex> guard(handler_->lock);
  cancelAllowed_ = false;
  return !cancelRequested_;
}

void WorkerThread::PostProgress() {
  std::string text;
  text.swap(status_);
  if (eventSink_ != nullptr) eventSink_->PostProgress(eventId_, progress, text);
}

int WorkerThread::Entry() {
  startTime = platform::TickMs();
  progress = 0;
  PostProgress();

  // A cancel request wins over the result of the call that was running; a
  // result that ends the steps closes cancels at once, so a cancel that
  // comes after it (before the loop sees it) cannot turn it into a stop.
  auto take = [this](int result) {
    std::lock_guard<std::mutex> guard(handler_->lock);
    if (cancelRequested_) return;
    result_ = result;
    if (result != kWorkerGoOn) cancelAllowed_ = false;
  };
  auto goOn = [this] {
    std::lock_guard<std::mutex> guard(handler_->lock);
    return !cancelRequested_ && result_ == kWorkerGoOn;
  };

  take(Start());
  while (goOn()) {
    take(Step());
    PostProgress();
  }
  // The steps have ended, and with them the result: a cancel that comes
  // later (while Finish runs) is refused and the result stands.
  CloseCancel();
  if (eventSink_ != nullptr) eventSink_->PostDone(eventId_);

  if (Finish() == kWorkerError) {
    std::lock_guard<std::mutex> guard(handler_->lock);
    result_ = kWorkerError;
  }
  platform::SleepMs(250);
  const int result = Result();
  if (eventSink_ != nullptr) eventSink_->PostResult(eventId_, result, result == kWorkerError ? error_ : std::string());
  return 0;
}

}  // namespace qelgui
