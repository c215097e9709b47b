// The static MAC tab with a box that misses answers or stops answering: a
// change to a row that was not read goes to the box with the box's own other
// cells, or not at all; a store never takes the box's old values over the
// user's; a refresh and a clear stop once the box is silent.
#include <gtest/gtest.h>
#include <wx/grid.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "gui/static_mac_tab.h"
#include "tests/gui/page_actions.h"
#include "tests/gui/static_mac_fixture.h"

namespace qelgui::testing {
namespace {

using Tab = StaticMacAdressTab;
using Bytes = std::vector<uint8_t>;

// Entry 5 as the box holds it: 02:00:00:00:00:07, use FID, valid, forward to
// ZOLT1 (port 4), FID 9.
const std::array<uint8_t, 8> kEntry5 = {0x07, 0x00, 0x00, 0x00, 0x00, 0x02, 0xB0, 0x09};
const Tab::RowTexts kNotRead = Row({"", "", "", "", "", "", "", "", "INVALID"});

emu::Fault DropEntryRead(uint8_t index, int times) {
  return DropTableRequest(0x04, kTableDataOffset, {0x00, index, 0x00}, times);
}

class StaticMacUnreadRowTest : public StaticMacTabTest {
 protected:
  // The user shows the tab after a connect while the box leaves the read of
  // entry 5 unanswered `times` times.
  void ShowWithEntry5Unread(int times) {
    SetEntry(5, kEntry5);
    box->AddFault(DropEntryRead(5, times));
    host->ShowBlank();
    ConnectAndShow();
    ASSERT_EQ(Shown(5), kNotRead);
    ClearStoreControls();
    box->ClearReceived();
  }
  std::vector<RegisterRecord> Store(bool* stored) {
    std::vector<RegisterRecord> sw, phy1, phy2;
    *stored = tab->StoreAllRegisters(sw, phy1, phy2);
    EXPECT_TRUE(phy1.empty());
    EXPECT_TRUE(phy2.empty());
    return sw;
  }
};

// A typed address, a typed FID or a tick in a row whose read failed: the row
// is read first, and the write carries the user's cell with the box's valid
// flag, Use FID, FID and ports, not the empty cells shown.
TEST_F(StaticMacUnreadRowTest, AChangeToARowNotReadIsWrittenWithTheBoxsOtherCells) {
  struct Case {
    const char* name;
    std::function<void()> change;
    Message written;  // the table write, byte for byte as the box receives it
    Tab::RowTexts shown;
  };
  const Case cases[] = {
      {"address typed", [&] { Type(5, Tab::kMacColumn, "02:00:00:00:00:0a"); },
       {0xF2, 0x05, 0x0D, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x08,
        0x0A, 0x00, 0x00, 0x00, 0x00, 0x02, 0xB0, 0x09, 0x00},
       Row({"1", "9", "1", "", "1", "", "", "", "02:00:00:00:00:0A"})},
      {"FID typed", [&] { Type(5, Tab::kFidColumn, "12"); },
       {0xF2, 0x05, 0x0D, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x08,
        0x07, 0x00, 0x00, 0x00, 0x00, 0x02, 0xB0, 0x0C, 0x00},
       Row({"1", "12", "1", "", "1", "", "", "", "02:00:00:00:00:07"})},
      {"ZOLT2 ticked", [&] { SendGridEvent(wxEVT_GRID_CELL_LEFT_CLICK, 5, Tab::kFwdP3Column); },
       {0xF2, 0x05, 0x0D, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x08,
        0x07, 0x00, 0x00, 0x00, 0x00, 0x02, 0xB8, 0x09, 0x00},
       Row({"1", "9", "1", "", "1", "1", "", "", "02:00:00:00:00:07"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowWithEntry5Unread(1);
    c.change();
    EXPECT_EQ(WithoutPings(Received(*box)), (std::vector<Message>{SmacRead(5), c.written}));
    EXPECT_EQ(box->Switch().StaticMacEntry(5), Bytes(c.written.begin() + 10, c.written.end() - 1));
    EXPECT_EQ(Shown(5), c.shown);
    EXPECT_TRUE(StoreControlsEnabled());
  }
}

// The row's read fails at each change too: nothing of it is sent, the typed
// address and the tick stay shown and the store controls as they were. A
// store refuses while the entry does not read; once it reads, the user's
// address and tick are stored with the box's other cells, not the box's old
// address.
TEST_F(StaticMacUnreadRowTest, ChangesToARowThatCannotBeReadAreKeptUnsentUntilAStoreReadsTheRow) {
  ShowWithEntry5Unread(3);
  Type(5, Tab::kMacColumn, "02:00:00:00:00:0a");
  SendGridEvent(wxEVT_GRID_CELL_LEFT_CLICK, 5, Tab::kFwdP3Column);
  EXPECT_EQ(WithoutPings(Received(*box)), (std::vector<Message>{SmacRead(5), SmacRead(5)}));
  EXPECT_EQ(box->Switch().StaticMacEntry(5), Bytes(kEntry5.begin(), kEntry5.end()));
  EXPECT_EQ(Shown(5), Row({"", "", "", "", "", "1", "", "", "02:00:00:00:00:0A"}));
  EXPECT_FALSE(StoreControlsEnabled());

  bool stored = true;
  box->AddFault(DropEntryRead(5, -1));
  EXPECT_TRUE(Store(&stored).empty());
  EXPECT_FALSE(stored);
  EXPECT_EQ(grid->GetCellValue(5, Tab::kMacColumn), "02:00:00:00:00:0A");

  box->ClearFaults();
  const std::vector<RegisterRecord> records = Store(&stored);
  EXPECT_TRUE(stored);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Bytes(records[0].bytes, records[0].bytes + 13),
            (Bytes{0x6D, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x02, 0xB8, 0x09, 0x00}));
  EXPECT_EQ(Shown(5), Row({"1", "9", "1", "", "1", "1", "", "", "02:00:00:00:00:0A"}));
}

// Clear Table's empty rows are the user's: a row whose read and clearing
// write both failed is stored empty, not with the entry the box still holds.
TEST_F(StaticMacUnreadRowTest, ARowClearedButNeitherReadNorWrittenIsStoredEmpty) {
  const std::array<uint8_t, 8> entry3 = {0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0xB2, 0x0A};
  SetEntry(3, entry3);
  box->AddFault(DropEntryRead(3, 1));
  ConnectAndShow();
  ASSERT_EQ(Shown(3), kNotRead);
  box->AddFault(DropTableRequest(0x05, kTableDataOffset, {0x00, 0x03, 0x00}));
  wxCommandEvent clear(wxEVT_MENU, Tab::kMenuClearTable);
  tab->OnMacTableClear(clear);
  EXPECT_EQ(box->Switch().StaticMacEntry(3), Bytes(entry3.begin(), entry3.end()));
  EXPECT_EQ(Shown(3), Row({"", "", "", "", "", "", "", "", ""}));
  EXPECT_TRUE(StoreControlsEnabled());

  box->ClearReceived();
  bool stored = false;
  EXPECT_TRUE(Store(&stored).empty());
  EXPECT_TRUE(stored);
  EXPECT_TRUE(WithoutPings(Received(*box)).empty());
  EXPECT_EQ(Shown(3), Row({"", "", "", "", "", "", "", "", ""}));
}

// A box that answers nothing: the refresh asks for two entries (the second
// ends at the link's check ping), not 32; the rows show as failed reads and
// a store refuses. Answering again, the box is read whole at the next
// refresh. Gone silent again, Clear Table sends its first write only, and
// its empty rows are what a store stores.
TEST_F(StaticMacUnreadRowTest, ARefreshAndAClearStopOnceTheBoxIsSilent) {
  emu::Fault silence;
  silence.kind = emu::Fault::Silence;
  box->AddFault(silence);
  box->ClearReceived();
  {
    ShortSecond second;
    ConnectAndShow();
  }
  std::vector<Message> log = Received(*box);
  EXPECT_EQ(WithoutPings(log), (std::vector<Message>{SmacRead(0)}));
  EXPECT_EQ(log.size(), 2u);  // the check ping of entry 1's read
  for (int row = 0; row < 32; ++row) EXPECT_EQ(Shown(row), kNotRead) << row;
  EXPECT_FALSE(tab->needsRefresh);

  box->ClearReceived();
  bool stored = true;
  {
    ShortSecond second;
    EXPECT_TRUE(Store(&stored).empty());
  }
  EXPECT_FALSE(stored);
  EXPECT_TRUE(WithoutPings(Received(*box)).empty());  // one check ping, no more

  box->ClearFaults();
  SetEntry(31, kEntry5);
  box->ClearReceived();
  host->ShowBlank();
  ConnectAndShow();
  EXPECT_EQ(WithoutPings(Received(*box)).size(), 32u);
  EXPECT_EQ(grid->GetCellValue(31, Tab::kMacColumn), "02:00:00:00:00:07");

  box->AddFault(silence);
  box->ClearReceived();
  {
    ShortSecond second;
    wxCommandEvent clear(wxEVT_MENU, Tab::kMenuClearTable);
    tab->OnMacTableClear(clear);
  }
  log = Received(*box);
  EXPECT_EQ(WithoutPings(log), (std::vector<Message>{SmacWrite(0, {})}));
  EXPECT_EQ(log.size(), 2u);
  for (int row = 0; row < 32; ++row) EXPECT_EQ(Shown(row), Row({"", "", "", "", "", "", "", "", ""})) << row;
  EXPECT_EQ(box->Switch().StaticMacEntry(31), Bytes(kEntry5.begin(), kEntry5.end()));

  box->ClearReceived();
  EXPECT_TRUE(Store(&stored).empty());
  EXPECT_TRUE(stored);
  EXPECT_TRUE(Received(*box).empty());
}

}  // namespace
}  // namespace qelgui::testing
