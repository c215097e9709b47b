// The MAC table tabs inside the VLAN page of the main window: read when the
// page is shown with them selected after a connect, not again until the next
// connect, and the static tab's pop-up menu ids stay on the tab.
#include <gtest/gtest.h>
#include <wx/grid.h>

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
  EXPECT_EQ(page->staticMacTab->grid->GetCellValue(2, StaticMacTab::kMacColumn), "80:01:02:03:04:05");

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
  }, StaticMacTab::kMenuClearTable, StaticMacTab::kMenuCancel);
  TakeReceived();
  AnswerMenu(StaticMacTab::kMenuCancel);
  RightClick(page->staticMacTab->grid, 3, StaticMacTab::kMacColumn);
  AnswerMenu(StaticMacTab::kMenuClearTable);
  RightClick(page->staticMacTab->grid, 3, StaticMacTab::kMacColumn);
  EXPECT_EQ(reachedMainWindow, 0);
  EXPECT_EQ(TakeReceived().size(), 32u);  // the clear's writes
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0], (std::vector<wxString>{"&Clear Table", "-", "C&ancel"}));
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
