#include "gui/request_batch.h"

#include "device/switchlib/request.h"

namespace qelgui {

namespace {
thread_local RequestBatch* innermost = nullptr;
}  // namespace

RequestBatch::RequestBatch() : outer_(innermost), seen_(req_unanswered_in_a_row()) { innermost = this; }

RequestBatch::~RequestBatch() { innermost = outer_; }

bool RequestBatch::BoxSilent() {
  if (outer_) return outer_->BoxSilent();
  // The count moves only when a request ends: a change means this batch
  // (or another thread) asked since it began. A count still as it was when
  // the batch began tells nothing of the box now.
  const unsigned now = req_unanswered_in_a_row();
  if (now != seen_) {
    asked_ = true;
    seen_ = now;
  }
  return asked_ && now >= kBoxSilentAfter;
}

}  // namespace qelgui
