// The "Counter" page: the text of a counter value, and the page against the
// emulated box (one button reads one port, 34 requests in table order, only
// its own list changes; counters that cannot be read; connecting and storing
// leave the page alone).
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/statbox.h>

#include <array>
#include <string>
#include <vector>

#include "device/switchlib/dmac_mib.h"
#include "gui/counter_panel.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"
#include "tests/gui/static_mac_fixture.h"

namespace qelgui::testing {
namespace {

// Row i of every counter list belongs to kCounterIds[i], and Reads sends the ids in this order, so
// row 11 is 0x00B, row 13 is 0x00D, row 20 is 0x014, row 26 is 0x01A and row 33 is 0x105.
const uint16_t kCounterIds[34] = {0x000, 0x001, 0x002, 0x003, 0x004, 0x005, 0x006, 0x007, 0x008, 0x009, 0x00A, 0x00B,
                                  0x00C, 0x00D, 0x00E, 0x00F, 0x010, 0x011, 0x012, 0x013, 0x014, 0x015, 0x016, 0x017,
                                  0x018, 0x019, 0x01A, 0x01B, 0x01C, 0x01D, 0x01E, 0x01F, 0x100, 0x105};

// The cases pin down the meaning of the top two bits: 00 is "invalid", 01 shows the low 30 bits as
// a count, and 1x is "overrun". For example, 0x40000005 gives 5, 0x7FFFFFFF gives 0x3FFFFFFF =
// 1073741823, and 0xBFFFFFFF has its top bit set, so it gives "overrun".
TEST(MibValueText, OverrunThenCountThenInvalid) {
  struct Case {
    uint32_t value;
    const char* text;
  };
  const Case cases[] = {
      {0x00000000, "invalid"},   {0x3FFFFFFF, "invalid"},   {0x40000000, "0"},
      {0x40000005, "5"},         {0x7FFFFFFF, "1073741823"}, {0x80000000, "overrun"},
      {0xC0000000, "overrun"},   {0xBFFFFFFF, "overrun"},   {0x4000FFFF, "65535"},
  };
  // The value is streamed in hex so that a failing case is reported in the same form as the table.
  for (const Case& c : cases) EXPECT_EQ(MibValueText(c.value), c.text) << std::hex << c.value;
}

class CounterPageTest : public GuiFixture {
 protected:
  // The box is added with a default config before the window opens, so the connect at start-up
  // finds it. The ASSERT stops the test early if the link did not come up.
  void SetUp() override {
    GuiFixture::SetUp();
    box = &driver_->AddBox({});
    OpenMainWindow();
    ASSERT_EQ(StatusText(2), "Connected");
    page = frame->counterPage;
    TurnToPage(kCounterPage);
  }
  // Each table ends at the first entry whose name is null.
  void TearDown() override {
    // The tables live as long as the process: leave them as found.
    for (auto& table : portMibTables)
      for (MibCounterEntry* e = table; e->name; ++e) e->value = 0;
    GuiFixture::TearDown();
  }
  // The click goes through the button's own handler, as a real click would. Pump then lets the
  // read results reach the list before the caller inspects it.
  void Press(int group) {
    wxButton* button = page->refreshButtons[group];
    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
    Pump();
  }
  // Column 1 holds the value text, so this returns one string per counter in row order.
  std::vector<wxString> Values(int group) const {
    std::vector<wxString> out;
    for (long row = 0; row < page->counterLists[group]->GetItemCount(); ++row)
      out.push_back(page->counterLists[group]->GetItemText(row, 1));
    return out;
  }
  // This is the exact request sequence one refresh must send: one MibRead for each id, in
  // kCounterIds order, all for the same port.
  static std::vector<Message> Reads(uint8_t port) {
    std::vector<Message> reads;
    for (uint16_t id : kCounterIds) reads.push_back(MibRead(port, id));
    return reads;
  }

  emu::Box* box = nullptr;
  CounterPanel* page = nullptr;
};

// Each of the four groups must have the same 34 names, its own tooltips, a labelled box and
// Refresh button ids 100 to 103. The groups must be laid out left to right, and every value must
// start as "0".
TEST_F(CounterPageTest, FourListsOfTheSameCountersAllZeroAtFirst) {
  const char* labels[] = {"ZOLT1", "ZOLT2", "100BaseTx", "USB"};
  const char* listTips[] = {"ZOLT1 MIB counter", "ZOLT2 MIB counter", "Ethernet MIB counter", "USB MIB counter"};
  const char* buttonTips[] = {"Click to refresh ZOLT1 MIB counter", "Click to refresh ZOLT2 MIB counter",
                              "Click to refresh Ethernet MIB counter", "Click to refresh USB MIB counter"};
  ASSERT_EQ(page->counterNames.size(), 34u);
  EXPECT_EQ(page->counterNames[0], "RxLoPriorityByte");
  EXPECT_EQ(page->counterNames[29], "TxExcessiveCollision");
  EXPECT_EQ(page->counterNames[33], "RxDropPackets");
  int left = -1;
  for (int g = 0; g < 4; ++g) {
    SCOPED_TRACE(labels[g]);
    wxListCtrl* list = page->counterLists[g];
    EXPECT_EQ(list->GetToolTipText(), listTips[g]);
    EXPECT_EQ(page->refreshButtons[g]->GetId(), 100 + g);
    EXPECT_EQ(page->refreshButtons[g]->GetLabel(), "Refresh");
    EXPECT_EQ(page->refreshButtons[g]->GetToolTipText(), buttonTips[g]);
    auto* box = dynamic_cast<wxStaticBoxSizer*>(list->GetContainingSizer());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetStaticBox()->GetLabel(), labels[g]);
    EXPECT_GT(list->GetScreenPosition().x, left);  // left to right
    left = list->GetScreenPosition().x;

    wxListItem column;
    list->GetColumn(0, column);
    EXPECT_EQ(column.GetText(), "Counters");
    list->GetColumn(1, column);
    EXPECT_EQ(column.GetText(), "Value");
    ASSERT_EQ(list->GetItemCount(), 34);
    for (int row = 0; row < 34; ++row) {
      EXPECT_EQ(list->GetItemText(row, 0), page->counterNames[row]);
      // Wide enough for every name and for the largest count.
      EXPECT_GT(list->GetColumnWidth(0), list->GetTextExtent(page->counterNames[row]).GetWidth());
    }
    // 1073741823 is the widest count a value can show, because all 30 count bits are set.
    EXPECT_GT(list->GetColumnWidth(1), list->GetTextExtent("1073741823").GetWidth());
    EXPECT_EQ(Values(g), std::vector<wxString>(34, "0"));
  }
}

// The groups map to ports as follows: ZOLT1 reads port 4, ZOLT2 port 3, 100BaseTx port 2 and USB
// port 1. Before each press the lists are saved, so the test can check that only the pressed
// group's list changed.
TEST_F(CounterPageTest, EachButtonReadsItsPortIntoItsListOnly) {
  // 0x40000000 | 1234 should show as "1234" in row 0 of ZOLT1.
  box->Switch().SetCounter(4, 0x000, 0x40000000 | 1234);
  box->Switch().SetCounter(4, 0x00D, 0xC0000005);  // overflowed
  box->Switch().SetCounter(4, 0x105, 0x3FFFFFFF);  // not valid
  // This puts the largest count in row 26 (0x01A) of the USB list.
  box->Switch().SetCounter(1, 0x01A, 0x7FFFFFFF);
  const std::vector<wxString> zeros(34, "0");

  struct Case {
    int group;
    uint8_t port;
  };
  for (const Case c : {Case{CounterPanel::kZolt1Group, 4}, Case{CounterPanel::kZolt2Group, 3},
                       Case{CounterPanel::kBaseTxGroup, 2}, Case{CounterPanel::kUsbGroup, 1}}) {
    SCOPED_TRACE(c.port);
    std::array<std::vector<wxString>, 4> before;
    for (int g = 0; g < 4; ++g) before[g] = Values(g);
    box->ClearReceived();
    Press(c.group);
    EXPECT_EQ(Received(*box), Reads(c.port));
    for (int g = 0; g < 4; ++g) {
      if (g != c.group) { EXPECT_EQ(Values(g), before[g]) << g; }
    }
  }
  std::vector<wxString> zolt1(34, "0");
  zolt1[0] = "1234";
  zolt1[13] = "overrun";
  zolt1[33] = "invalid";
  EXPECT_EQ(Values(CounterPanel::kZolt1Group), zolt1);
  std::vector<wxString> usb(34, "0");
  usb[26] = "1073741823";
  EXPECT_EQ(Values(CounterPanel::kUsbGroup), usb);
  // Port 3 has no counter set, so the ZOLT2 list, although read, stays all "0".
  EXPECT_EQ(Values(CounterPanel::kZolt2Group), zeros);
}

TEST_F(CounterPageTest, ACounterThatCannotBeReadKeepsItsLastValue) {
  box->Switch().SetCounter(3, 0x00B, 0x40000007);
  Press(CounterPanel::kZolt2Group);
  // 0x40000007 shows as "7" in row 11, the row for 0x00B.
  ASSERT_EQ(Values(CounterPanel::kZolt2Group)[11], "7");

  box->Switch().SetCounter(3, 0x00B, 0x40000009);
  box->Switch().SetCounter(3, 0x001, 0x40000002);
  // RxBroadcast (0x00B) unanswered: it keeps 7. RxHiPriorityByte (0x001) read.
  box->AddFault(DropTableRequest(0x01, kTableDataOffset, {0x03, 0x0B, 0x00}));
  box->ClearReceived();
  Press(CounterPanel::kZolt2Group);
  // The log holds the 34 reads plus one extra ping. The ping comes at index 12, right after the
  // unanswered read at index 11.
  const auto log = Received(*box);
  EXPECT_EQ(WithoutPings(log), Reads(3));
  ASSERT_EQ(log.size(), Reads(3).size() + 1);
  EXPECT_TRUE(IsPing(log[12]));  // the link resynchronises after the lost answer
  EXPECT_EQ(Values(CounterPanel::kZolt2Group)[11], "7");
  EXPECT_EQ(Values(CounterPanel::kZolt2Group)[1], "2");

  // Never read before: the stored 0 is not valid.
  box->AddFault(DropTableRequest(0x01, kTableDataOffset, {0x02, 0x14, 0x00}));
  // Row 20 (0x014) has never been answered, so the value kept in its table is still 0, which reads
  // as "invalid". Its answered neighbour, row 21, shows "0".
  Press(CounterPanel::kBaseTxGroup);
  EXPECT_EQ(Values(CounterPanel::kBaseTxGroup)[20], "invalid");
  EXPECT_EQ(Values(CounterPanel::kBaseTxGroup)[21], "0");
}

// Even with a counter set on port 4, neither refreshing all registers, invalidating, storing the
// page nor running the Store command may send a 0xF2/0x01 request. Storing adds no register
// records, and the ZOLT1 list keeps its zeros.
TEST_F(CounterPageTest, ConnectingAndStoringSendNoCounterRequest) {
  box->Switch().SetCounter(4, 0x000, 0x40000001);
  box->ClearReceived();
  page->RefreshAllRegisters();
  page->Invalidate();
  std::vector<RegisterRecord> sw, phy1, phy2;
  page->StoreAllRegisters(sw, phy1, phy2);
  RunCommand(ID_STORE);
  for (const auto& request : Requests(*box)) {
    EXPECT_FALSE(request.first == 0xF2 && request.second == 0x01);
  }
  EXPECT_TRUE(sw.empty() && phy1.empty() && phy2.empty());
  EXPECT_EQ(Values(CounterPanel::kZolt1Group), std::vector<wxString>(34, "0"));
}

// The three rows show the largest count, an overrun and an invalid value.
TEST_F(CounterPageTest, Screenshot) {
  box->Switch().SetCounter(4, 0x000, 0x7FFFFFFF);
  box->Switch().SetCounter(4, 0x001, 0x80000000);
  box->Switch().SetCounter(4, 0x002, 0x00000000);
  Press(CounterPanel::kZolt1Group);
  SaveScreenshot(frame, "counter_page");
}

}  // namespace
}  // namespace qelgui::testing
