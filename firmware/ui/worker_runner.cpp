/*
 * Turns a worker's progress, done and result calls into toolkit events queued to a window, and
 * runs a worker on a detached toolkit thread. RunDetachedWorker hands worker and sink to a
 * DetachedWorker, whose Entry runs the worker's body and whose destruction, once that body has
 * returned, deletes the worker and then the sink.
 */
#include "firmware/ui/worker_runner.h"

#include <wx/thread.h>

#include <atomic>

namespace qelgui {

wxDEFINE_EVENT(EVT_WORKER_PROGRESS, wxCommandEvent);
wxDEFINE_EVENT(EVT_WORKER_DONE, wxThreadEvent);
wxDEFINE_EVENT(EVT_WORKER_RESULT, wxThreadEvent);

namespace {

std::atomic<bool> failCreation{false};

class DetachedWorker : public wxThread {
 public:
  DetachedWorker(std::unique_ptr<WorkerThread> worker, std::unique_ptr<WorkerEventSink> sink)
      : wxThread(wxTHREAD_DETACHED), worker_(std::move(worker)), sink_(std::move(sink)) {}
  // The worker goes first: its destructor is the last to touch its window.
  ~DetachedWorker() override {
    // The worker keeps a raw pointer to the sink, so the sink is deleted only after the worker is
    // gone.
    worker_.reset();
    sink_.reset();
  }

 protected:
  ExitCode Entry() override {
    worker_->Entry();
    return nullptr;
  }

 private:
  std::unique_ptr<WorkerThread> worker_;
  std::unique_ptr<WorkerEventSink> sink_;
};

}  // namespace

void WxWorkerEventSink::PostProgress(int id, int progress, const std::string& status) {
  auto* event = new wxCommandEvent(EVT_WORKER_PROGRESS, id);
  event->SetInt(progress);
  event->SetString(wxString::FromUTF8(status.data(), status.size()));
  wxQueueEvent(target_, event);
}

void WxWorkerEventSink::PostDone(int id) { wxQueueEvent(target_, new wxThreadEvent(EVT_WORKER_DONE, id)); }

void WxWorkerEventSink::PostResult(int id, int result, const std::string& error) {
  auto* event = new wxThreadEvent(EVT_WORKER_RESULT, id);
  event->SetInt(result);
  event->SetString(wxString::FromUTF8(error.data(), error.size()));
  wxQueueEvent(target_, event);
}

bool RunDetachedWorker(std::unique_ptr<WorkerThread> worker, std::unique_ptr<WorkerEventSink> sink) {
  auto* thread = new DetachedWorker(std::move(worker), std::move(sink));
  // Short-circuits: a set test flag skips Create, and a failed Create skips Run; in each case the
  // thread never started, so nothing else deletes it.
  if (failCreation.load() || thread->Create() != wxTHREAD_NO_ERROR || thread->Run() != wxTHREAD_NO_ERROR) {
    delete thread;  // never ran: a detached thread that did not start is deleted by its maker
    return false;
  }
  return true;
}

void FailWorkerThreadCreationForTesting(bool fail) { failCreation = fail; }

}  // namespace qelgui
