// The CAN trace window: the latest trace lines of the box in a log, and a
// grid with one row per CAN identifier holding the last line seen for it.
// The receive thread hands it the lines through zolt::CanTraceSink; each is
// queued to the GUI thread as an EVT_CAN_TRACE event.
#pragma once

#include <wx/frame.h>
#include <wx/string.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "device/device_events.h"

class wxGrid;
class wxGridEvent;
class wxTextCtrl;
class wxToolBar;

namespace qelgui {

class CANTraceDialog;

// The one trace window, set once its constructor has finished and cleared
// when it is destroyed (GUI thread only; the receive thread reaches the
// window through the device object's trace sink).
extern CANTraceDialog* canTraceWindow;

// The four fields of a trace line: split at its first three blanks; the data
// field is the rest of the line, its line break included. A line with fewer
// blanks leaves the fields after the one it reached empty.
struct TraceFields {
  wxString timestamp, id, length, data;
};
TraceFields SplitTraceLine(const wxString& line);

// Tool ids.
enum TraceToolId : int { ID_TRACE_START = 6000, ID_TRACE_STOP = 6001, ID_TRACE_CLEAR = 6002 };

class CANTraceDialog : public wxFrame, public zolt::CanTraceSink {
 public:
  // A top-level window without parent, 500 x 600 pixels, not yet shown.
  explicit CANTraceDialog(const wxString& title);
  ~CANTraceDialog() override;

  // Receive thread: queues the line (as data, cut to 4095 characters) to
  // this window.
  void PostTrace(const std::string& line) override;
  // GUI thread: shows one line in the log and the grid.
  void HandleTraceLine(const wxString& line);

  // A hidden trace window keeps no program alive.
  bool ShouldPreventAppExit() const override { return false; }

  // Lines the log holds, counting the empty one after the last line break.
  size_t LogLineCount() const { return logLines.size() + 1; }

  wxToolBar* toolBar = nullptr;
  wxTextCtrl* traceLog = nullptr;
  wxGrid* traceGrid = nullptr;

 private:
  void OnStartTracing(wxCommandEvent& event);
  void OnStopTracing(wxCommandEvent& event);
  void OnClear(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnCanTrace(wxCommandEvent& event);
  void OnCellChanged(wxGridEvent& event);
  void AppendToLog(const wxString& line);
  void ShowInGrid(const TraceFields& fields);

  // The log's lines as lengths in characters, each with its line break,
  // oldest first; logTail counts the characters after the last break. The
  // log is kept at 15 lines from these, without counting its text.
  std::deque<size_t> logLines;
  size_t logTail = 0;
  // The "ID" cell of each grid row, top first, for matching lines to rows.
  std::vector<wxString> rowIds;
};

}  // namespace qelgui
