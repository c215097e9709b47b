/*
 * Ties the VLAN page to its tabs. Free helpers check whether the device is connected, append store
 * records and hand a tab a synthetic show event. VlanPanel builds a notebook of four tabs and
 * forwards invalidation, storing and its own show events to them. The page itself stores nothing:
 * only three tabs contribute records, and the Dynamic MAC tab takes no part in storing.
 */
#include "gui/vlan_panel.h"

#include <wx/aui/auibook.h>
#include <wx/sizer.h>

#include "device/zolt_device.h"
#include "gui/dynamic_mac_tab.h"
#include "gui/port_based_vlan_tab.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_table_tab.h"

namespace qelgui {

// Asks the device singleton on every call, so the answer follows connects and disconnects.
bool VlanTabsMayRead() { return zolt::ZOLTDevice::GetInstance().GetState() == zolt::kStateConnected; }

void AppendRecords(const RegisterRecordLists& lists, std::vector<RegisterRecord>& switchList,
                   std::vector<RegisterRecord>& phy1List, std::vector<RegisterRecord>& phy2List) {
  // Appended at the end, so records already in each list keep their place ahead of these.
  switchList.insert(switchList.end(), lists.switchRecords.begin(), lists.switchRecords.end());
  phy1List.insert(phy1List.end(), lists.phy1Records.begin(), lists.phy1Records.end());
  phy2List.insert(phy2List.end(), lists.phy2Records.begin(), lists.phy2Records.end());
}

void SendShowEvent(controls::ZOLTControlFrame* tab) {
  wxShowEvent show(tab->GetId(), true);
  show.SetEventObject(tab);
  // A direct call rather than a queued event, so the tab reads before SendShowEvent returns.
  tab->OnShow(show);
}

VlanPanel::VlanPanel(wxWindow* parent) : controls::ZOLTControlFrame(parent) {
  // Tabs that cannot be closed or split off: the page keeps pointers to them.
  notebook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxAUI_NB_TOP | wxAUI_NB_SCROLL_BUTTONS);
  portBasedVlanTab = new PortBasedVlanTab(notebook);
  staticMacTab = new StaticMacAdressTab(notebook);
  dynamicMacTab = new DynamicMacAddressTab(notebook);
  vlanTab = new VlanTab(notebook);
  // Tabs appear in this order; only the Port Based VLAN tab is added as the selected one.
  notebook->AddPage(dynamicMacTab, "Dynamic MAC Address Table", false);
  notebook->AddPage(vlanTab, "VLAN Table", false);
  notebook->AddPage(staticMacTab, "Static MAC Address Table", false);
  notebook->AddPage(portBasedVlanTab, "Port Based VLAN", true);
  notebook->SetBackgroundColour(wxColour(255, 255, 255));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(notebook, 1, wxEXPAND);
  SetSizer(sizer);

  Bind(wxEVT_SHOW, &VlanPanel::OnShow, this);
}

void VlanPanel::Invalidate() {
  for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
    // Pages that are not control frames are skipped.
    auto* tab = controls::AsControlFrame(notebook->GetPage(i));
    if (!tab) continue;
    tab->Invalidate();
    // Only the tab currently visible re-reads now; the others read when they are next shown.
    if (IsShown() && tab->IsShown()) SendShowEvent(tab);
  }
}

bool VlanPanel::StoreAllRegisters(std::vector<RegisterRecord>& switchList, std::vector<RegisterRecord>& phy1List,
                                  std::vector<RegisterRecord>& phy2List) {
  // Every tab reads and shows the box, whether an earlier one was complete or not.
  bool complete = portBasedVlanTab->StoreAllRegisters(switchList, phy1List, phy2List);
  // The tab's call comes first in each &&, so it runs even when an earlier tab was incomplete; any
  // false makes the result false.
  complete = staticMacTab->StoreAllRegisters(switchList, phy1List, phy2List) && complete;
  complete = vlanTab->StoreAllRegisters(switchList, phy1List, phy2List) && complete;
  return complete;
}

void VlanPanel::OnShow(wxShowEvent& event) {
  // Skipped, so the event also reaches any other handlers.
  event.Skip();
  if (!event.IsShown()) return;
  const int selected = notebook->GetSelection();
  // A notebook without a selection shows no tab.
  if (selected == wxNOT_FOUND) return;
  // The page's own show event is handed to the selected tab, which reads the box.
  if (auto* tab = controls::AsControlFrame(notebook->GetPage(static_cast<size_t>(selected)))) tab->OnShow(event);
}

}  // namespace qelgui
