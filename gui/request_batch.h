// A batch of requests the window's thread makes to the box: a page's
// refresh, a load, a store. A box that has stopped answering costs every
// request of a batch its whole time-out, so a batch stops once the box has
// left two requests in a row unanswered; a single missed answer costs only
// its own request, and the requests after it are made.
//
//   RequestBatch batch;
//   for (int row = 0; row < rows; ++row) {
//     if (batch.BoxSilent()) break;  // what was not read stays unknown
//     ReadRow(row);
//   }
//
// Batches nest: one made while another runs on the same thread is a part of
// it, so that once the box has gone silent in one page's reads, the next
// page of the same load asks nothing. A batch always makes its first
// request, even when the box was silent before it started: an answer is what
// tells that the box is back.
#pragma once

namespace qelgui {

class RequestBatch {
 public:
  RequestBatch();
  ~RequestBatch();
  RequestBatch(const RequestBatch&) = delete;
  RequestBatch& operator=(const RequestBatch&) = delete;

  // True once the box has left two requests in a row unanswered, at least
  // one of them made since the outermost batch began: make no more.
  bool BoxSilent();

 private:
  RequestBatch* outer_;
  unsigned seen_;       // the link's count of unanswered requests in a row, as last seen
  bool asked_ = false;  // the count has changed since the batch began
};

}  // namespace qelgui
