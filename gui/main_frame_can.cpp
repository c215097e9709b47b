// The main window's part in the CAN trace window's life.
#include "gui/can_trace_window.h"
#include "gui/main_frame.h"

namespace qelgui {

// The window is destroyed here, but its memory goes only when the event loop
// next runs idle: after the caller has stopped the receive thread, which
// therefore never posts to a freed window. Its destructor also takes it off
// the receive thread's trace sink.
void MainFrame::DestroyCanTraceWindow() {
  if (canTraceWindow != nullptr && !canTraceWindow->IsBeingDeleted()) canTraceWindow->Destroy();
}

}  // namespace qelgui
