#include "gui/port_based_vlan_tab.h"

#include <wx/checkbox.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "device/switchlib/debug.h"
#include "device/switchlib/port_vlan.h"
#include "gui/page_help.h"
#include "gui/vlan_panel.h"

namespace qelgui {

const char* const kPortBasedVlanHelpPage =
    "<html><body><h3>How to use Port Based VLANs</h3>"
    "<p>Port based VLANs split the switch into groups of ports. A frame received on a port is only "
    "forwarded to the ports that are in that port's group.</p>"
    "<p>Each field of the matrix stands for one direction: the <b>row</b> is the port a frame comes in "
    "on (the source), the <b>column</b> the port it may leave on (the destination). Checking "
    "[100BTX,ZOLT2], for example, lets frames from the 100BTX port go out on the ZOLT2 port. For "
    "traffic in both directions check [ZOLT2,100BTX] as well.</p>"
    "<p>Within a group the switch forwards as usual: it looks up the destination MAC address to find "
    "the port.</p>"
    "<p>A port can be cut off from all others by clearing its row and column, for instance a mirror "
    "port that is only used for sniffing.</p>"
    "<p><i>Example:</i> two media converters that do not see each other: put USB and ZOLT1 in one "
    "group and 100BTX and ZOLT2 in the other.</p>"
    "<p>Port based VLANs have nothing to do with IEEE 802.1Q VLANs: VLAN tags in the frames do not "
    "change them.</p>"
    "</body></html>";

namespace {

const char* const kPortLabels[kMatrixPorts] = {"USB", "100BTX", "ZOLT2", "ZOLT1"};
const wxSize kHelpSize(370, 460);
constexpr int kGap = 5;

}  // namespace

uint16_t MembershipMask(const std::array<bool, kMatrixBoxes>& boxes) {
  uint16_t mask = 0;
  for (int i = 0; i < kMatrixBoxes; ++i) {
    if (boxes[static_cast<size_t>(i)]) mask = static_cast<uint16_t>(mask | 1u << i);
  }
  return mask;
}

PortBasedVlanTab::PortBasedVlanTab(wxWindow* parent) : controls::ZOLTControlFrame(parent) {
  auto* groupBox = new wxStaticBox(this, wxID_ANY, "Port based VLAN");
  auto* groupSizer = new wxStaticBoxSizer(groupBox, wxHORIZONTAL);
  auto* matrixBox = new wxStaticBox(this, wxID_ANY, "");
  auto* matrixSizer = new wxStaticBoxSizer(matrixBox, wxVERTICAL);

  auto* grid = new wxGridSizer(kMatrixPorts + 1, kMatrixPorts + 1, kGap, kGap);
  grid->Add(new wxStaticText(this, wxID_ANY, ""));
  for (const char* label : kPortLabels) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER);
  }
  for (int row = 0; row < kMatrixPorts; ++row) {
    grid->Add(new wxStaticText(this, wxID_ANY, kPortLabels[row]), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    for (int col = 0; col < kMatrixPorts; ++col) {
      auto* box = new wxCheckBox(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                 "check");
      checkBoxes[static_cast<size_t>(MatrixBit(row, col))] = box;
      grid->Add(box, 0, wxALIGN_CENTER | wxALL, kGap);
    }
  }
  matrixSizer->Add(grid, 0, wxALL, kGap);
  for (int i = 0; i < kMatrixBoxes; ++i) {
    if (IsDiagonal(i)) checkBoxes[static_cast<size_t>(i)]->Disable();
  }
  CheckDiagonal();

  helpWindow = CreatePageHelp(this, kHelpSize, kPortBasedVlanHelpPage);

  groupSizer->Add(matrixSizer, 0, wxALL | wxALIGN_TOP, 10);
  groupSizer->Add(helpWindow, 0, wxALL, 10);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(groupSizer, 0, wxALL, 5);
  SetSizer(top);

  Bind(wxEVT_SHOW, &PortBasedVlanTab::OnShow, this);
  Bind(wxEVT_CHECKBOX, &PortBasedVlanTab::OnCheckBox, this);
}

void PortBasedVlanTab::CheckDiagonal() {
  for (int i = 0; i < kMatrixBoxes; ++i) {
    if (IsDiagonal(i)) checkBoxes[static_cast<size_t>(i)]->SetValue(true);
  }
}

uint16_t PortBasedVlanTab::ComposeMask() const {
  std::array<bool, kMatrixBoxes> boxes{};
  for (int i = 0; i < kMatrixBoxes; ++i) boxes[static_cast<size_t>(i)] = checkBoxes[static_cast<size_t>(i)]->IsChecked();
  return MembershipMask(boxes);
}

void PortBasedVlanTab::OnCheckBox(wxCommandEvent&) {
  pvlan_write_all(ComposeMask());  // a failed write is not reported
  ReportSettingsChanged();
}

void PortBasedVlanTab::RefreshAllRegisters() {
  if (!needsRefresh || refreshing_ || !VlanTabsMayRead()) return;
  refreshing_ = true;
  // Every port stays a member of its own group, whatever a loaded file said.
  CheckDiagonal();
  uint16_t mask = 0;
  if (pvlan_read_all(&mask) == 1) {
    for (int i = 0; i < kMatrixBoxes; ++i) {
      if (!IsDiagonal(i)) checkBoxes[static_cast<size_t>(i)]->SetValue((mask >> i) & 1);
    }
    needsRefresh = false;
  }
  refreshing_ = false;
}

void PortBasedVlanTab::OnShow(wxShowEvent& event) {
  event.Skip();
  // A tab selected while its page is hidden reads when the page is shown.
  if (event.IsShown() && IsShownOnScreen()) RefreshAllRegisters();
}

bool PortBasedVlanTab::StoreAllRegisters(std::vector<RegisterRecord>& switchList,
                                         std::vector<RegisterRecord>& phy1List,
                                         std::vector<RegisterRecord>& phy2List) {
  RefreshAllRegisters();
  if (needsRefresh) {
    // The matrix was never read from this box: storing it would store the
    // boxes as built, cutting every port off from the others.
    dbg_printf("%s: membership not read from the box, nothing stored\n",
               "qelgui::PortBasedVlanTab::StoreAllRegisters");
    return false;
  }
  std::unique_ptr<RegisterRecordLists> lists = pvlan_store(ComposeMask());
  if (!lists) return false;
  AppendRecords(*lists, switchList, phy1List, phy2List);
  return true;
}

}  // namespace qelgui
