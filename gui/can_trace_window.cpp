#include "gui/can_trace_window.h"

#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <algorithm>

#include "device/switchlib/commands.h"
#include "device/zolt_device.h"
#include "gui/bitmap_cache.h"
#include "gui/device_events_wx.h"

namespace qelgui {

CANTraceDialog* canTraceWindow = nullptr;

namespace {

constexpr size_t kMaxLine = 4095;   // characters of one line handed on
constexpr size_t kLogLines = 15;    // lines the log shows
constexpr int kColumns = 4;
// "ID" and "Length" are wider than the 50 pixels the window was drawn with:
// at that width a 29-bit identifier and the heading "Length" are cut.
const int kColumnWidths[kColumns] = {100, 80, 60, 150};
const char* const kColumnLabels[kColumns] = {"Timestamp", "ID", "Length", "Data"};
constexpr int kColumnId = 1;

}  // namespace

TraceFields SplitTraceLine(const wxString& line) {
  TraceFields fields;
  wxString* const parts[4] = {&fields.timestamp, &fields.id, &fields.length, &fields.data};
  int part = 0;
  size_t start = 0;
  for (size_t i = 0; i < line.length() && part < 3; ++i) {
    if (line[i] == ' ') {
      *parts[part++] = line.substr(start, i - start);
      start = i + 1;
    }
  }
  *parts[part] = line.substr(start);
  return fields;
}

CANTraceDialog::CANTraceDialog(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE) {
  toolBar = CreateToolBar(wxTB_DEFAULT_STYLE, wxID_ANY, "toolbar");
  ResourceBitmapCache& images = BitmapCache();
  toolBar->AddTool(ID_TRACE_START, "Start Tracing", images.GetBitmap("START"), "Start Tracing");
  toolBar->AddTool(ID_TRACE_STOP, "Stop Tracing", images.GetBitmap("STOP"), "Stop Tracing");
  toolBar->AddSeparator();
  toolBar->AddTool(ID_TRACE_CLEAR, "Clear", images.GetBitmap("CLEAR"), "Clear");
  toolBar->Realize();

  traceLog = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL);
  // A font small enough for the 15 lines to fit the log's half of the window.
  traceLog->SetFont(wxFont(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  traceGrid = new wxGrid(this, wxID_ANY);
  traceGrid->CreateGrid(0, kColumns);
  for (int c = 0; c < kColumns; ++c) {
    traceGrid->SetColLabelValue(c, kColumnLabels[c]);
    traceGrid->SetColSize(c, kColumnWidths[c]);
  }
  traceGrid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  traceGrid->SetDefaultCellTextColour(wxColour("blue"));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(traceLog, 1, wxEXPAND | wxALL, 5);
  sizer->Add(traceGrid, 1, wxEXPAND | wxALL, 5);
  SetSizer(sizer);
  SetSize(500, 600);

  Bind(wxEVT_TOOL, &CANTraceDialog::OnStartTracing, this, ID_TRACE_START);
  Bind(wxEVT_TOOL, &CANTraceDialog::OnStopTracing, this, ID_TRACE_STOP);
  Bind(wxEVT_TOOL, &CANTraceDialog::OnClear, this, ID_TRACE_CLEAR);
  Bind(wxEVT_CLOSE_WINDOW, &CANTraceDialog::OnClose, this);
  Bind(EVT_CAN_TRACE, &CANTraceDialog::OnCanTrace, this);
  traceGrid->Bind(wxEVT_GRID_CELL_CHANGED, &CANTraceDialog::OnCellChanged, this);

  canTraceWindow = this;
  zolt::ZOLTDevice::SetCanTraceSink(this);
}

CANTraceDialog::~CANTraceDialog() {
  // Once the sink is cleared no receive thread call into this window is
  // still running; events already queued go with the window.
  zolt::ZOLTDevice::SetCanTraceSink(nullptr);
  if (canTraceWindow == this) canTraceWindow = nullptr;
}

void CANTraceDialog::PostTrace(const std::string& line) {
  // The line is the event's text, never a format.
  auto* event = new wxCommandEvent(EVT_CAN_TRACE, 0);
  event->SetString(wxString::FromUTF8(line.data(), std::min(line.size(), kMaxLine)));
  wxQueueEvent(this, event);
}

void CANTraceDialog::OnCanTrace(wxCommandEvent& event) { HandleTraceLine(event.GetString()); }

void CANTraceDialog::HandleTraceLine(const wxString& line) {
  AppendToLog(line);
  ShowInGrid(SplitTraceLine(line));
}

void CANTraceDialog::AppendToLog(const wxString& line) {
  if (LogLineCount() > kLogLines) {
    traceLog->Remove(0, static_cast<long>(logLines.front()));
    logLines.pop_front();
  }
  traceLog->AppendText(line);
  for (wxString::const_iterator c = line.begin(); c != line.end(); ++c) {
    ++logTail;
    if (*c == '\n') {
      logLines.push_back(logTail);
      logTail = 0;
    }
  }
}

void CANTraceDialog::ShowInGrid(const TraceFields& fields) {
  int row = 0;
  const int rows = static_cast<int>(rowIds.size());
  while (row < rows && rowIds[row] != fields.id) ++row;
  if (row == rows) {
    row = 0;
    traceGrid->InsertRows(0, 1);
    rowIds.insert(rowIds.begin(), fields.id);
  }
  // The row's cells go to the table, then only that row is drawn again.
  wxGridTableBase* table = traceGrid->GetTable();
  table->SetValue(row, 0, fields.timestamp);
  table->SetValue(row, 1, fields.id);
  table->SetValue(row, 2, fields.length);
  table->SetValue(row, 3, fields.data);
  traceGrid->RefreshBlock(row, 0, row, kColumns - 1);
}

void CANTraceDialog::OnCellChanged(wxGridEvent& event) {
  // A cell the user edited: its "ID" text is what later lines match.
  if (event.GetCol() == kColumnId && event.GetRow() < static_cast<int>(rowIds.size())) {
    rowIds[event.GetRow()] = traceGrid->GetCellValue(event.GetRow(), kColumnId);
  }
  event.Skip();
}

void CANTraceDialog::OnStartTracing(wxCommandEvent&) { can_trace_start(); }

void CANTraceDialog::OnStopTracing(wxCommandEvent&) { can_trace_stop(); }

void CANTraceDialog::OnClear(wxCommandEvent&) {
  traceLog->Clear();
  logLines.clear();
  logTail = 0;
  // The rows stay, blank; a blank row matches no identifier of a line.
  traceGrid->ClearGrid();
  for (wxString& id : rowIds) id.clear();
}

void CANTraceDialog::OnClose(wxCloseEvent& event) {
  if (event.CanVeto()) event.Veto();
  can_trace_stop();
  Hide();
}

}  // namespace qelgui
