// The CAN trace window: splitting lines, matching them to grid rows, the
// 15-line log, clearing; the one window that "CAN Traces" makes, tracing
// against the emulated box (start, stop, clear, close), lines handed on as
// data, and the window leaving the receive thread's reach when it goes.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device/zolt_device.h"
#include "emulator/can_trace_script.h"
#include "gui/can_settings_panel.h"
#include "gui/can_trace_window.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"

namespace qelgui::testing {
namespace {

using Row = std::vector<wxString>;  // timestamp, ID, length, data

// Copies all four cells of every grid row, top to bottom, so a test can compare the whole grid
// with one expected vector; cells come back exactly as stored, trailing newline included.
std::vector<Row> GridRows(const CANTraceDialog& w) {
  std::vector<Row> rows;
  for (int r = 0; r < w.traceGrid->GetNumberRows(); ++r) {
    Row row;
    for (int c = 0; c < 4; ++c) row.push_back(w.traceGrid->GetCellValue(r, c));
    rows.push_back(row);
  }
  return rows;
}


// SplitTraceLine cuts at the first three blanks only: everything after the third blank, spaces and
// the newline included, lands in data, and fields with no blank before them stay empty. For "a  b
// c d" the second blank follows the first at once, so the ID is empty, the length is "b" and the
// data is "c d".
TEST(TraceLineSplitTest, SplitsAtTheFirstThreeBlanks) {
  struct Case {
    const char* line;
    Row fields;
  } const cases[] = {
      {"0000100 123 02 AABB\n", {"0000100", "123", "02", "AABB\n"}},
      {"0000015 7FF 00 \n", {"0000015", "7FF", "00", "\n"}},  // no data bytes
      {"0000400 ERROR 0 Message Error\n", {"0000400", "ERROR", "0", "Message Error\n"}},
      {"0000400 ERROR 0 CAN Error: 5\n", {"0000400", "ERROR", "0", "CAN Error: 5\n"}},
      {"0000100 123\n", {"0000100", "123\n", "", ""}},  // fewer blanks
      {"0000100\n", {"0000100\n", "", "", ""}},
      {"a  b c d", {"a", "", "b", "c d"}},
      {"", {"", "", "", ""}},
  };
  // The line is streamed on failure so the failing case can be told apart.
  for (const Case& c : cases) {
    const TraceFields f = SplitTraceLine(c.line);
    EXPECT_EQ((Row{f.timestamp, f.id, f.length, f.data}), c.fields) << c.line;
  }
}

class TraceWindowTest : public GuiFixture {
 protected:
  // A window still registered in canTraceWindow is destroyed here. The pump lets the toolkit
  // finish the deferred deletion before the base fixture tears the application down.
  void TearDown() override {
    if (canTraceWindow != nullptr) canTraceWindow->Destroy();
    Pump();
    GuiFixture::TearDown();
  }
  // The constructor is expected to register the new window in canTraceWindow by itself; the tests
  // rely on that pointer afterwards.
  CANTraceDialog* MakeWindow() {
    auto* w = new CANTraceDialog("CAN Trace Panel");
    EXPECT_EQ(canTraceWindow, w);
    return w;
  }
  // Lines go straight into HandleTraceLine on this thread, so the grid and log are updated before
  // Feed returns, with no posting or pumping.
  static void Feed(CANTraceDialog* w, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) w->HandleTraceLine(line);
  }
  // Destroy on a top-level window only schedules deletion, so windows already being deleted are
  // left out of the count.
  static int TraceWindowCount() {
    int n = 0;
    for (wxWindow* w : wxTopLevelWindows) {
      if (dynamic_cast<CANTraceDialog*>(w) != nullptr && !w->IsBeingDeleted()) ++n;
    }
    return n;
  }
};

TEST_F(TraceWindowTest, TheWindowAsBuilt) {
  CANTraceDialog* w = MakeWindow();
  EXPECT_FALSE(w->IsShown());  // the CAN page shows it
  EXPECT_EQ(w->GetTitle(), "CAN Trace Panel");
  EXPECT_EQ(w->GetParent(), nullptr);
  EXPECT_EQ(w->GetSize(), wxSize(500, 600));
  EXPECT_EQ(w->toolBar->GetName(), "toolbar");
  // Four tools: the three below and one separator.
  EXPECT_EQ(w->toolBar->GetToolsCount(), 4u);  // three tools and a separator
  EXPECT_EQ(w->toolBar->GetToolShortHelp(ID_TRACE_START), "Start Tracing");
  EXPECT_EQ(w->toolBar->GetToolShortHelp(ID_TRACE_STOP), "Stop Tracing");
  EXPECT_EQ(w->toolBar->GetToolShortHelp(ID_TRACE_CLEAR), "Clear");
  for (int id : {ID_TRACE_START, ID_TRACE_STOP, ID_TRACE_CLEAR}) {
    EXPECT_TRUE(w->toolBar->FindById(id)->GetNormalBitmap().IsOk()) << id;
  }
  EXPECT_TRUE(w->traceLog->IsMultiLine());
  EXPECT_FALSE(w->traceLog->IsEditable());
  ASSERT_EQ(w->traceGrid->GetNumberCols(), 4);
  EXPECT_EQ(w->traceGrid->GetNumberRows(), 0);
  const char* labels[4] = {"Timestamp", "ID", "Length", "Data"};
  const int widths[4] = {100, 80, 60, 150};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(w->traceGrid->GetColLabelValue(c), labels[c]);
    EXPECT_EQ(w->traceGrid->GetColSize(c), widths[c]);
  }
}

// A new identifier gets a new row at the top, while a known identifier overwrites its own row in
// place. Here 123 then 7FF gives [7FF, 123], and the second 123 line rewrites the lower row rather
// than adding one.
TEST_F(TraceWindowTest, LinesGoToTheRowOfTheirIdentifier) {
  CANTraceDialog* w = MakeWindow();
  Feed(w, {"0000100 123 02 AABB\n", "0000200 7FF 01 01\n", "0000300 123 02 CCDD\n"});
  EXPECT_EQ(GridRows(*w), (std::vector<Row>{{"0000200", "7FF", "01", "01\n"}, {"0000300", "123", "02", "CCDD\n"}}));

  // Error lines share one row, which shows the latest.
  Feed(w, {"0000400 ERROR 0 Message Error\n"});
  // "ERROR" is matched like any identifier, so the first error line opens a row at the top.
  EXPECT_EQ(GridRows(*w)[0], (Row{"0000400", "ERROR", "0", "Message Error\n"}));
  // The second error line rewrites row 0 and the 7FF line rewrites row 1; the grid stays at three
  // rows.
  Feed(w, {"0000500 ERROR 0 CAN Error: 3\n", "0000600 7FF 00 \n"});
  EXPECT_EQ(GridRows(*w), (std::vector<Row>{{"0000500", "ERROR", "0", "CAN Error: 3\n"},
                                            {"0000600", "7FF", "00", "\n"},
                                            {"0000300", "123", "02", "CCDD\n"}}));
  // An identifier matches whole: 12 is not 123.
  Feed(w, {"0000700 12 01 FF\n"});
  // "12" has no row yet, so a fourth row opens at the top and pushes 123 down to row 3.
  EXPECT_EQ(w->traceGrid->GetNumberRows(), 4);
  EXPECT_EQ(GridRows(*w)[0][1], "12");
  EXPECT_EQ(GridRows(*w)[3], (Row{"0000300", "123", "02", "CCDD\n"}));
}

// The log holds at most 15 lines, dropping the oldest, while the grid keeps one row per distinct
// identifier.
TEST_F(TraceWindowTest, TheLogKeepsTheLatestFifteenLines) {
  CANTraceDialog* w = MakeWindow();
  std::vector<std::string> lines;
  // Each line has its own identifier; for i = 10 the line is "0000010 00A 01 0A\n".
  for (int i = 1; i <= 20; ++i) lines.push_back(wxString::Format("%07d %03X 01 %02X\n", i, i, i).ToStdString());
  for (int i = 1; i <= 20; ++i) {
    Feed(w, {lines[i - 1]});
    // LogLineCount counts the empty line after the last newline, so after i lines it is min(i, 15)
    // + 1, e.g. 16 from the fifteenth line on.
    EXPECT_EQ(w->LogLineCount(), static_cast<size_t>(std::min(i, 15) + 1));
  }
  std::string want;
  for (int i = 6; i <= 20; ++i) want += lines[i - 1];
  EXPECT_EQ(w->traceLog->GetValue().ToStdString(), want);
  EXPECT_EQ(w->traceLog->GetNumberOfLines(), 16);  // counting the empty one after the last break
  // All 20 identifiers differ, so the grid never shrinks with the log.
  EXPECT_EQ(w->traceGrid->GetNumberRows(), 20);
}

// Clear empties the log and blanks every cell but keeps the rows themselves.
TEST_F(TraceWindowTest, ClearBlanksTheRowsAndKeepsThem) {
  CANTraceDialog* w = MakeWindow();
  Feed(w, {"0000100 100 00 \n", "0000200 200 00 \n", "0000300 300 00 \n"});
  wxCommandEvent clear(wxEVT_TOOL, ID_TRACE_CLEAR);
  // The tool event is processed synchronously, so its effect can be checked right away.
  w->GetEventHandler()->ProcessEvent(clear);
  EXPECT_EQ(w->traceLog->GetValue(), "");
  EXPECT_EQ(GridRows(*w), std::vector<Row>(3, Row(4, "")));
  // A line seen before gets a new row at the top; the blank rows stay below.
  Feed(w, {"0000400 200 01 AA\n"});
  EXPECT_EQ(GridRows(*w), (std::vector<Row>{{"0000400", "200", "01", "AA\n"}, Row(4, ""), Row(4, ""), Row(4, "")}));
  // One line in the log plus the empty one after its newline.
  EXPECT_EQ(w->LogLineCount(), 2u);
}

// PostTrace is the sink path used off the GUI thread; the line only shows up after the event loop
// runs, hence the pumping.
TEST_F(TraceWindowTest, ALineIsHandedOnAsDataNeverAsAFormat) {
  CANTraceDialog* w = MakeWindow();
  const std::string line = "0000100 %s%n 02 %d%x%%\n";
  zolt::CanTraceSink* sink = w;
  // The percent signs must come through unchanged in both the log and the ID cell.
  sink->PostTrace(line);
  ASSERT_TRUE(PumpUntil([&] { return w->traceGrid->GetNumberRows() == 1; }));
  EXPECT_EQ(w->traceLog->GetValue().ToStdString(), line);
  EXPECT_EQ(w->traceGrid->GetCellValue(0, 1), "%s%n");
  // An overlong line is cut to 4095 characters.
  sink->PostTrace(std::string(5000, 'x'));
  ASSERT_TRUE(PumpUntil([&] { return w->traceGrid->GetNumberRows() == 2; }));
  EXPECT_EQ(w->traceGrid->GetCellValue(0, 0).length(), 4095u);
}

// Here lines come from the emulated box through the receive thread, not from Feed.
TEST_F(TraceWindowTest, AWindowThatGoesIsNoLongerReachedByTheReceiveThread) {
  emu::Box& box = ConnectBox();
  CANTraceDialog* w = MakeWindow();
  // The box turns stamp 15, identifier 0x123 and two data bytes into "0000015 123 02 1122\n":
  // seven-digit stamp, hex identifier, two-digit length, data bytes in hex.
  box.SendMessage(emu::CanFrameTrace(15, 0x123, false, {0x11, 0x22}));
  ASSERT_TRUE(PumpUntil([&] { return w->traceGrid->GetNumberRows() == 1; }));
  EXPECT_EQ(GridRows(*w)[0], (Row{"0000015", "123", "02", "1122\n"}));

  // Destroyed while the box keeps sending: the pointer is cleared, lines are
  // dropped, nothing reaches freed memory.
  w->Destroy();
  // These frames are sent while the deletion is still pending; the pump then completes it.
  for (int i = 0; i < 20; ++i) box.SendMessage(emu::CanFrameTrace(i, 0x100 + i, false, {}));
  Pump();
  EXPECT_EQ(canTraceWindow, nullptr);
  EXPECT_EQ(TraceWindowCount(), 0);
  // Further traffic after the window is gone must be dropped. The echoed ping shows the receive
  // thread is still running and reading.
  for (int i = 0; i < 20; ++i) box.SendMessage(emu::MessageErrorTrace(i));
  box.SendPing();
  EXPECT_TRUE(WaitFor([&] { return box.PingEchoed(); }));  // the receive thread went on
}

// These tests run against a box added through the driver, using the real main window and its CAN
// page instead of a window made by hand.
class TraceWindowOnTheBoxTest : public TraceWindowTest {
 protected:
  void Connect() {
    box = &driver_->AddBox({});
    OpenMainWindow();
    // Status field 2 reading "Connected" is the precondition for everything below.
    ASSERT_EQ(StatusText(2), "Connected");
    TurnToPage(kCanPage);
    page = frame->canPage;
  }
  // Delivers the button event with the trace button as its object, as a real click would; pumping
  // afterwards lets the window get shown.
  void ClickCanTraces() {
    wxCommandEvent click(wxEVT_BUTTON, ID_CAN_TRACES);
    click.SetEventObject(page->traceButton);
    page->traceButton->GetEventHandler()->ProcessEvent(click);
    Pump();
  }
  // Sends a toolbar command to the window currently in canTraceWindow, so that window must exist.
  void Tool(int id) {
    wxCommandEvent click(wxEVT_TOOL, id);
    canTraceWindow->GetEventHandler()->ProcessEvent(click);
    Pump();
  }
  // LogLineCount minus the trailing empty line is the number of trace lines in the log.
  size_t Lines() const { return canTraceWindow->LogLineCount() - 1; }

  emu::Box* box = nullptr;
  CanSettingsPanel* page = nullptr;
};

// The first click creates and shows the window; the second must show the same one again rather
// than make another.
TEST_F(TraceWindowOnTheBoxTest, CanTracesTwiceMakesOneWindow) {
  Connect();
  EXPECT_EQ(canTraceWindow, nullptr);
  ClickCanTraces();
  CANTraceDialog* first = canTraceWindow;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsShown());
  EXPECT_EQ(first->GetTitle(), "CAN Trace Panel");
  ClickCanTraces();
  EXPECT_EQ(canTraceWindow, first);
  EXPECT_EQ(TraceWindowCount(), 1);
}

TEST_F(TraceWindowOnTheBoxTest, StartStopClearAndCloseWithTheBoxsLines) {
  Connect();
  ClickCanTraces();
  CANTraceDialog* w = canTraceWindow;
  ASSERT_NE(w, nullptr);

  // Standard and extended identifiers, lengths 0 to 8, both kinds of error,
  // and a long tail to stop in the middle of.
  std::vector<std::vector<uint8_t>> script = {
      emu::CanFrameTrace(100, 0x123, false, {0xAA, 0xBB}),
      emu::CanFrameTrace(200, 0x7FF, false, {}),
      emu::CanFrameTrace(300, 0x18DAF110, true, {1, 2, 3, 4, 5, 6, 7, 8}),
      emu::MessageErrorTrace(400),
      emu::CanErrorTrace(500, 5),  // the code is also the stamp's high byte
      emu::CanFrameTrace(600, 0x123, false, {0xCC, 0xDD}),
      emu::CanFrameTrace(700, 0x5, false, {0x01}),
      emu::CanFrameTrace(800, 0x1, true, {1, 2, 3}),
  };
  // The tail cycles through four identifiers, 0x400 to 0x403, so it adds exactly four rows however
  // far it gets.
  for (int i = 0; i < 300; ++i) script.push_back(emu::CanFrameTrace(1000 + i, 0x400 + i % 4, false, {0x42}));
  box->SetTraceScript(script);

  // The received list is emptied first so only the start tool's request is compared; it must be
  // the single pair F0 49.
  box->ClearReceived();
  Tool(ID_TRACE_START);
  EXPECT_EQ(Requests(*box), (std::vector<std::pair<uint8_t, uint8_t>>{{0xF0, 0x49}}));
  EXPECT_TRUE(box->CanTraceOn());
  ASSERT_TRUE(PumpUntil([&] { return w->traceGrid->GetNumberRows() >= 7; }));
  const std::vector<Row> rows = GridRows(*w);
  const std::vector<Row> first6 = {{"0000800", "01", "03", "010203\n"},
                                   {"0000700", "05", "01", "01\n"},
                                   {"83886580", "ERROR", "0", "CAN Error: 5\n"},
                                   {"0000300", "18DAF110", "08", "0102030405060708\n"},
                                   {"0000200", "7FF", "00", "\n"},
                                   {"0000600", "123", "02", "CCDD\n"}};
  EXPECT_EQ(std::vector<Row>(rows.end() - 6, rows.end()), first6);
  // Waiting for a full log makes sure the tail is still flowing when stop is pressed.
  ASSERT_TRUE(PumpUntil([&] { return Lines() >= 15; }));

  box->ClearReceived();
  Tool(ID_TRACE_STOP);
  // Stopping sends the single pair F0 4A.
  EXPECT_EQ(Requests(*box), (std::vector<std::pair<uint8_t, uint8_t>>{{0xF0, 0x4A}}));
  EXPECT_FALSE(box->CanTraceOn());
  Pump();
  const wxString logAtStop = w->traceLog->GetValue();
  const std::vector<Row> gridAtStop = GridRows(*w);
  // After the pause, any line still in flight would have arrived; none may change the log or the
  // grid.
  wxMilliSleep(200);
  Pump();
  EXPECT_EQ(w->traceLog->GetValue(), logAtStop);  // nothing after stop
  EXPECT_EQ(GridRows(*w), gridAtStop);
  EXPECT_EQ(gridAtStop.size(), 10u);  // 5 identifiers and the error row, then the tail's 4

  SaveScreenshot(w, "can_trace_window");

  // All ten rows stay, blanked.
  Tool(ID_TRACE_CLEAR);
  EXPECT_EQ(w->traceLog->GetValue(), "");
  EXPECT_EQ(GridRows(*w), std::vector<Row>(10, Row(4, "")));

  // Closing while tracing stops the trace and only hides the window.
  Tool(ID_TRACE_START);
  ASSERT_TRUE(PumpUntil([&] { return Lines() >= 3; }));
  box->ClearReceived();
  // Close returns false because the close is vetoed. The veto handler sends the stop request and
  // hides the window instead of destroying it.
  EXPECT_FALSE(w->Close());  // vetoed
  Pump();
  EXPECT_EQ(Requests(*box), (std::vector<std::pair<uint8_t, uint8_t>>{{0xF0, 0x4A}}));
  EXPECT_FALSE(box->CanTraceOn());
  EXPECT_FALSE(w->IsShown());
  EXPECT_EQ(canTraceWindow, w);
  const wxString logAtClose = w->traceLog->GetValue();
  const int rowsAtClose = w->traceGrid->GetNumberRows();
  // Opening again shows the same window with the log and rows it had when hidden.
  ClickCanTraces();
  EXPECT_EQ(canTraceWindow, w);
  EXPECT_TRUE(w->IsShown());
  EXPECT_EQ(w->traceLog->GetValue(), logAtClose);
  EXPECT_EQ(w->traceGrid->GetNumberRows(), rowsAtClose);
}

// Closing the main frame while tracing must get rid of the trace window and close the device.
TEST_F(TraceWindowOnTheBoxTest, ClosingTheProgramWhileTracingDestroysTheWindowFirst) {
  Connect();
  ClickCanTraces();
  ASSERT_NE(canTraceWindow, nullptr);
  Tool(ID_TRACE_START);  // the box's made-up traffic, every 100 ms
  ASSERT_TRUE(PumpUntil([&] { return Lines() >= 2; }));
  frame->Close();
  Pump();
  // The main frame's pointer must read as empty once the close has been processed.
  EXPECT_FALSE(frame);
  EXPECT_EQ(canTraceWindow, nullptr);
  EXPECT_EQ(TraceWindowCount(), 0);
  EXPECT_EQ(zolt::ZOLTDevice::GetInstance().GetState(), zolt::kStateClosed);
}

}  // namespace
}  // namespace qelgui::testing
