// The "VLAN" section of a configuration file: the Port Based VLAN matrix,
// the static MAC table, the 802.1Q switch and the VLAN Table tab's two grids.
#include <wx/checkbox.h>
#include <wx/grid.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "gui/port_based_vlan_tab.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_table_tab.h"
#include "gui/vlan_table_tab_rows.h"
#include "gui/xml_config.h"
#include "gui/xml_config_cells.h"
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

bool IsEntryFlag(size_t field) { return field == xmlconfig::kEntryValid || field == xmlconfig::kEntryUseFid; }

// A loaded value's cell: what the tab takes from the file's text, or the
// text as the file has it (its row is marked below; a very long one shows
// shortened, the whole text kept for a save). A missing element leaves the
// cell as it is.
void SetLoadedCell(wxGrid* grid, int row, int col, const xmlconfig::Text& text,
                   const std::function<xmlcells::Cell(const std::string&)>& cellOf) {
  if (text) xmlform::SetLoadedCellText(grid, row, col, cellOf(*text).text);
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

bool VlanSwitchLoaded(const Section& section, const StaticMacAdressTab& staticMac, const VlanTab& vlan) {
  const VlanIndex at = IndexOf(staticMac, vlan);
  return section.values.size() == at.Count() && section.values[at.Vlan8021Q()].text.has_value();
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
      xmlconfig::Text& text = v[at.StaticMac(row, xmlconfig::StaticMacField(f))].text;
      if (IsStaticMacText(f)) {
        text = xmlform::CellText(staticMac.grid, int(row), col);
      } else if (IsEntryFlag(f)) {
        text = xmlcells::EntryFlagText(*xmlform::CellText(staticMac.grid, int(row), col));
      } else {
        text = xmlform::CellFlag(staticMac.grid, int(row), col);
      }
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
  // Every value the file gives is known to its tab from then on: a store
  // keeps it as shown, and reads from the box only what nothing filled.
  std::array<std::optional<bool>, kMatrixBoxes> boxes;
  for (size_t r = 0; r < xmlconfig::kMatrixPorts; ++r) {
    for (size_t c = 0; c < xmlconfig::kMatrixPorts; ++c) {
      if (const xmlconfig::Text& text = v[at.Matrix(r, c)].text) boxes[at.Matrix(r, c)] = *text == "true";
    }
  }
  portBased.LoadBoxes(boxes);
  bool anyStaticMac = false;
  for (size_t row = 0; row < at.staticMacRows; ++row) {
    for (size_t f = 0; f < xmlconfig::kStaticMacFields; ++f) {
      const auto field = xmlconfig::StaticMacField(f);
      const xmlconfig::Text& text = v[at.StaticMac(row, field)].text;
      if (!text) continue;
      anyStaticMac = true;
      SetLoadedCell(staticMac.grid, int(row), kStaticMacColumns[f], text,
                    [field](const std::string& value) { return xmlcells::StaticMacCell(field, value); });
      staticMac.TakeGivenCell(int(row), kStaticMacColumns[f]);
    }
  }
  if (const xmlconfig::Text& tick = v[at.Vlan8021Q()].text) {
    const bool before = vlan.vlanEnableCheckBox->IsChecked();
    xmlform::SetFlag(vlan.vlanEnableCheckBox, tick);
    vlan.TakeLoadedSwitch(before);
  }
  // Whether the file sets any cell of the tab's grids.
  bool anyCell = false;
  for (size_t row = 0; row < xmlconfig::kTablePorts; ++row) {
    for (size_t f = 0; f < xmlconfig::kPortFields; ++f) {
      const auto field = xmlconfig::PortField(f);
      const xmlconfig::Text& text = v[at.Port(row, field)].text;
      if (!text) continue;
      anyCell = true;
      SetLoadedCell(vlan.portGrid, int(row), kPortColumns[f], text,
                    [field](const std::string& value) { return xmlcells::PortCell(field, value); });
      vlan.TakeGivenPortCell(int(row), kPortColumns[f]);
    }
  }
  // The VLAN rows: a file that holds any has had the grid fitted to them,
  // every row empty, and the whole table taken as the file's
  // (FitVlanGridToFile); a file without any leaves them.
  for (size_t row = 0; row < at.vlanRows; ++row) {
    for (size_t f = 0; f < xmlconfig::kVlanRowFields; ++f) {
      const auto field = xmlconfig::VlanRowField(f);
      const xmlconfig::Text& text = v[at.VlanRow(row, field)].text;
      anyCell = anyCell || text;
      SetLoadedCell(vlan.vlanGrid, int(row), kVlanColumns[f], text,
                    [field](const std::string& value) { return xmlcells::VlanRowCell(field, value); });
    }
  }
  // Loaded rows reach the box only through a store: the store controls
  // light, whatever else the load writes or fails to.
  if (anyStaticMac) staticMac.ReportSettingsChanged();
  if (anyCell) vlan.ReportSettingsChanged();
  for (wxGrid* grid : {staticMac.grid, vlan.portGrid, vlan.vlanGrid}) xmlform::ForgetUnshownTexts(grid);
  // Rows the tabs cannot write show red until they are put right.
  staticMac.MarkUnwritableRows();
  vlan.MarkUnwritableRows();
}

}  // namespace qelgui
