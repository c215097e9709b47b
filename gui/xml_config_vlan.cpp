// The "VLAN" section of a configuration file: the Port Based VLAN matrix,
// the static MAC table, the 802.1Q switch and the VLAN Table tab's two grids.
#include <wx/checkbox.h>
#include <wx/grid.h>

#include <cstdint>
#include <string>

#include "gui/mac_text.h"
#include "gui/port_based_vlan_tab.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_table_tab.h"
#include "gui/vlan_table_tab_rows.h"
#include "gui/xml_config.h"
#include "gui/xml_config_forms.h"

namespace qelgui {

namespace {

using xmlconfig::Section;
using xmlconfig::VlanIndex;

// The static MAC grid column of each value of a Static_Mac row: the element
// named "Valid" carries the static-override column, as the files always had
// it; the entry's valid, FID and use-FID columns follow the address.
constexpr int kStaticMacColumns[xmlconfig::kStaticMacFields] = {
    StaticMacAdressTab::kStOverrideColumn, StaticMacAdressTab::kFwdP4Column, StaticMacAdressTab::kFwdP3Column,
    StaticMacAdressTab::kFwdP2Column,      StaticMacAdressTab::kFwdP1Column, StaticMacAdressTab::kMacColumn,
    StaticMacAdressTab::kValidColumn,      StaticMacAdressTab::kFidColumn,   StaticMacAdressTab::kUseFidColumn};

constexpr int kPortColumns[xmlconfig::kPortFields] = {kPortColPvid, kPortColInsertTag, kPortColRemoveTag,
                                                      kPortColPvidFilter, kPortColVtableFilter};

constexpr int kVlanColumns[xmlconfig::kVlanRowFields] = {kVlanColValid, kVlanColVid,    kVlanColFid,  kVlanColZolt1,
                                                         kVlanColZolt2, kVlanCol100Btx, kVlanColUsb};

bool IsTextField(size_t field, size_t textField) { return field == textField; }

bool IsStaticMacText(size_t field) { return field == xmlconfig::kMacAddress || field == xmlconfig::kEntryFid; }

// A static MAC row's MAC text, as the tab shows a typed address: an empty
// cell stays empty (its row marked when valid), and text that is no address
// stays as the file has it, its row marked.
void SetMacCell(wxGrid* grid, int row, const std::string& text) {
  const wxString mac = FromFileText(text);
  wxString shown;
  grid->SetCellValue(row, StaticMacAdressTab::kMacColumn, !mac.empty() && ReadMacText(mac, &shown) ? shown : mac);
}

// A static MAC row's FID text, as the tab takes a typed FID: a FID shows as
// the box gives it back, an empty text empties the cell, and text that is no
// FID leaves the cell as it was.
void SetFidCell(wxGrid* grid, int row, const std::string& text) {
  uint32_t fid = 0;
  const wxString typed = FromFileText(text);
  if (typed.empty()) {
    grid->SetCellValue(row, StaticMacAdressTab::kFidColumn, wxEmptyString);
  } else if (ParseStaticMacFid(typed, &fid)) {
    grid->SetCellValue(row, StaticMacAdressTab::kFidColumn, wxString::Format("%u", static_cast<unsigned>(fid)));
  }
}

VlanIndex IndexOf(const StaticMacAdressTab& staticMac, const VlanTab& vlan) {
  return {static_cast<size_t>(staticMac.grid->GetNumberRows()), static_cast<size_t>(vlan.vlanGrid->GetNumberRows())};
}

}  // namespace

Section VlanLayoutOf(const StaticMacAdressTab& staticMac, const VlanTab& vlan) {
  std::vector<std::string> labels;
  for (int row = 0; row < staticMac.grid->GetNumberRows(); ++row) {
    labels.push_back(ToFileText(staticMac.grid->GetRowLabelValue(row)));
  }
  return xmlconfig::VlanLayout(labels, static_cast<size_t>(vlan.vlanGrid->GetNumberRows()));
}

void writeVlan(Section& section, const PortBasedVlanTab& portBased, const StaticMacAdressTab& staticMac,
               const VlanTab& vlan) {
  const VlanIndex at = IndexOf(staticMac, vlan);
  auto& v = section.values;
  for (size_t r = 0; r < xmlconfig::kMatrixPorts; ++r) {
    for (size_t c = 0; c < xmlconfig::kMatrixPorts; ++c) {
      v[at.Matrix(r, c)].text = xmlform::Flag(portBased.checkBoxes[at.Matrix(r, c)]);
    }
  }
  for (size_t row = 0; row < at.staticMacRows; ++row) {
    for (size_t f = 0; f < xmlconfig::kStaticMacFields; ++f) {
      const int col = kStaticMacColumns[f];
      v[at.StaticMac(row, xmlconfig::StaticMacField(f))].text =
          IsStaticMacText(f) ? xmlform::CellText(staticMac.grid, int(row), col)
                             : xmlform::CellFlag(staticMac.grid, int(row), col);
    }
  }
  v[at.Vlan8021Q()].text = xmlform::Flag(vlan.vlanEnableCheckBox);
  for (size_t row = 0; row < xmlconfig::kTablePorts; ++row) {
    for (size_t f = 0; f < xmlconfig::kPortFields; ++f) {
      const int col = kPortColumns[f];
      v[at.Port(row, xmlconfig::PortField(f))].text = IsTextField(f, xmlconfig::kPvid)
                                                          ? xmlform::CellText(vlan.portGrid, int(row), col)
                                                          : xmlform::CellFlag(vlan.portGrid, int(row), col);
    }
  }
  for (size_t row = 0; row < at.vlanRows; ++row) {
    for (size_t f = 0; f < xmlconfig::kVlanRowFields; ++f) {
      const int col = kVlanColumns[f];
      const bool text = f == xmlconfig::kVid || f == xmlconfig::kFid;
      v[at.VlanRow(row, xmlconfig::VlanRowField(f))].text =
          text ? xmlform::CellText(vlan.vlanGrid, int(row), col) : xmlform::CellFlag(vlan.vlanGrid, int(row), col);
    }
  }
}

void readVlan(const Section& section, PortBasedVlanTab& portBased, StaticMacAdressTab& staticMac, VlanTab& vlan) {
  const VlanIndex at = IndexOf(staticMac, vlan);
  if (section.values.size() != at.Count()) return;  // laid out for other grids
  const auto& v = section.values;
  for (size_t r = 0; r < xmlconfig::kMatrixPorts; ++r) {
    for (size_t c = 0; c < xmlconfig::kMatrixPorts; ++c) {
      xmlform::SetFlag(portBased.checkBoxes[at.Matrix(r, c)], v[at.Matrix(r, c)].text);
    }
  }
  // Whether the file sets every cell of the static MAC table, and any.
  bool wholeStaticMac = at.staticMacRows > 0;
  bool anyStaticMac = false;
  for (size_t row = 0; row < at.staticMacRows; ++row) {
    for (size_t f = 0; f < xmlconfig::kStaticMacFields; ++f) {
      const int col = kStaticMacColumns[f];
      const xmlconfig::Text& text = v[at.StaticMac(row, xmlconfig::StaticMacField(f))].text;
      wholeStaticMac = wholeStaticMac && text;
      anyStaticMac = anyStaticMac || text;
      if (!IsStaticMacText(f)) {
        xmlform::SetCellFlag(staticMac.grid, int(row), col, text);
      } else if (text) {
        (f == xmlconfig::kMacAddress ? SetMacCell : SetFidCell)(staticMac.grid, int(row), *text);
      }
    }
  }
  xmlform::SetFlag(vlan.vlanEnableCheckBox, v[at.Vlan8021Q()].text);
  // Whether the file sets the 802.1Q switch and every cell of the port grid,
  // and whether it sets any cell of the tab's grids.
  bool wholePorts = v[at.Vlan8021Q()].text.has_value();
  bool anyCell = false;
  for (size_t row = 0; row < xmlconfig::kTablePorts; ++row) {
    for (size_t f = 0; f < xmlconfig::kPortFields; ++f) {
      const int col = kPortColumns[f];
      const xmlconfig::Text& text = v[at.Port(row, xmlconfig::PortField(f))].text;
      wholePorts = wholePorts && text;
      anyCell = anyCell || text;
      if (IsTextField(f, xmlconfig::kPvid)) {
        xmlform::SetCellText(vlan.portGrid, int(row), col, text);
      } else {
        xmlform::SetCellFlag(vlan.portGrid, int(row), col, text);
      }
    }
  }
  // The VLAN rows: a file that holds any has had the grid fitted to them,
  // every row empty (FitVlanGridToFile); a file without any leaves them.
  for (size_t row = 0; row < at.vlanRows; ++row) {
    for (size_t f = 0; f < xmlconfig::kVlanRowFields; ++f) {
      const int col = kVlanColumns[f];
      const xmlconfig::Text& text = v[at.VlanRow(row, xmlconfig::VlanRowField(f))].text;
      anyCell = anyCell || text;
      if (f == xmlconfig::kVid || f == xmlconfig::kFid) {
        xmlform::SetCellText(vlan.vlanGrid, int(row), col, text);
      } else {
        xmlform::SetCellFlag(vlan.vlanGrid, int(row), col, text);
      }
    }
  }
  // The file's rows are what a store stores: a read of the box that failed
  // before no longer makes the store read the box over them. Only where the
  // file replaces them whole: the static MAC table when it sets every cell
  // (a file of the first writer's form has no Valid, FID or Use FID column
  // and so never does), the 802.1Q switch and port grid when it sets all of
  // them; the VLAN grid is the file's whenever it holds VLAN rows.
  if (wholeStaticMac) staticMac.TakeLoadedRows();
  if (wholePorts) vlan.TakeLoadedRows();
  // Loaded rows reach the box only through a store: the store controls
  // light, whatever else the load writes or fails to.
  if (anyStaticMac) staticMac.ReportSettingsChanged();
  if (anyCell) vlan.ReportSettingsChanged();
  // Rows the tabs cannot write show red until they are put right.
  staticMac.MarkUnwritableRows();
  vlan.MarkUnwritableRows();
}

}  // namespace qelgui
