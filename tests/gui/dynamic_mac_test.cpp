// The "Dynamic MAC Address Table" tab against the emulated box: one read per
// learned address and one past the end when shown after a connect, none when
// shown again, a new read on "Refresh", rows that grow and stay, and the
// source ports without a name of their own.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/grid.h>
#include <wx/html/htmlwin.h>

#include <array>
#include <string>
#include <vector>

#include "gui/dynamic_mac_tab.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"
#include "tests/gui/static_mac_fixture.h"

namespace qelgui::testing {
namespace {

using Tab = DynamicMacAddressTab;
using RowTexts = std::array<wxString, 3>;

// HostedTabTest provides the box, tab, grid, host and ConnectAndShow used below.
class DynamicMacTabTest : public HostedTabTest<Tab> {
 protected:
  // Learns n addresses 02:00:00:00:hi:lo, FID 3 * i % 128, source port ports[i % size].
  void Learn(int n, std::vector<uint8_t> ports = {1, 2, 3, 4}) {
    // The old addresses are cleared first, so each call replaces the learned table instead of
    // adding to it.
    box->Switch().ClearLearned();
    for (int i = 0; i < n; ++i) {
      // Bytes 4 and 5 carry the high and low byte of i, so the mac is 02:00:00:AB:hi:lo; for
      // example, i = 19 gives 02:00:00:AB:00:13.
      const uint8_t mac[6] = {0x02, 0, 0, 0xAB, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
      // For i = 19, the FID is 3 * 19 % 128 = 57, and with the default ports the port is ports[19
      // % 4] = 4.
      ASSERT_TRUE(box->Switch().AddLearned(mac, static_cast<uint8_t>(3 * i % 128), ports[i % ports.size()]));
    }
  }
  // Pump lets the table reads finish and fill the grid before the test looks at it.
  void PressRefresh() {
    wxCommandEvent press(wxEVT_BUTTON, tab->refreshButton->GetId());
    press.SetEventObject(tab->refreshButton);
    tab->refreshButton->GetEventHandler()->ProcessEvent(press);
    Pump();
  }
  RowTexts Shown(int row) const { return {grid->GetCellValue(row, 0), grid->GetCellValue(row, 1), grid->GetCellValue(row, 2)}; }
  // Refreshing a table of n addresses should send DmacRead for entries 0 to n in order, where the
  // last read finds the end. This helper returns the first count of those reads.
  static std::vector<Message> Reads(int count) {
    std::vector<Message> reads;
    for (int i = 0; i < count; ++i) reads.push_back(DmacRead(static_cast<uint16_t>(i)));
    return reads;
  }

};

TEST_F(DynamicMacTabTest, ShowsTheLearnedAddressesOnceUntilRefreshOrReconnect) {
  EXPECT_EQ(tab->refreshButton->GetId(), 100);
  EXPECT_EQ(tab->refreshButton->GetLabel(), "Refresh");
  EXPECT_EQ(grid->GetParent(), tab);
  EXPECT_EQ(grid->GetNumberRows(), 15);
  EXPECT_EQ(grid->GetColLabelValue(0), "Port");
  EXPECT_EQ(grid->GetColLabelValue(1), "FID");
  EXPECT_EQ(grid->GetColLabelValue(2), "MAC Address");
  EXPECT_GE(grid->GetColSize(2), tab->GetTextExtent(" 00:00:00:00:00:00 ").GetWidth());
  EXPECT_EQ(grid->GetDefaultCellTextColour(), wxColour(0, 0, 255));
  EXPECT_FALSE(grid->IsEditable());
  EXPECT_TRUE(tab->helpWindow->ToText().Contains("How to use the Dynamic MAC Address Table"));

  Learn(10);
  box->ClearReceived();
  // ShowTab alone, without a connect having marked the tab, must not read the box.
  host->ShowTab();  // not marked: nothing read
  EXPECT_TRUE(Received(*box).empty());
  host->ShowBlank();

  ConnectAndShow();
  EXPECT_EQ(Received(*box), Reads(11));  // entry 10 says the table ends
  // Port 1 shows as "USB", and the FID is right-aligned in three characters.
  EXPECT_EQ(Shown(0), (RowTexts{"USB", "  0", "02:00:00:AB:00:00"}));
  EXPECT_EQ(Shown(1), (RowTexts{"100BTX", "  3", "02:00:00:AB:00:01"}));
  EXPECT_EQ(Shown(2), (RowTexts{"ZOLT2", "  6", "02:00:00:AB:00:02"}));
  EXPECT_EQ(Shown(3), (RowTexts{"ZOLT1", "  9", "02:00:00:AB:00:03"}));
  EXPECT_EQ(Shown(9), (RowTexts{"100BTX", " 27", "02:00:00:AB:00:09"}));
  // Rows past the table stay blank, and the grid keeps its 15 rows.
  for (int row = 10; row < 15; ++row) EXPECT_EQ(Shown(row), (RowTexts{"", "", ""})) << row;
  EXPECT_EQ(grid->GetNumberRows(), 15);

  box->ClearReceived();
  host->ShowBlank();
  host->ShowTab();
  EXPECT_TRUE(Received(*box).empty());

  // After two addresses are learned, a refresh reads 3 entries, and row 2 and every row after it
  // are cleared.
  Learn(2);
  PressRefresh();
  EXPECT_EQ(Received(*box), Reads(3));
  EXPECT_EQ(Shown(1), (RowTexts{"100BTX", "  3", "02:00:00:AB:00:01"}));
  EXPECT_EQ(Shown(2), (RowTexts{"", "", ""}));
}

// With 20 addresses the grid grows past its 15 rows. After a refresh that finds only 3, it keeps
// 20 rows and blanks rows 3 to 19.
TEST_F(DynamicMacTabTest, RowsGrowForALongTableAndStay) {
  Learn(20);
  ConnectAndShow();
  EXPECT_EQ(grid->GetNumberRows(), 20);
  EXPECT_EQ(Shown(19), (RowTexts{"ZOLT1", " 57", "02:00:00:AB:00:13"}));

  Learn(3);
  box->ClearReceived();
  PressRefresh();
  EXPECT_EQ(Received(*box), Reads(4));
  EXPECT_EQ(grid->GetNumberRows(), 20);
  EXPECT_EQ(Shown(2), (RowTexts{"ZOLT2", "  6", "02:00:00:AB:00:02"}));
  for (int row = 3; row < 20; ++row) EXPECT_EQ(Shown(row), (RowTexts{"", "", ""})) << row;
}

// Ports 0, 5, 6 and 7 have no name of their own, so they show "Reserved".
TEST_F(DynamicMacTabTest, SourcePortsWithoutANameShowReserved) {
  Learn(8, {0, 1, 2, 3, 4, 5, 6, 7});
  ConnectAndShow();
  const char* names[] = {"Reserved", "USB", "100BTX", "ZOLT2", "ZOLT1", "Reserved", "Reserved", "Reserved"};
  for (int row = 0; row < 8; ++row) EXPECT_EQ(grid->GetCellValue(row, 0), names[row]) << row;
}

// An empty table takes a single read, of entry 0. If entry 4 goes unanswered, there are 5 reads
// and the list ends after row 3, yet the tab is no longer marked for refresh.
TEST_F(DynamicMacTabTest, AnEmptyTableOrAFailedReadEndsTheList) {
  Learn(6);
  ConnectAndShow();
  ASSERT_EQ(grid->GetCellValue(5, 0), "100BTX");

  box->Switch().ClearLearned();
  box->ClearReceived();
  PressRefresh();
  EXPECT_EQ(Received(*box), Reads(1));
  for (int row = 0; row < 15; ++row) EXPECT_EQ(Shown(row), (RowTexts{"", "", ""})) << row;

  Learn(6);
  box->AddFault(DropTableRequest(0x02, kTableDataOffset, {0x04, 0x00}));  // entry 4 unanswered
  box->ClearReceived();
  PressRefresh();
  EXPECT_EQ(Received(*box), Reads(5));
  EXPECT_EQ(grid->GetCellValue(3, 2), "02:00:00:AB:00:03");
  EXPECT_EQ(Shown(4), (RowTexts{"", "", ""}));
  EXPECT_FALSE(tab->needsRefresh);
}

// Selecting the MAC cell of row 1 and pressing Ctrl+C must put that address on the clipboard.
TEST_F(DynamicMacTabTest, CtrlCCopiesTheSelectedAddress) {
  Learn(3);
  ConnectAndShow();
  grid->SelectBlock(1, 2, 1, 2);
  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.m_keyCode = 'C';
  key.m_controlDown = true;
  key.SetEventObject(grid);
  grid->GetEventHandler()->ProcessEvent(key);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTextDataObject text;
  const bool got = wxTheClipboard->GetData(text);
  wxTheClipboard->Close();
  ASSERT_TRUE(got);
  EXPECT_EQ(text.GetText(), "02:00:00:AB:00:01");
}

TEST_F(DynamicMacTabTest, Screenshot) {
  // Port 7 is included in the list so that the screenshot shows a "Reserved" row.
  Learn(12, {4, 3, 2, 1, 7});
  ConnectAndShow();
  SaveScreenshot(host->frame, "dynamic_mac_tab");
}

}  // namespace
}  // namespace qelgui::testing
