// The toolkit side of the worker thread framework: the three worker events,
// an event sink that queues them to a window, and the detached toolkit
// thread that runs a worker and deletes it.
#pragma once

#include <wx/event.h>

#include <memory>

#include "firmware/worker_thread.h"

namespace qelgui {

// EVT_WORKER_PROGRESS: integer progress, string status (or empty).
// EVT_WORKER_DONE: no payload. EVT_WORKER_RESULT: integer result, string
// error when the result is -2. All with the worker's id (201).
wxDECLARE_EVENT(EVT_WORKER_PROGRESS, wxCommandEvent);
wxDECLARE_EVENT(EVT_WORKER_DONE, wxThreadEvent);
wxDECLARE_EVENT(EVT_WORKER_RESULT, wxThreadEvent);

// Queues the worker's events to target. The texts are copied into new
// strings on the worker thread, so that no string is shared across threads.
class WxWorkerEventSink : public WorkerEventSink {
 public:
  explicit WxWorkerEventSink(wxEvtHandler* target) : target_(target) {}
  void PostProgress(int id, int progress, const std::string& status) override;
  void PostDone(int id) override;
  void PostResult(int id, int result, const std::string& error) override;

 private:
  wxEvtHandler* const target_;
};

// Runs worker on a detached toolkit thread, which deletes worker and sink
// when its body has returned. False when the thread could not be made: worker
// and sink have then been deleted already (the worker's destructor clears
// its handler's pointer).
bool RunDetachedWorker(std::unique_ptr<WorkerThread> worker, std::unique_ptr<WorkerEventSink> sink);

// Test hook: while set, making the thread fails.
void FailWorkerThreadCreationForTesting(bool fail);

}  // namespace qelgui
