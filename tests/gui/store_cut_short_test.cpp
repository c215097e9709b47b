// A store cut short by a write the box does not take, seen from the VLAN page:
// after the box's next start it runs what was stored before or, for the area
// cut short, nothing of it; never the new records over the older list.
#include <gtest/gtest.h>
#include <wx/grid.h>

#include "gui/store_settings.h"
#include "gui/vlan_table_tab.h"
#include "gui/vlan_table_tab_rows.h"
#include "tests/gui/vlan_fixture.h"

namespace qelgui::testing {
namespace {

class StoreCutShortTest : public VlanFixture {};

// ZOLT2's PVID stored as 291 (0x123), then 3483 (0xD9B) stored with the write
// of its high nibble (the record 55 06 43 ..) not taken. The box must not
// start with the new low byte and the older high nibble: 411 (0x19B).
TEST_F(StoreCutShortTest, APvidWhoseHighNibbleWasNotTakenNeverComesBackMixed) {
  Connect();
  VlanHandlingOn();
  // ZOLT2 is port 3: PVID bits 7..0 in register 0x44, 11..8 in 0x43.
  auto boxPvid = [this] {
    const emu::SwitchModel& sw = box->Switch();
    return (sw.Register(0x06, 0x43) & 0x0F) << 8 | (sw.Register(0x06, 0x44) & 0xFF);
  };
  const int atPowerOn = boxPvid();
  ShowVlanPageWith(page->vlanTab);
  VlanTab* tab = page->vlanTab;
  const int zolt2 = 1;  // rows: ports 4, 3, 2, 1
  ASSERT_EQ(tab->portGrid->GetRowLabelValue(zolt2), "ZOLT2");
  Type(tab->portGrid, zolt2, kPortColPvid, "291");
  RunCommand(ID_STORE);
  ASSERT_TRUE(messages.empty());
  box->PressReset();
  ASSERT_EQ(boxPvid(), 291);

  Type(tab->portGrid, zolt2, kPortColPvid, "3483");
  emu::Fault notTaken{emu::Fault::Drop, 0xF0, 0x08};
  notTaken.data = {0x55, 0x06, 0x43};
  notTaken.dataOffset = 3;  // after the address and the count
  box->AddFault(notTaken);
  RunCommand(ID_STORE);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, StoreFailedMessage({AreaWrite::Cut, AreaWrite::Unchanged, AreaWrite::Unchanged,
                                                     AreaWrite::Unchanged}));

  box->PressReset();
  EXPECT_NE(boxPvid(), 0x19B);
  // The switch list is not run: the box starts with its own values.
  EXPECT_EQ(boxPvid(), atPowerOn);
  EXPECT_EQ(box->E2p()[0x200], 0xFF);
}

}  // namespace
}  // namespace qelgui::testing
