// The VLAN page and its Port Based VLAN tab against the emulated box: the
// tabs and their order, reads when a tab is shown (and none when it is shown
// again), what a click writes, the diagonal, failed reads, and the records
// the tab and the page hand to a store.
#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include <string>
#include <vector>

#include "device/switchlib/port_vlan.h"
#include "gui/dynamic_mac_tab.h"
#include "gui/port_based_vlan_tab.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_table_tab.h"
#include "tests/gui/vlan_fixture.h"
#include "tests/support/link_fixture.h"

namespace qelgui::testing {
namespace {

// Membership registers of ports 1..4.
constexpr uint8_t kMembership[4] = {0x21, 0x31, 0x41, 0x51};

class PortBasedVlanTest : public VlanFixture {
 protected:
  void Connect() {
    VlanFixture::Connect();
    tab = page->portBasedVlanTab;
  }
  // Each port only in its own group: the mask 0x8421.
  void OwnGroupsOnly() {
    for (int p = 0; p < 4; ++p) box->Switch().SetRegister(0x06, kMembership[p], static_cast<uint16_t>(2 << p));
  }
  std::vector<Message> MembershipReads() const {
    return {MdioRead(0x06, 0x51), MdioRead(0x06, 0x41), MdioRead(0x06, 0x31), MdioRead(0x06, 0x21)};
  }
  // Reads of the membership registers only (other tabs and pages read other things).
  std::vector<Message> MembershipRequests() {
    std::vector<Message> out;
    for (const Message& m : TakeReceived()) {
      if (m.size() >= 4 && m[0] == 0xF0 && m[2] == 0x06 && (m[3] & 0x0F) == 0x01 && m[3] >= 0x21 && m[3] <= 0x51) {
        out.push_back(m);
      }
    }
    return out;
  }
  std::vector<bool> Shown() const {
    std::vector<bool> out;
    for (wxCheckBox* box : tab->checkBoxes) out.push_back(box->IsChecked());
    return out;
  }

  PortBasedVlanTab* tab = nullptr;
};

TEST_F(PortBasedVlanTest, ThePageHoldsItsFourTabsInOrderTheMatrixItsFixedDiagonal) {
  OpenMainWindow();  // no box
  page = frame->vlanPage;
  wxAuiNotebook* book = page->notebook;
  ASSERT_EQ(book->GetPageCount(), 4u);
  const wxString titles[4] = {"Dynamic MAC Address Table", "VLAN Table", "Static MAC Address Table",
                              "Port Based VLAN"};
  const wxWindow* tabs[4] = {page->dynamicMacTab, page->vlanTab, page->staticMacTab, page->portBasedVlanTab};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(book->GetPageText(i), titles[i]);
    EXPECT_EQ(book->GetPage(i), tabs[i]);
    EXPECT_NE(controls::AsControlFrame(book->GetPage(i)), nullptr);
  }
  EXPECT_EQ(book->GetSelection(), 3);
  for (int i = 0; i < kMatrixBoxes; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(page->portBasedVlanTab->checkBoxes[static_cast<size_t>(i)]->IsChecked(), IsDiagonal(i));
    EXPECT_EQ(page->portBasedVlanTab->checkBoxes[static_cast<size_t>(i)]->IsThisEnabled(), !IsDiagonal(i));
  }
  EXPECT_FALSE(page->portBasedVlanTab->needsRefresh);
}

TEST_F(PortBasedVlanTest, ShowingTheTabReadsTheMembershipOnceUntilTheNextConnect) {
  Connect();
  OwnGroupsOnly();
  EXPECT_TRUE(tab->needsRefresh);  // marked by the connect, not read: the page is hidden
  EXPECT_TRUE(MembershipRequests().empty());

  TurnToPage(kVlanPage);
  EXPECT_EQ(MembershipRequests(), MembershipReads());
  EXPECT_FALSE(tab->needsRefresh);
  for (int i = 0; i < kMatrixBoxes; ++i) EXPECT_EQ(Shown()[static_cast<size_t>(i)], IsDiagonal(i)) << i;

  // Away and back, by tab and by page: nothing is read again.
  SelectTab(page->vlanTab);
  SelectTab(tab);
  TurnToPage(kCounterPage);
  TurnToPage(kVlanPage);
  EXPECT_TRUE(MembershipRequests().empty());

  // A connect invalidates the page, which reads the visible tab at once.
  box->Switch().SetRegister(0x06, 0x41, 0x0E);  // port 3 forwards to ports 1..3
  page->Invalidate();
  Pump();
  EXPECT_EQ(MembershipRequests(), MembershipReads());
  EXPECT_TRUE(tab->checkBoxes[MatrixBit(2, 0)]->IsChecked());
  EXPECT_TRUE(tab->checkBoxes[MatrixBit(2, 1)]->IsChecked());
  EXPECT_FALSE(tab->checkBoxes[MatrixBit(2, 3)]->IsChecked());
}

TEST_F(PortBasedVlanTest, AClickWritesTheMaskOfAllSixteenBoxes) {
  Connect();
  OwnGroupsOnly();
  box->Switch().SetRegister(0x06, 0x41, 0xE8);  // port 3: mirroring bits 7..5 set, own group
  TurnToPage(kVlanPage);
  frame->settingsModified = false;
  frame->UpdateStoreButton();
  box->ClearReceived();

  Click(tab->checkBoxes[MatrixBit(2, 1)], true);  // ZOLT2 row, 100BTX column: bit 9
  EXPECT_EQ(TakeReceived(), (std::vector<Message>{MdioRead(0x06, 0x21), MdioWrite(0x06, 0x21, 0x02),
                                                  MdioRead(0x06, 0x31), MdioWrite(0x06, 0x31, 0x04),
                                                  MdioRead(0x06, 0x41), MdioWrite(0x06, 0x41, 0xEC),
                                                  MdioRead(0x06, 0x51), MdioWrite(0x06, 0x51, 0x10)}));
  EXPECT_EQ(tab->ComposeMask(), 0x8621);
  EXPECT_EQ(pvlan_get(2), 0x2);  // port 2's membership unchanged
  EXPECT_TRUE(ToolEnabled(ID_STORE));
  // The diagonal stays as it is.
  for (int i = 0; i < kMatrixBoxes; i += 5) EXPECT_TRUE(tab->checkBoxes[static_cast<size_t>(i)]->IsChecked());
}

TEST_F(PortBasedVlanTest, AFailedReadChangesNoBoxButTheDiagonalAndKeepsTheTabMarked) {
  Connect();
  OwnGroupsOnly();
  // As a loaded file may leave the matrix: two diagonal boxes cleared.
  for (int i : {0, 15}) tab->checkBoxes[static_cast<size_t>(i)]->SetValue(false);
  tab->checkBoxes[MatrixBit(0, 1)]->SetValue(true);
  box->AddFault(DropRegister(0x02, 0x41));

  TurnToPage(kVlanPage);
  std::vector<bool> want(kMatrixBoxes, false);
  for (int i = 0; i < kMatrixBoxes; i += 5) want[static_cast<size_t>(i)] = true;
  want[MatrixBit(0, 1)] = true;  // as it was
  EXPECT_EQ(Shown(), want);
  EXPECT_TRUE(tab->needsRefresh);

  // The next showing reads again.
  SelectTab(page->vlanTab);
  SelectTab(tab);
  want[MatrixBit(0, 1)] = false;
  EXPECT_EQ(Shown(), want);
  EXPECT_FALSE(tab->needsRefresh);
}

TEST_F(PortBasedVlanTest, StoringAMarkedTabReadsItFirstAndStoresNothingWhenThatFails) {
  Connect();
  OwnGroupsOnly();
  box->Switch().SetRegister(0x06, 0x21, 0x06);  // port 1 also forwards to port 2
  ASSERT_TRUE(tab->needsRefresh);

  {
    // The read fails: no records, and the debug output says why.
    box->AddFault(DropRegister(0x02, 0x31));
    DebugCapture debug;
    std::vector<RegisterRecord> sw, phy1, phy2;
    EXPECT_FALSE(tab->StoreAllRegisters(sw, phy1, phy2));
    EXPECT_TRUE(sw.empty());
    EXPECT_TRUE(phy1.empty());
    EXPECT_TRUE(phy2.empty());
    ASSERT_EQ(debug.Lines().size(), 1u);
    EXPECT_NE(debug.Lines()[0].find("qelgui::PortBasedVlanTab::StoreAllRegisters"), std::string::npos);
    EXPECT_TRUE(tab->needsRefresh);
  }

  std::vector<RegisterRecord> sw, phy1, phy2;
  EXPECT_TRUE(tab->StoreAllRegisters(sw, phy1, phy2));
  ASSERT_EQ(sw.size(), 8u);
  const std::vector<std::vector<uint8_t>> want = {
      {0x45, 0x06, 0x21, 0xE0, 0xFF}, {0x55, 0x06, 0x21, 0x06, 0x00}, {0x45, 0x06, 0x31, 0xE0, 0xFF},
      {0x55, 0x06, 0x31, 0x04, 0x00}, {0x45, 0x06, 0x41, 0xE0, 0xFF}, {0x55, 0x06, 0x41, 0x08, 0x00},
      {0x45, 0x06, 0x51, 0xE0, 0xFF}, {0x55, 0x06, 0x51, 0x10, 0x00}};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(Bytes5(sw[i]), want[i]) << i;
  EXPECT_TRUE(phy1.empty());
  EXPECT_TRUE(phy2.empty());

  // Read once: a later store stores what the boxes show, without reading.
  box->ClearReceived();
  tab->checkBoxes[MatrixBit(3, 0)]->SetValue(true);
  sw.clear();
  tab->StoreAllRegisters(sw, phy1, phy2);
  EXPECT_TRUE(TakeReceived().empty());
  ASSERT_EQ(sw.size(), 8u);
  EXPECT_EQ(Bytes5(sw[7]), (std::vector<uint8_t>{0x55, 0x06, 0x51, 0x12, 0x00}));
}

}  // namespace
}  // namespace qelgui::testing
