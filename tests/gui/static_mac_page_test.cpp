// The MAC table tabs inside the VLAN page of the main window: read when the
// page is shown with them selected after a connect, not again until the next
// connect, and the static tab's pop-up menu ids stay on the tab.
#include <gtest/gtest.h>
#include <wx/grid.h>

#include <algorithm>
#include <vector>

#include "device/zolt_device.h"
#include "gui/dynamic_mac_tab.h"
#include "gui/static_mac_tab.h"
#include "tests/gui/static_mac_fixture.h"
#include "tests/gui/vlan_fixture.h"

namespace qelgui::testing {
namespace {

class MacTabsOnTheVlanPageTest : public VlanFixture {
 protected:
  static std::vector<Message> SmacReads() {
    std::vector<Message> reads;
    for (int i = 0; i < 32; ++i) reads.push_back(SmacRead(static_cast<uint8_t>(i)));
    return reads;
  }
};

TEST_F(MacTabsOnTheVlanPageTest, TheStaticTabIsReadOncePerConnect) {
  Connect();
  box->Switch().SetStaticMacEntry(2, {0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0x22, 0x00});
  TakeReceived();
  ShowVlanPageWith(page->staticMacTab);
  EXPECT_EQ(TakeReceived(), SmacReads());
  EXPECT_EQ(page->staticMacTab->grid->GetCellValue(2, StaticMacAdressTab::kMacColumn), "80:01:02:03:04:05");

  TurnToPage(kCounterPage);
  TurnToPage(kVlanPage);
  SelectTab(page->dynamicMacTab);  // read once: the learned table is empty
  EXPECT_EQ(TakeReceived(), (std::vector<Message>{DmacRead(0)}));
  SelectTab(page->staticMacTab);
  EXPECT_TRUE(TakeReceived().empty());

  // A connect (the main window invalidates its pages) reads the visible tab
  // at once and the others when they are next shown.
  page->Invalidate();
  Pump();
  EXPECT_EQ(TakeReceived(), SmacReads());
  SelectTab(page->dynamicMacTab);
  EXPECT_EQ(TakeReceived(), (std::vector<Message>{DmacRead(0)}));
}

TEST_F(MacTabsOnTheVlanPageTest, NothingIsReadWhileThePageIsHiddenOrNoBoxIsConnected) {
  Connect();
  TakeReceived();
  SelectTab(page->staticMacTab);  // the VLAN page is not the current page
  SelectTab(page->dynamicMacTab);
  page->Invalidate();
  Pump();
  EXPECT_TRUE(TakeReceived().empty());
  EXPECT_TRUE(page->staticMacTab->needsRefresh);
  EXPECT_TRUE(page->dynamicMacTab->needsRefresh);

  // Without a box the marked tabs wait rather than time out 32 times.
  zolt::ZOLTDevice::GetInstance().Disconnect();
  Pump();
  ShowVlanPageWith(page->staticMacTab);
  SelectTab(page->dynamicMacTab);
  EXPECT_TRUE(page->staticMacTab->needsRefresh);
  EXPECT_TRUE(page->dynamicMacTab->needsRefresh);
  EXPECT_TRUE(TakeReceived().empty());
}

TEST_F(MacTabsOnTheVlanPageTest, ThePopUpMenusCancelStaysOnTheTab) {
  Connect();
  ShowVlanPageWith(page->staticMacTab);
  int reachedMainWindow = 0;
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
    ++reachedMainWindow;
    event.Skip();
  }, StaticMacAdressTab::kMenuClearTable, StaticMacAdressTab::kMenuCancel);
  TakeReceived();
  AnswerMenu(StaticMacAdressTab::kMenuCancel);
  RightClick(page->staticMacTab->grid, 3, StaticMacAdressTab::kMacColumn);
  AnswerMenu(StaticMacAdressTab::kMenuClearTable);
  RightClick(page->staticMacTab->grid, 3, StaticMacAdressTab::kMacColumn);
  EXPECT_EQ(reachedMainWindow, 0);
  EXPECT_EQ(TakeReceived().size(), 32u);  // the clear's writes
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0], (std::vector<wxString>{"&Clear Table", "-", "C&ancel"}));
}

TEST_F(MacTabsOnTheVlanPageTest, StoredEntriesComeBackAfterAReset) {
  Connect();
  ShowVlanPageWith(page->staticMacTab);
  StaticMacAdressTab* tab = page->staticMacTab;
  wxGrid* grid = tab->grid;
  // Row 1: valid, FID 0x10 (16), to ZOLT1 and USB. Row 5: valid, no port.
  // Row 9: an address, not valid.
  Type(grid, 1, StaticMacAdressTab::kMacColumn, "80-01-02-03-04-05");
  Type(grid, 1, StaticMacAdressTab::kFidColumn, "0x10");
  LeftClick(grid, 1, StaticMacAdressTab::kValidColumn);
  LeftClick(grid, 1, StaticMacAdressTab::kFwdP4Column);
  LeftClick(grid, 1, StaticMacAdressTab::kFwdP1Column);
  Type(grid, 5, StaticMacAdressTab::kMacColumn, "01:00:5e:00:00:fb");
  LeftClick(grid, 5, StaticMacAdressTab::kValidColumn);
  Type(grid, 9, StaticMacAdressTab::kMacColumn, "02:00:00:00:00:09");
  ASSERT_EQ(box->Switch().StaticMacEntry(1), (std::vector<uint8_t>{0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0xB2, 0x10}));

  RunCommand(ID_STORE);
  ASSERT_TRUE(messages.empty());
  const std::vector<std::vector<uint8_t>> records = SwitchAreaRecords(box->E2p());
  const std::vector<uint8_t> row1 = {0x6D, 0x00, 0x01, 0x00, 0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0xB2, 0x10, 0x00};
  const std::vector<uint8_t> row5 = {0x6D, 0x00, 0x05, 0x00, 0xFB, 0x00, 0x00, 0x5E, 0x00, 0x01, 0x20, 0x00, 0x00};
  auto at = std::search(records.begin(), records.end(), &row1, &row1 + 1);
  ASSERT_NE(at, records.end());
  ASSERT_NE(at, records.begin());
  ASSERT_NE(at + 1, records.end());
  EXPECT_EQ(*(at + 1), row5);  // and nothing for row 9
  // After the Port Based VLAN tab's membership records (registers p*16+0x11).
  EXPECT_EQ((*(at - 1))[2], 0x51);

  // The box forgets its table, restarts and applies what was stored.
  for (size_t i = 0; i < 32; ++i) box->Switch().SetStaticMacEntry(i, std::vector<uint8_t>(8, 0));
  box->PressReset();
  page->Invalidate();  // as after a connect: the visible tab reads at once
  Pump();
  EXPECT_EQ(grid->GetCellValue(1, StaticMacAdressTab::kMacColumn), "80:01:02:03:04:05");
  EXPECT_EQ(grid->GetCellValue(1, StaticMacAdressTab::kFidColumn), "16");
  EXPECT_EQ(grid->GetCellValue(1, StaticMacAdressTab::kFwdP4Column), "1");
  EXPECT_EQ(grid->GetCellValue(1, StaticMacAdressTab::kFwdP1Column), "1");
  EXPECT_EQ(grid->GetCellValue(5, StaticMacAdressTab::kMacColumn), "01:00:5E:00:00:FB");
  EXPECT_EQ(grid->GetCellValue(5, StaticMacAdressTab::kValidColumn), "1");
  EXPECT_EQ(grid->GetCellValue(9, StaticMacAdressTab::kMacColumn), "00:00:00:00:00:00");
}

// An address typed into a row whose entry the box does not answer: nothing
// is written, and Store Settings names the row instead of storing the typed
// address beside empty cells, or the box's old address over it.
TEST_F(MacTabsOnTheVlanPageTest, AStoreNamesARowThatCannotBeRead) {
  Connect();
  box->Switch().SetStaticMacEntry(5, {0x07, 0x00, 0x00, 0x00, 0x00, 0x02, 0xB0, 0x09});
  box->AddFault(DropTableRequest(0x04, kTableDataOffset, {0x00, 0x05, 0x00}, -1));
  ShowVlanPageWith(page->staticMacTab);
  Type(page->staticMacTab->grid, 5, StaticMacAdressTab::kMacColumn, "02:00:00:00:00:0a");
  const std::vector<uint8_t> e2pBefore = box->E2p();
  messages.clear();
  RunCommand(ID_STORE);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message,
            "Static MAC Address Table, row 6: the entry could not be read from the device. Nothing was stored.");
  EXPECT_EQ(box->E2p(), e2pBefore);
  EXPECT_EQ(box->Switch().StaticMacEntry(5), (std::vector<uint8_t>{0x07, 0x00, 0x00, 0x00, 0x00, 0x02, 0xB0, 0x09}));
  EXPECT_EQ(page->staticMacTab->grid->GetCellValue(5, StaticMacAdressTab::kMacColumn), "02:00:00:00:00:0A");
}

TEST_F(MacTabsOnTheVlanPageTest, Screenshots) {
  Connect();
  for (int i = 0; i < 3; ++i) {
    const uint8_t mac[6] = {0x00, 0x1B, 0x21, 0x3C, 0x4D, static_cast<uint8_t>(i)};
    box->Switch().AddLearned(mac, static_cast<uint8_t>(i), static_cast<uint8_t>(4 - i));
  }
  box->Switch().SetStaticMacEntry(0, {0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0xB2, 0x0A});
  ShowVlanPageWith(page->staticMacTab);
  SaveScreenshot(frame, "vlan_static_mac_tab");
  SelectTab(page->dynamicMacTab);
  ASSERT_TRUE(page->dynamicMacTab->IsShownOnScreen());
  EXPECT_EQ(page->dynamicMacTab->grid->GetCellValue(2, 0), "100BTX");
  SaveScreenshot(frame, "vlan_dynamic_mac_tab");
}

}  // namespace
}  // namespace qelgui::testing
