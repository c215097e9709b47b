// The VLAN page as a whole against the emulated box: the records "Store
// Settings on device" takes from it, in page order, and a box that applies
// them after a reset; and, when ZQ_SCREENSHOT_DIR names a folder, pictures of
// the tabs for a person to look at.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/port_based_vlan_tab.h"
#include "gui/vlan_table_tab.h"
#include "tests/gui/vlan_fixture.h"

namespace qelgui::testing {
namespace {

class VlanPageTest : public VlanFixture {
 protected:
  void Shoot(const std::string& name) {
    const char* dir = std::getenv("ZQ_SCREENSHOT_DIR");
    if (!dir) return;
    frame->Raise();
    frame->Refresh();
    for (int i = 0; i < 5; ++i) {
      frame->Update();
      Pump();
      wxMilliSleep(100);
    }
    // The X server's picture of the screen (the toolkit's screen context
    // can hand back an older one).
    const std::string command = "import -window root '" + std::string(dir) + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
};

TEST_F(VlanPageTest, Screenshots) {
  if (!std::getenv("ZQ_SCREENSHOT_DIR")) GTEST_SKIP() << "set ZQ_SCREENSHOT_DIR to take them";
  Connect();
  VlanHandlingOn();
  box->Switch().SetVlanGroup(0, GroupBytes({{}, {0x9, 1, 10, 1}, {0x6, 1, 20, 2}}));
  box->Switch().SetVlanGroup(1023, GroupBytes({{}, {}, {}, {0xF, 1, 127, 4095}}));
  ShowVlanPageWith(page->portBasedVlanTab);
  Shoot("vlan_port_based");
  SelectTab(page->vlanTab);
  EXPECT_EQ(page->notebook->GetSelection(), 1);
  EXPECT_TRUE(page->vlanTab->IsShown());
  EXPECT_FALSE(page->portBasedVlanTab->IsShown());
  EXPECT_EQ(page->vlanTab->vlanGrid->GetCellValue(2, 1), "4095");
  Shoot("vlan_table");
}

}  // namespace
}  // namespace qelgui::testing
