// The "VLAN" page: the switch's forwarding tables and VLAN settings on four
// tabs of a notebook. The page passes the register-bound page operations on
// to its tabs: invalidation after a connect (with a re-read of the visible
// tab), storing (the three tabs that store, in turn) and the re-read when
// the page is shown.
#pragma once

#include "gui/control_frame.h"

class wxAuiNotebook;

namespace qelgui {

class DynamicMacAddressTab;
class PortBasedVlanTab;
class StaticMacAdressTab;
class VlanTab;

class VlanPanel : public controls::ZOLTControlFrame {
 public:
  explicit VlanPanel(wxWindow* parent);

  // Marks every tab for re-reading and reads the visible one at once.
  void Invalidate() override;
  // Port Based VLAN, then Static MAC Address, then VLAN Table; false when one
  // of them could not read all it stores.
  bool StoreAllRegisters(std::vector<RegisterRecord>& switchList, std::vector<RegisterRecord>& phy1List,
                         std::vector<RegisterRecord>& phy2List) override;
  // The page reads nothing itself: its tabs read when they are shown.
  void RefreshAllRegisters() override {}
  // Shown: the selected tab is shown with it.
  void OnShow(wxShowEvent& event) override;

  wxAuiNotebook* notebook = nullptr;
  // Children of the notebook, owned by it.
  PortBasedVlanTab* portBasedVlanTab = nullptr;
  StaticMacAdressTab* staticMacTab = nullptr;
  VlanTab* vlanTab = nullptr;
  DynamicMacAddressTab* dynamicMacTab = nullptr;
};

// Whether the VLAN tabs may read the box: a box is connected. A tab marked for
// re-reading stays marked while none is, rather than waiting out the
// time-out of every request.
bool VlanTabsMayRead();

// Appends the records of lists to the three store lists, each in order.
void AppendRecords(const RegisterRecordLists& lists, std::vector<RegisterRecord>& switchList,
                   std::vector<RegisterRecord>& phy1List, std::vector<RegisterRecord>& phy2List);

// Hands a tab a show event (shown, the tab's id), as the toolkit would when
// it is shown: showing a window that is already shown sends nothing.
void SendShowEvent(controls::ZOLTControlFrame* tab);

}  // namespace qelgui
