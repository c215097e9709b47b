// The VLAN Table tab: construction and the user's edits. Reading the box and
// storing are in vlan_table_tab_refresh.cpp.
#include "gui/vlan_table_tab.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "device/switchlib/commands.h"
#include "device/switchlib/debug.h"
#include "device/switchlib/port_vlan.h"
#include "gui/message_box.h"
#include "gui/page_help.h"
#include "gui/request_batch.h"
#include "gui/table_grid.h"
#include "gui/vlan_panel.h"
#include "gui/vlan_table_tab_rows.h"

namespace qelgui {

// Format strings for the message boxes and refusal reasons; their placeholders are filled by
// wxString::Format.
const char* const kDuplicateVidMessage = "Duplicate VID (%d) entered!";
const char* const kTooManyVlansMessage = "Maximum of %d VLAN table entries exeeded";
const char* const kUnwritableRowMessage = "VLAN Table, row %d: %s. Nothing was stored.";
const char* const kClearFailedMessage =
    "VLANs that could not be cleared on the device: %d. Their rows stay in the table.";
const char* const kUnknownPvidMessage =
    "VLAN Table, port %s: the PVID \"%s\" is not a number from 0 to 4095. Nothing was stored.";

const char* const kVlanTableHelpPage =
    "<html><body><h3>How to use the 802.1Q VLAN Settings</h3>"
    "<p>With IEEE 802.1Q VLANs the switch can add VLAN tags to frames, take them off again, drop frames "
    "of other VLANs and forward frames by the VLAN table.</p>"
    "<p>The check box <b>802.1Q</b> in the upper left corner turns VLAN handling on and off. While it is "
    "off, the port settings and the VLAN table can be neither changed nor read from the device.</p>"
    "<h4>Port settings</h4><dl>"
    "<dt><b>PVID</b></dt><dd>The port's own VLAN ID (0 to 4095): the VLAN of frames that arrive on the "
    "port without a tag.</dd>"
    "<dt><b>Insert Tag</b></dt><dd>Frames leaving the port without a tag get one, carrying the PVID of the "
    "port they came in on.</dd>"
    "<dt><b>Remove Tag</b></dt><dd>Frames leaving the port lose their VLAN tag.</dd>"
    "<dt><b>PVID Filter</b></dt><dd>Frames arriving on the port whose VID is not the port's PVID are "
    "dropped.</dd>"
    "<dt><b>VTable Filter</b></dt><dd>Frames arriving on the port are forwarded as the VLAN table "
    "says.</dd></dl>"
    "<h4>VLAN table</h4>"
    "<p>The table holds up to 32 entries; reading a device that holds more VLANs, or loading a configuration "
    "file with more rows, shows them all (up to 4096). Right-click it to insert a row, delete the row clicked "
    "or clear the whole table.</p><dl>"
    "<dt><b>Valid</b></dt><dd>Only valid entries are used, and only they are stored on the device.</dd>"
    "<dt><b>VID</b></dt><dd>The VLAN ID, 0 to 4095. It is the key of an entry: no two rows may hold the "
    "same VID.</dd>"
    "<dt><b>FID</b></dt><dd>The filter ID, 0 to 127. The switch keeps up to 128 active VLANs and forwards "
    "by MAC address and FID.</dd>"
    "<dt><b>ZOLT1, ZOLT2, 100BTX, USB</b></dt><dd>The ports that are members of the VLAN: frames of the "
    "VLAN may leave on them.</dd></dl>"
    "<p>A row turns red while its VID or FID cannot be written; correct it or empty its VID. While a row "
    "holds a VID that cannot be written the settings cannot be stored.</p>"
    "</body></html>";

namespace {

using tablegrid::IsChecked;
using tablegrid::TextWidth;

// Row order of the port grid; PortOfRow maps these labels, not the row index, to port numbers
// through portNumbers.
const char* const kPortRowLabels[4] = {"ZOLT1", "ZOLT2", "100BTX", "USB"};
// Indexed by the kPortCol constants, so the order must match them.
const char* const kPortColLabels[kPortCols] = {"PVID", "Insert Tag", "Remove Tag", "PVID Filter", "VTable Filter"};
// Indexed by the kVlanCol constants, so the order must match them.
const char* const kVlanColLabels[kVlanCols] = {"Valid", "VID", "FID", "ZOLT1", "ZOLT2", "100BTX", "USB"};
// RemarkIfAnyRowRed finds red rows by comparing a cell's background with kRed, so rows must be
// coloured with exactly these values.
const wxColour& kRed = tablegrid::kRowRed;
const wxColour& kWhite = tablegrid::kRowWhite;
const wxSize kHelpSize(480, 460);
constexpr int kVlanGridHeight = 360;

// Width of a column: its text's and its label's, whichever is wider.
void SizeColumn(wxGrid* grid, int col, const wxString& text) {
  // The column first takes its label's width; the text can only widen it, and the minimal width
  // stops the user dragging it narrower.
  grid->AutoSizeColLabelSize(col);
  const int width = std::max(grid->GetColSize(col), TextWidth(grid, text));
  grid->SetColSize(col, width);
  grid->SetColMinimalWidth(col, width);
}

}  // namespace

VlanTab::VlanTab(wxWindow* parent) : controls::ZOLTControlFrame(parent) {
  // Switch port numbers for the port grid's row labels, as passed to the port_* calls.
  portNumbers = {{"USB", 1}, {"100BTX", 2}, {"ZOLT2", 3}, {"ZOLT1", 4}};

  auto* groupBox = new wxStaticBox(this, wxID_ANY, "VLAN Table");
  vlanEnableCheckBox =
      new wxCheckBox(this, ID_VLAN_ENABLE, "802.1Q", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  BuildGrids();

  helpWindow = CreatePageHelp(this, kHelpSize, kVlanTableHelpPage);

  // The grids are children of the tab, not of the group box: a grid offers
  // its keys to its parent first, and the tab's key filter must see them.
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(vlanEnableCheckBox, 0, wxBOTTOM, 5);
  left->Add(portGrid, 0, wxBOTTOM, 10);
  left->Add(vlanGrid, 0);
  auto* groupSizer = new wxStaticBoxSizer(groupBox, wxHORIZONTAL);
  groupSizer->Add(left, 0, wxALL, 10);
  groupSizer->Add(helpWindow, 0, wxALL, 10);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(groupSizer, 0, wxALL, 5);
  SetSizer(top);

  Bind(wxEVT_MENU, &VlanTab::OnInsertRow, this, ID_VLAN_INSERT_ROW);
  Bind(wxEVT_MENU, &VlanTab::OnDeleteRow, this, ID_VLAN_DELETE_ROW);
  Bind(wxEVT_MENU, &VlanTab::OnClearTable, this, ID_VLAN_CLEAR_TABLE);
  // Handled here and not passed on: the main window uses the same ids.
  Bind(wxEVT_MENU, [](wxCommandEvent&) {}, ID_VLAN_MENU_CANCEL);
  // Grid events travel up from both grids to the tab; the handlers tell the grids apart by the
  // event object.
  Bind(wxEVT_GRID_CELL_CHANGED, &VlanTab::OnGridCellChanged, this);
  Bind(wxEVT_GRID_CELL_LEFT_CLICK, &VlanTab::OnGridCellLeftClick, this);
  Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &VlanTab::OnGridCellRightClick, this);
  Bind(wxEVT_KEY_DOWN, &VlanTab::OnKeyDown, this);
  Bind(wxEVT_CHECKBOX, &VlanTab::OnVlanEnable, this, ID_VLAN_ENABLE);
  Bind(wxEVT_SHOW, &VlanTab::OnShow, this);
}

void VlanTab::BuildGrids() {
  // wxWANTS_CHARS lets the grid receive Tab and arrow keys, which the tab's key filter then
  // screens.
  portGrid = new wxGrid(this, ID_VLAN_PORT_GRID, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
  portGrid->CreateGrid(portRows, portCols, wxGrid::wxGridSelectCells);
  vlanGrid = new wxGrid(this, ID_VLAN_GRID, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
  vlanGrid->CreateGrid(vlanRows, vlanCols, wxGrid::wxGridSelectCells);
  for (wxGrid* grid : {portGrid, vlanGrid}) {
    grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid->SetDefaultCellBackgroundColour(kWhite);
    grid->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  }

  for (int col = 0; col < portCols; ++col) portGrid->SetColLabelValue(col, kPortColLabels[col]);
  for (int row = 0; row < portRows; ++row) portGrid->SetRowLabelValue(row, kPortRowLabels[row]);
  // The widest PVID, padded by a space on each side.
  SizeColumn(portGrid, kPortColPvid, " 4095 ");
  for (int col = kPortColInsertTag; col <= kPortColVtableFilter; ++col) {
    tablegrid::SetCheckColumn(portGrid, col);
    SizeColumn(portGrid, col, "");
  }
  // Wide enough for the longest row label with 30% to spare.
  portGrid->SetRowLabelSize(static_cast<int>(1.3 * TextWidth(portGrid, " 100BTX ")));
  portGrid->SetColLabelSize(wxGRID_AUTOSIZE);
  portGrid->DisableDragRowSize();

  for (int col = 0; col < vlanCols; ++col) vlanGrid->SetColLabelValue(col, kVlanColLabels[col]);
  // One pixel, which all but hides the row labels.
  vlanGrid->SetRowLabelSize(1);
  for (int col : {kVlanColValid, kVlanColZolt1, kVlanColZolt2, kVlanCol100Btx, kVlanColUsb}) {
    tablegrid::SetCheckColumn(vlanGrid, col);
    SizeColumn(vlanGrid, col, "");
  }
  SizeColumn(vlanGrid, kVlanColVid, " 4095 ");
  SizeColumn(vlanGrid, kVlanColFid, " FID ");
  vlanGrid->SetColLabelSize(wxGRID_AUTOSIZE);
  vlanGrid->DisableDragRowSize();
  // The vertical bar is always present, so the width FullWidth reserves for it always matches.
  vlanGrid->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_ALWAYS);
  vlanGrid->SetInitialSize(wxSize(tablegrid::FullWidth(vlanGrid), kVlanGridHeight));
}

// ---- Rows ----

bool VlanTab::RowToEntry(const wxGrid* grid, int row, VlanEntry* entry) {
  VlanRowCells cells;
  // All cells are gathered as text; CellsToEntry decides whether the row reads as an entry.
  for (int col = 0; col < kVlanCols; ++col) cells[static_cast<size_t>(col)] = grid->GetCellValue(row, col);
  return CellsToEntry(cells, entry);
}

void VlanTab::EntryToRow(wxGrid* grid, int row, const VlanEntry& entry) {
  const VlanRowCells cells = EntryToCells(entry);
  for (int col = 0; col < kVlanCols; ++col) grid->SetCellValue(row, col, cells[static_cast<size_t>(col)]);
}

void VlanTab::FitVlanGridToFile(size_t fileRows) {
  // fileRows is clamped to kMaxVlanGridRows, but the grid never ends up with fewer than vlanRows
  // rows.
  const int wanted = std::max(static_cast<int>(std::min<size_t>(fileRows, kMaxVlanGridRows)), vlanRows);
  const int rows = vlanGrid->GetNumberRows();
  {
    // The locker's scope ends before ReportSettingsChanged, so repainting resumes first.
    wxGridUpdateLocker noRepaint(vlanGrid);
    if (rows > wanted) vlanGrid->DeleteRows(wanted, rows - wanted);
    vlanGrid->ClearGrid();
    if (rows < wanted) vlanGrid->AppendRows(wanted - rows);
  }
  groupsKnown_ = kVlanGroups;
  ReportSettingsChanged();
}

void VlanTab::ClearRow(wxGrid* grid, int row) {
  for (int col = 0; col < grid->GetNumberCols(); ++col) grid->SetCellValue(row, col, wxEmptyString);
}

void VlanTab::SetRowColour(wxGrid* grid, int row, const wxColour& colour) {
  tablegrid::SetRowColour(grid, row, colour);
}

// False when another row, skipRow excepted, parses to the same VID; rows whose VID does not parse
// never count.
bool VlanTab::vlanCheckUniqueVid(const wxGrid* grid, uint16_t vid, int skipRow) {
  for (int row = 0; row < grid->GetNumberRows(); ++row) {
    if (row == skipRow) continue;
    uint16_t other = 0;
    if (ParseVid(grid->GetCellValue(row, kVlanColVid), &other) && other == vid) {
      dbg_printf("%s val(%ld)\n", "qelgui::VlanTab::vlanCheckUniqueVid", static_cast<long>(vid));
      return false;
    }
  }
  return true;
}

int VlanTab::PortOfRow(int row) const {
  auto found = portNumbers.find(portGrid->GetRowLabelValue(row));
  // A label not in portNumbers gives 0, which the PVID handler treats as no port.
  return found == portNumbers.end() ? 0 : found->second;
}

// For each VID, the first two rows holding it, or -1. Two are enough because a row needs only one
// other holder: with VID 5 in rows 2, 7 and 9, row 2 finds 7, and rows 7 and 9 both find 2.
VlanTab::VidHolders VlanTab::HoldersOfVids() const {
  VidHolders holders;
  // Sized kMaxVid + 1, so every VID ParseVid accepts indexes it directly.
  holders.first.assign(kMaxVid + 1, -1);
  holders.second.assign(kMaxVid + 1, -1);
  for (int row = 0; row < vlanGrid->GetNumberRows(); ++row) {
    uint16_t vid = 0;
    if (!ParseVid(vlanGrid->GetCellValue(row, kVlanColVid), &vid)) continue;
    if (holders.first[vid] < 0) {
      holders.first[vid] = row;
    } else if (holders.second[vid] < 0) {
      holders.second[vid] = row;
    }
  }
  return holders;
}

// Builds the holder table afresh, a pass over every row, on each call.
wxString VlanTab::RowProblem(int row) const { return RowProblem(row, HoldersOfVids()); }

wxString VlanTab::RowProblem(int row, const VidHolders& holders) const {
  // Both sides are trimmed, so a cell holding only spaces counts as empty.
  const wxString vidText = wxString(vlanGrid->GetCellValue(row, kVlanColVid)).Trim().Trim(false);
  const wxString fidText = wxString(vlanGrid->GetCellValue(row, kVlanColFid)).Trim().Trim(false);
  // Without a VID the row holds no VLAN, and nothing is lost by it.
  if (vidText.empty()) return wxString();
  uint16_t vid = 0;
  uint8_t fid = 0;
  // Checks run in a fixed order: VID, then a missing FID, then the FID's range, then duplicates. A
  // row with both a bad FID and a duplicate VID reports only the FID.
  if (!ParseVid(vidText, &vid)) return wxString::Format("the VID \"%s\" is not a number from 0 to 4095", vidText);
  if (fidText.empty()) return "the FID is missing";
  if (!ParseFid(fidText, &fid)) return wxString::Format("the FID \"%s\" is not a number from 0 to 127", fidText);
  // The first other row that holds the VID.
  const int other = holders.first[vid] != row ? holders.first[vid] : holders.second[vid];
  if (other >= 0) return wxString::Format("row %d holds the VID %d as well", other + 1, vid);
  return wxString();
}

// keepRow keeps its colour, for example the row whose handler has just coloured it. The locker
// holds back the redraw that each row colour would otherwise force.
void VlanTab::MarkUnwritableRows(int keepRow) {
  wxGridUpdateLocker noRepaint(vlanGrid);
  const VidHolders holders = HoldersOfVids();
  for (int row = 0; row < vlanGrid->GetNumberRows(); ++row) {
    if (row != keepRow) SetRowColour(vlanGrid, row, RowProblem(row, holders).empty() ? kWhite : kRed);
  }
  MarkPortRows();
}

void VlanTab::MarkPortRows() {
  for (int row = 0; row < portGrid->GetNumberRows(); ++row) {
    uint16_t pvid = 0;
    // A port row is red while its PVID text does not parse.
    SetRowColour(portGrid, row, ParsePvid(portGrid->GetCellValue(row, kPortColPvid), &pvid) ? kWhite : kRed);
  }
}

// Only the VID cell's background is checked, since SetRowColour colours whole rows; a full
// re-marking runs only when some row is red.
void VlanTab::RemarkIfAnyRowRed(int keepRow) {
  for (int row = 0; row < vlanGrid->GetNumberRows(); ++row) {
    if (vlanGrid->GetCellBackgroundColour(row, kVlanColVid) == kRed) {
      MarkUnwritableRows(keepRow);
      return;
    }
  }
}

void VlanTab::EnableGrids(bool enable) {
  portGrid->Enable(enable);
  vlanGrid->Enable(enable);
}

// On a duplicate VID nothing is written: the VID cell is emptied, the row turns red, an error box
// is shown and false is returned.
bool VlanTab::WriteVlanRow(int row, const VlanEntry& entry) {
  if (!vlanCheckUniqueVid(vlanGrid, entry.vid, row)) {
    vlanGrid->SetCellValue(row, kVlanColVid, wxEmptyString);
    SetRowColour(vlanGrid, row, kRed);
    ShowMessageBox(wxString::Format(kDuplicateVidMessage, entry.vid), "ERROR", wxOK | wxICON_ERROR, this);
    return false;
  }
  vlan_entry_set(entry);  // a failed write is not reported
  // The row shows what was written, as a read of the box would.
  const VlanRowCells written = EntryToCells(entry);
  // Only VID and FID are rewritten, in the form EntryToCells gives for the written entry; the
  // check cells already hold that form.
  vlanGrid->SetCellValue(row, kVlanColVid, written[kVlanColVid]);
  vlanGrid->SetCellValue(row, kVlanColFid, written[kVlanColFid]);
  SetRowColour(vlanGrid, row, kWhite);
  return true;
}

// Clears the VLAN vid on the box only when no row other than row holds it.
void VlanTab::ClearVlanUnlessHeld(uint16_t vid, int row) {
  // Another row with the same VID (a loaded file can bring one) keeps its
  // VLAN on the box.
  if (vlanCheckUniqueVid(vlanGrid, vid, row)) vlan_entry_clear(vid);
}

// ---- The user's changes ----

bool VlanTab::SwitchVlanHandling() {
  // The register is read first and only the enable bit changes, so its other bits are kept; if the
  // read fails nothing is written and the result is false.
  const bool on = vlanEnableCheckBox->IsChecked();
  uint16_t value = 0;
  bool taken = false;
  if (mdio_read(kVlanSwitchDevice, kVlanEnableRegister, &value) == 0) {
    value = static_cast<uint16_t>(on ? (value | kVlanEnableBit) : (value & ~kVlanEnableBit));
    taken = mdio_write(kVlanSwitchDevice, kVlanEnableRegister, value) == 0;
  }
  // The grids follow the check box whether or not the box took the change.
  EnableGrids(on);
  return taken;
}

void VlanTab::OnVlanEnable(wxCommandEvent&) {
  SwitchVlanHandling();  // a failed write is not reported
  switchKnown_ = true;
  // Turning VLAN handling on reads the port settings and table again.
  if (vlanEnableCheckBox->IsChecked()) RefreshAllRegisters();
  ReportSettingsChanged();
}

bool VlanTab::ApplyLoadedVlanSwitch() {
  // No read of the tab: it would put the box's rows over the loaded ones.
  const bool wanted = vlanEnableCheckBox->IsChecked();
  RequestBatch batch;
  // A silent box gets no write, and taken stays false.
  bool taken = !batch.BoxSilent() && SwitchVlanHandling();
  if (!taken) {
    // What the box runs decides: the write's answer may have been lost after
    // the box took it. A box that has stopped answering is not asked.
    uint16_t value = 0;
    if (!batch.BoxSilent() && mdio_read(kVlanSwitchDevice, kVlanEnableRegister, &value) == 0) {
      // The check box takes the box's actual state; the load counts as taken only if that state
      // matches what was loaded.
      const bool on = value & kVlanEnableBit;
      vlanEnableCheckBox->SetValue(on);
      taken = on == wanted;
    } else {
      // Not known: a store reads it again.
      vlanEnableCheckBox->SetValue(switchBeforeLoad_);
      switchKnown_ = false;
    }
    EnableGrids(vlanEnableCheckBox->IsChecked());
  }
  // A load that did not take reports no change.
  if (taken) ReportSettingsChanged();
  return taken;
}

void VlanTab::OnGridCellChanged(wxGridEvent& event) {
  const int row = event.GetRow();
  const int col = event.GetCol();
  if (event.GetEventObject() == vlanGrid) {
    // For a changed-cell event, GetString carries the cell's previous text.
    if (col == kVlanColVid) OnVidChanged(row, event.GetString());
    if (col == kVlanColFid) OnFidChanged(row);
  } else if (event.GetEventObject() == portGrid && col == kPortColPvid) {
    OnPvidChanged(row, event.GetString());
  }
  // Reported for a change in any cell, not only the columns handled above.
  ReportSettingsChanged();
  event.Skip();
}

// Example: a row's VID changes from 10 to 20. VLAN 10 is cleared unless another row holds it, then
// the entry with VID 20 is written. Emptying the VID empties the whole row and turns it white, and
// any other unreadable row turns red.
void VlanTab::OnVidChanged(int row, const wxString& previous) {
  uint16_t oldVid = 0;
  if (ParseVid(previous, &oldVid)) ClearVlanUnlessHeld(oldVid, row);
  VlanEntry entry;
  if (RowToEntry(vlanGrid, row, &entry)) {
    WriteVlanRow(row, entry);
  } else if (vlanGrid->GetCellValue(row, kVlanColVid).Trim().Trim(false).empty()) {
    ClearRow(vlanGrid, row);
    SetRowColour(vlanGrid, row, kWhite);
  } else {
    SetRowColour(vlanGrid, row, kRed);
  }
  // A row red for holding this row's old VID may be writable now.
  RemarkIfAnyRowRed(row);
}

// A row that reads is written. An incomplete row with a VID that parses has that VLAN cleared on
// the box, since the row can no longer be written, and turns red. Here emptiness is tested without
// trimming.
void VlanTab::OnFidChanged(int row) {
  VlanEntry entry;
  if (RowToEntry(vlanGrid, row, &entry)) {
    WriteVlanRow(row, entry);
    return;
  }
  const wxString vidText = vlanGrid->GetCellValue(row, kVlanColVid);
  const wxString fidText = vlanGrid->GetCellValue(row, kVlanColFid);
  if (vidText.IsEmpty() && fidText.IsEmpty()) {
    SetRowColour(vlanGrid, row, kWhite);
    return;
  }
  uint16_t vid = 0;
  if (ParseVid(vidText, &vid)) ClearVlanUnlessHeld(vid, row);
  SetRowColour(vlanGrid, row, kRed);
}

void VlanTab::OnPvidChanged(int row, const wxString& previous) {
  const int port = PortOfRow(row);
  uint16_t pvid = 0;
  // An unparsable PVID or an unknown port restores the previous text, and nothing is written.
  if (!ParsePvid(portGrid->GetCellValue(row, kPortColPvid), &pvid) || port == 0) {
    portGrid->SetCellValue(row, kPortColPvid, previous);
  } else if (port_pvid_set(static_cast<uint8_t>(port), pvid) == 0) {
    portGrid->SetCellValue(row, kPortColPvid, wxString::Format("%d", pvid));  // as a read shows it
    // Reached only when port_pvid_set returned 0.
    TakeGivenPortCell(row, kPortColPvid);
  } else {
    // The write may have stopped half way: show what the box holds now.
    ReadPortCell(row, kPortColPvid);
  }
  MarkPortRows();
}

void VlanTab::OnGridCellLeftClick(wxGridEvent& event) {
  const int row = event.GetRow();
  const int col = event.GetCol();
  // Events from any other source give a null grid; checkCell is then false, and the row test is
  // never reached.
  wxGrid* grid = event.GetEventObject() == vlanGrid ? vlanGrid : event.GetEventObject() == portGrid ? portGrid : nullptr;
  // The check columns are Valid plus the port-membership columns from ZOLT1 on in the VLAN grid,
  // and Insert Tag through VTable Filter in the port grid.
  const bool checkCell = (grid == vlanGrid && (col == kVlanColValid || col >= kVlanColZolt1)) ||
                         (grid == portGrid && col >= kPortColInsertTag && col <= kPortColVtableFilter);
  if (!checkCell || row < 0 || row >= grid->GetNumberRows()) {
    event.Skip();
    return;
  }
  // An edit still open in another cell is taken first.
  if (grid->IsCellEditControlEnabled()) grid->DisableCellEditControl();
  // The cell is toggled before anything is written, so the row is read with its new state.
  const bool on = tablegrid::ToggleCheck(grid, row, col);
  if (grid == vlanGrid) {
    VlanEntry entry;
    if (RowToEntry(vlanGrid, row, &entry)) {
      WriteVlanRow(row, entry);
    } else {
      SetRowColour(vlanGrid, row, kRed);
    }
  } else {
    // An unknown row label gives port 0, which is still passed to the setter below.
    const uint32_t port = static_cast<uint32_t>(PortOfRow(row));
    const uint32_t state = on ? 1 : 0;
    TakeGivenPortCell(row, col);
    switch (col) {
      // The setters' results are not checked.
      case kPortColInsertTag: port_insert_tag_set(port, state); break;
      case kPortColRemoveTag: port_remove_tag_set(port, state); break;
      case kPortColPvidFilter: port_pvid_filter_set(port, state); break;
      case kPortColVtableFilter: port_vtable_filter_set(port, state); break;
      default: break;
    }
  }
  ReportSettingsChanged();
  // Consumed: the grid neither moves its cursor nor opens an editor.
}

void VlanTab::OnKeyDown(wxKeyEvent& event) {
  // The typing columns are VID and FID in the VLAN grid and PVID in the port grid; in any other
  // column of these grids every key is swallowed.
  tablegrid::FilterGridKey(event, {{vlanGrid, {kVlanColVid, kVlanColFid}}, {portGrid, {kPortColPvid}}});
}

void VlanTab::OnGridCellRightClick(wxGridEvent& event) {
  // Only the VLAN grid has a menu; the event is skipped in either case.
  if (event.GetId() == ID_VLAN_GRID) ShowContextMenu(event.GetRow(), event.GetCol());
  event.Skip();
}

void VlanTab::ShowContextMenu(int row, int col) {
  tablegrid::ShowCellMenu(this, vlanGrid, row, col,
                          {{ID_VLAN_INSERT_ROW, "&Insert Row"},
                           {ID_VLAN_DELETE_ROW, "&Delete Row"},
                           {ID_VLAN_CLEAR_TABLE, "&Clear Table"},
                           {wxID_SEPARATOR, ""},
                           {ID_VLAN_MENU_CANCEL, "C&ancel"}});
}

void VlanTab::OnInsertRow(wxCommandEvent&) {
  // Insertion is refused once the grid holds vlanRows rows or more; a new, empty row goes in at
  // the top.
  if (vlanGrid->GetNumberRows() >= vlanRows) {
    ShowMessageBox(wxString::Format(kTooManyVlansMessage, vlanRows), "ERROR", wxOK | wxICON_ERROR, this);
    return;
  }
  vlanGrid->InsertRows(0, 1);
}

void VlanTab::OnDeleteRow(wxCommandEvent&) {
  // ShowCellMenu moved the cursor to the clicked cell, so the cursor row is the clicked row.
  const int row = vlanGrid->GetGridCursorRow();
  if (row < 0 || row >= vlanGrid->GetNumberRows()) return;
  VlanEntry entry;
  // Only a row that reads as an entry clears its VLAN and reports a change; a red row's VID is
  // left on the box.
  if (RowToEntry(vlanGrid, row, &entry)) {
    ClearVlanUnlessHeld(entry.vid, row);
    ReportSettingsChanged();
  }
  vlanGrid->DeleteRows(row, 1);
  RemarkIfAnyRowRed();
  // The menu opens only over a cell: the last row deleted leaves an empty one,
  // or no VLAN could ever be entered again.
  if (vlanGrid->GetNumberRows() == 0) vlanGrid->AppendRows(1);
}

void VlanTab::OnClearTable(wxCommandEvent&) {
  // The VLANs of the rows that read, top to bottom, taken before any event
  // is handled.
  const int rows = vlanGrid->GetNumberRows();
  // nullopt for rows that do not read, so entries[i] stays aligned with row i.
  std::vector<std::optional<VlanEntry>> entries;
  for (int row = 0; row < rows; ++row) {
    VlanEntry entry;
    entries.push_back(RowToEntry(vlanGrid, row, &entry) ? std::optional<VlanEntry>(entry) : std::nullopt);
  }
  // The VLANs whose clear failed: they are still on the box, and their rows stay.
  std::vector<VlanEntry> kept;
  tablegrid::ReleaseMouseCapture();
  {
    // The range must be positive, so an empty grid still gets 1; with no rows the loop does not
    // run.
    wxGenericProgressDialog progress("Wait...", "Please wait while clearing VLAN Table ...", std::max(rows, 1), this,
                                     wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    // Each row's VLAN is cleared on the box in row order; the grid changes
    // once at the end, and the bar moves only as often as its cost allows.
    tablegrid::ProgressPacer pacer(progress);
    for (int i = 0; i < rows; ++i) {
      if (const auto& entry = entries[static_cast<size_t>(i)]) {
        // Here success is a return of 1; any other result keeps the VLAN and its row.
        if (vlan_entry_clear(entry->vid) != 1) kept.push_back(*entry);
      }
      // The pacer may skip values, so the bar can stop short of the last row.
      pacer.Update(i);
    }
    vlanGrid->BeginBatch();
    if (vlanGrid->GetNumberRows() > 0) vlanGrid->DeleteRows(0, vlanGrid->GetNumberRows());
    const int keptRows = static_cast<int>(kept.size());
    // The grid is rebuilt with the kept rows at the top in their earlier order, padded to at least
    // vlanRows rows. Example: 2 of 5 clears fail with vlanRows above 2, so rows 0 and 1 hold those
    // VLANs and the rest are empty.
    vlanGrid->AppendRows(std::max(keptRows, vlanRows));
    for (int row = 0; row < keptRows; ++row) EntryToRow(vlanGrid, row, kept[static_cast<size_t>(row)]);
    vlanGrid->EndBatch();
    // Not moved to its end: at its end the dialog hides itself, which costs
    // a round through the toolkit; it goes with the dialog instead.
  }
  if (!kept.empty()) {
    ShowMessageBox(wxString::Format(kClearFailedMessage, static_cast<int>(kept.size())), "Error",
                   wxOK | wxICON_ERROR, this);
  }
  // Reported even when no row held a VLAN.
  ReportSettingsChanged();
}

}  // namespace qelgui
