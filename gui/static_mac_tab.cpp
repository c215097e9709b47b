#include "gui/static_mac_tab.h"

#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "device/switchlib/debug.h"
#include "gui/mac_text.h"
#include "gui/page_help.h"
#include "gui/request_batch.h"
#include "gui/store_settings.h"
#include "gui/table_grid.h"
#include "gui/vlan_panel.h"
#include "gui/xml_config_cells.h"
#include "gui/xml_config_forms.h"

namespace qelgui {

const char* const kStaticMacHelpPage =
    "<html><body><h3>How to use the Static MAC Address Table</h3>"
    "<p>The switch remembers the source address of every frame it receives together with the port it came in "
    "on (see the Dynamic MAC Address Table), and sends a frame on to the port where its destination address was "
    "seen. An entry of this table overrides that for frames whose destination address matches it.</p>"
    "<h4>Columns</h4><dl>"
    "<dt><b>Valid</b></dt><dd>Only entries with a tick are used by the switch, and only they are stored on the "
    "device.</dd>"
    "<dt><b>FID</b></dt><dd>Optional filter id, 0 to 127 (decimal, or hexadecimal with 0x). Leave it empty for "
    "an entry that applies to every FID.</dd>"
    "<dt><b>Fwd P1 .. P4</b></dt><dd>The ports that matching frames go to. A frame is never sent back to the "
    "port it came from. Several ticks send copies to several ports; one tick pins the address to that port.</dd>"
    "<dt><b>MAC Address</b></dt><dd>Six octets in hexadecimal, each 00 to FF; \"-\", \".\" or blanks between "
    "them are accepted as well as \":\", and octets left off at the end are 00. An address that cannot be read "
    "(a typo, an octet above FF such as 001122334455, a seventh octet, or an octet of more than two digits in an "
    "address of fewer than six, such as 0000.0000.00ff) is refused.</dd></dl>"
    "<p>A row shown red holds a value from a configuration file that the table cannot take, shown as the file "
    "has it: an address that cannot be read, a FID that is not a number from 0 to 127, or a Valid tick that is "
    "neither true nor false. It is not written, and the settings cannot be stored, until the row is put right."
    "</p>"
    "<p>An entry without any port drops the frames addressed to it: a simple MAC filter, which also works for "
    "broadcast and multicast addresses.</p>"
    "<h4>Editing</h4><p>Click a check cell to change it; double-click the FID or MAC cell to type. Every change "
    "is written to the device at once. The table holds at most 32 entries. Right-click the table for "
    "<i>Clear Table</i>.</p>"
    "<p>The table is read from the device when this tab is shown after connecting; it does not follow later "
    "changes on the device by itself. Use <i>Store Settings</i> to keep the valid entries after a power cycle."
    "</p>"
    "<p>A row shown INVALID could not be read. A change to it is written only after the row has been read: "
    "your cell as you gave it, the others as the device holds them. If the device does not answer, nothing of "
    "the row is written and your value stays shown, unsent.</p></body></html>";

const char* const kUnwritableMacRowMessage = "Static MAC Address Table, row %s: %s. Nothing was stored.";
const char* const kUnreadMacRowMessage =
    "Static MAC Address Table, row %s: the entry could not be read from the device. Nothing was stored.";

namespace {

const char* const kColumnLabels[StaticMacAdressTab::kColumnCount] = {
    "Valid", "FID", "Use FID", "ST Ovrd", "Fwd P4\nZOLT1", "Fwd P3\nZOLT2", "Fwd P2\n100BTX", "Fwd P1\nUSB",
    "MAC Address"};
constexpr size_t kMacTextLength = 17;

wxString Flag(uint8_t set) { return set ? tablegrid::kChecked : ""; }
uint8_t IsSet(const wxString& cell) { return cell == tablegrid::kChecked ? 1 : 0; }

}  // namespace

bool ParseStaticMacFid(const wxString& text, uint32_t* fid) {
  return xmlcells::ParseStaticMacFid(ToFileText(text), fid);
}

StaticMacAdressTab::StaticMacAdressTab(wxWindow* parent) : controls::ZOLTControlFrame(parent) {
  needsRefresh = false;
  // The group box is a sibling of the grid: the grid offers its keys to its
  // parent, which must be this tab for the key filter to see them.
  auto* box = new wxStaticBox(this, wxID_ANY, "Static MAC Address Table", wxDefaultPosition, wxDefaultSize, 0,
                              "groupBox");
  grid = new wxGrid(this, kGridId, wxDefaultPosition, wxSize(395, 480), wxWANTS_CHARS, "grid");
  grid->CreateGrid(kRowCount, kColumnCount, wxGrid::wxGridSelectCells);
  grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  grid->SetDefaultCellBackgroundColour(tablegrid::kRowWhite);
  grid->SetColLabelSize(3 * GetCharHeight());
  for (int col = 0; col < kColumnCount; ++col) grid->SetColLabelValue(col, kColumnLabels[col]);
  grid->SetRowLabelSize(wxGRID_AUTOSIZE);
  grid->SetColMinimalAcceptableWidth(0);
  for (int col = 0; col < kColumnCount; ++col) {
    if (!IsCheckColumn(col)) continue;
    // The tab toggles and writes the check cells itself.
    tablegrid::SetCheckColumn(grid, col);
    grid->AutoSizeColLabelSize(col);
  }
  // The addresses show in upper case; "D" is among the widest digits.
  const int macWidth = std::max(tablegrid::TextWidth(this, " 00:00:00:00:00:00 "),
                                tablegrid::TextWidth(this, "  DD:DD:DD:DD:DD:DD  "));
  grid->SetColSize(kMacColumn, macWidth);
  grid->SetColMinimalWidth(kMacColumn, macWidth);
  grid->SetColSize(kFidColumn, tablegrid::TextWidth(this, " FID "));
  for (int col : {kUseFidColumn, kStOverrideColumn}) {
    grid->SetColSize(col, 0);
    grid->DisableColResize(col);
  }
  grid->SetMinSize(wxSize(std::max(395, tablegrid::FullWidth(grid)), 480));

  helpWindow = CreatePageHelp(this, wxSize(400, 460), kStaticMacHelpPage);

  auto* boxSizer = new wxStaticBoxSizer(box, wxHORIZONTAL);
  boxSizer->Add(grid, 0, wxALL, 5);
  boxSizer->Add(helpWindow, 0, wxALL, 5);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(boxSizer, 0, wxALL, 5);
  SetSizer(top);

  Bind(wxEVT_GRID_CELL_CHANGED, &StaticMacAdressTab::OnGridCellChanged, this);
  Bind(wxEVT_GRID_CELL_LEFT_CLICK, &StaticMacAdressTab::OnGridCellLeftClick, this);
  Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &StaticMacAdressTab::OnGridCellRightClick, this);
  Bind(wxEVT_KEY_DOWN, &StaticMacAdressTab::OnKeyDown, this);
  Bind(wxEVT_SHOW, &ZOLTControlFrame::OnShow, this);
  Bind(wxEVT_MENU, &StaticMacAdressTab::OnMacTableClear, this, kMenuClearTable);
  // "Cancel" ends here: the main window takes the same id for something else.
  Bind(wxEVT_MENU, [](wxCommandEvent&) {}, kMenuCancel);
}

bool StaticMacAdressTab::IsCheckColumn(int column) {
  return column == kValidColumn || (column >= kUseFidColumn && column <= kFwdP1Column);
}

// ---- rows and entries

void StaticMacAdressTab::RowToEntry(const RowTexts& row, StaticMacEntry* entry) {
  *entry = StaticMacEntry{};
  entry->valid = IsSet(row[kValidColumn]);
  uint32_t fid = 0;
  if (ParseStaticMacFid(row[kFidColumn], &fid)) {
    entry->fid = fid;
    entry->useFid = IsSet(row[kUseFidColumn]);
  }
  entry->stOverride = IsSet(row[kStOverrideColumn]);
  entry->fwdP4 = IsSet(row[kFwdP4Column]);
  entry->fwdP3 = IsSet(row[kFwdP3Column]);
  entry->fwdP2 = IsSet(row[kFwdP2Column]);
  entry->fwdP1 = IsSet(row[kFwdP1Column]);
  const std::string mac = row[kMacColumn].ToStdString();
  const size_t length = std::min(mac.size(), kMacTextLength);
  std::memcpy(entry->mac, mac.data(), length);
  entry->mac[length] = '\0';
}

void StaticMacAdressTab::EntryToRow(const StaticMacEntry& entry, RowTexts* row) {
  (*row)[kValidColumn] = Flag(entry.valid);
  (*row)[kFidColumn] = entry.useFid ? wxString::Format("%u", static_cast<unsigned>(entry.fid)) : wxString();
  (*row)[kUseFidColumn] = Flag(entry.useFid);
  (*row)[kStOverrideColumn] = Flag(entry.stOverride);
  (*row)[kFwdP4Column] = Flag(entry.fwdP4);
  (*row)[kFwdP3Column] = Flag(entry.fwdP3);
  (*row)[kFwdP2Column] = Flag(entry.fwdP2);
  (*row)[kFwdP1Column] = Flag(entry.fwdP1);
  (*row)[kMacColumn] = wxString::FromAscii(entry.mac, strnlen(entry.mac, sizeof entry.mac)).Upper();
}

void StaticMacAdressTab::RowToEntry(wxGrid* grid, int row, StaticMacEntry* entry) {
  RowTexts texts;
  for (int col = 0; col < kColumnCount; ++col) texts[col] = grid->GetCellValue(row, col);
  RowToEntry(texts, entry);
}

void StaticMacAdressTab::EntryToRow(wxGrid* grid, int row, const StaticMacEntry& entry) {
  RowTexts texts;
  EntryToRow(entry, &texts);
  for (int col = 0; col < kColumnCount; ++col) grid->SetCellValue(row, col, texts[col]);
}

wxString StaticMacAdressTab::RowProblem(int row) const {
  xmlcells::StaticMacRowCells cells;
  cells.valid = ToFileText(grid->GetCellValue(row, kValidColumn));
  cells.fid = ToFileText(grid->GetCellValue(row, kFidColumn));
  cells.useFid = ToFileText(grid->GetCellValue(row, kUseFidColumn));
  cells.mac = ToFileText(grid->GetCellValue(row, kMacColumn));
  return FromFileText(xmlcells::StaticMacRowProblem(cells));
}

void StaticMacAdressTab::MarkUnwritableRows() {
  wxGridUpdateLocker noRepaint(grid);
  for (int row = 0; row < grid->GetNumberRows(); ++row) {
    tablegrid::SetRowColour(grid, row, RowProblem(row).empty() ? tablegrid::kRowWhite : tablegrid::kRowRed);
  }
}

bool StaticMacAdressTab::RowKnown(int row) const {
  const auto& cells = known_[static_cast<size_t>(row)];
  return std::all_of(cells.begin(), cells.end(), [](bool known) { return known; });
}

void StaticMacAdressTab::SetRowKnown(int row, bool known) { known_[static_cast<size_t>(row)].fill(known); }

void StaticMacAdressTab::TakeGivenCell(int row, int col) {
  if (row < 0 || row >= kRowCount || col < 0 || col >= kColumnCount) return;
  known_[static_cast<size_t>(row)][static_cast<size_t>(col)] = true;
}

bool StaticMacAdressTab::ReadUnknownCells(int row) {
  if (RowKnown(row)) return true;
  StaticMacEntry entry;
  if (refreshing_ || !VlanTabsMayRead() || !smac_tab_entry_get(static_cast<uint16_t>(row), &entry)) return false;
  RowTexts read;
  EntryToRow(entry, &read);
  for (int col = 0; col < kColumnCount; ++col) {
    if (!known_[static_cast<size_t>(row)][static_cast<size_t>(col)]) grid->SetCellValue(row, col, read[col]);
  }
  SetRowKnown(row, true);
  tablegrid::SetRowColour(grid, row, RowProblem(row).empty() ? tablegrid::kRowWhite : tablegrid::kRowRed);
  return true;
}

bool StaticMacAdressTab::WriteRow(int row) {
  // Cells not read are no empty values: written as shown, they would wipe
  // the box's flags, FID and ports without a word.
  if (!ReadUnknownCells(row)) return false;
  // The box would take an address it cannot read as 00:00:00:00:00:00, and
  // a FID or tick it cannot read as none.
  if (!RowProblem(row).empty()) {
    tablegrid::SetRowColour(grid, row, tablegrid::kRowRed);
    return true;
  }
  StaticMacEntry entry;
  RowToEntry(grid, row, &entry);
  // The box now holds the row as shown; a failed write is not reported.
  if (smac_tab_entry_set(static_cast<uint16_t>(row), entry)) SetRowKnown(row, true);
  tablegrid::SetRowColour(grid, row, tablegrid::kRowWhite);
  return true;
}

// ---- reading and storing

void StaticMacAdressTab::OnShow(wxShowEvent& event) {
  // Only a tab the user can see reads: the notebook shows and hides its pages
  // while the VLAN page itself may be hidden.
  if (event.IsShown() && IsShownOnScreen()) RefreshAllRegisters();
  event.Skip();
}

void StaticMacAdressTab::Invalidate() {
  ZOLTControlFrame::Invalidate();
  for (int row = 0; row < kRowCount; ++row) SetRowKnown(row, false);
}

void StaticMacAdressTab::RefreshAllRegisters() {
  // The dialog handles events while it moves: a queued reconnect must not
  // start a second refresh inside this one.
  if (!needsRefresh || refreshing_ || !VlanTabsMayRead()) return;
  refreshing_ = true;
  // Unmarked before the reads: a connect handled meanwhile marks it again.
  needsRefresh = false;
  tablegrid::ReleaseMouseCapture();
  {
    wxGenericProgressDialog progress("Wait...", "Please wait while refreshing Static MAC Address Table ...",
                                     kRowCount, this, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    wxGridUpdateLocker noRepaint(grid);
    RequestBatch batch;
    for (int row = 0; row < kRowCount; ++row) {
      // A failed read gives an "invalid" row, which is not the box's entry.
      // A box that has stopped answering would cost every row its whole
      // time-out: the rows left show as a failed read shows them. A batch
      // makes its first request, so a box that answers again is read.
      StaticMacEntry entry = smac_unread_entry();
      const bool read = !batch.BoxSilent() && smac_tab_entry_get(static_cast<uint16_t>(row), &entry);
      SetRowKnown(row, read);
      EntryToRow(grid, row, entry);
      grid->SetRowAttr(row, nullptr);  // the box's entry: no longer marked
      progress.Update(row);
    }
    progress.Update(kRowCount);
  }
  refreshing_ = false;
}

bool StaticMacAdressTab::StoreAllRegisters(std::vector<RegisterRecord>& switchList, std::vector<RegisterRecord>& phy1List,
                                     std::vector<RegisterRecord>& phy2List) {
  const char* const where = "qelgui::StaticMacAdressTab::StoreAllRegisters";
  // A marked tab is read whole; otherwise only the entries of rows with a
  // cell that neither a read, a loaded file nor the user filled, and only
  // those cells take what the box holds.
  const bool marked = needsRefresh;
  RefreshAllRegisters();
  if (needsRefresh) {
    dbg_printf("%s: table not read from the box, nothing stored\n", where);
    return false;
  }
  for (int row = 0; row < kRowCount; ++row) {
    if (RowKnown(row)) continue;
    // A row the refresh just left unread is not asked for again.
    if (marked || !ReadUnknownCells(row)) {
      // A row not read is no empty entry: storing the grid would drop the
      // box's entry, or store its old values beside the page's.
      dbg_printf("%s: table not read from the box, nothing stored\n", where);
      RefuseStore(wxString::Format(kUnreadMacRowMessage, grid->GetRowLabelValue(row)));
      return false;
    }
  }
  for (int row = 0; row < kRowCount; ++row) {
    const wxString problem = RowProblem(row);
    if (problem.empty()) continue;
    // Stored, the row would become an entry for 00:00:00:00:00:00, or one
    // without the FID or tick the row shows.
    RefuseStore(wxString::Format(kUnwritableMacRowMessage, grid->GetRowLabelValue(row), problem));
    return false;
  }
  for (int row = 0; row < kRowCount; ++row) {
    StaticMacEntry entry;
    RowToEntry(grid, row, &entry);
    if (!entry.valid) continue;
    std::unique_ptr<RegisterRecordLists> lists = smac_tab_entry_store(row, entry);
    if (!lists) return false;
    switchList.insert(switchList.end(), lists->switchRecords.begin(), lists->switchRecords.end());
    phy1List.insert(phy1List.end(), lists->phy1Records.begin(), lists->phy1Records.end());
    phy2List.insert(phy2List.end(), lists->phy2Records.begin(), lists->phy2Records.end());
  }
  return true;
}

// ---- the user's changes

void StaticMacAdressTab::OnGridCellChanged(wxGridEvent& event) {
  const int row = event.GetRow();
  const int col = event.GetCol();
  bool changed = true;
  if (col == kFidColumn) {
    const wxString text = grid->GetCellValue(row, col);
    uint32_t fid = 0;
    if (text.empty()) {
      grid->SetCellValue(row, kUseFidColumn, "");
    } else if (!ParseStaticMacFid(text, &fid)) {
      grid->SetCellValue(row, col, event.GetString());  // the text before the edit; nothing written
      return;
    } else {
      // Shown as it was read, the way the box will give it back.
      grid->SetCellValue(row, col, wxString::Format("%u", fid));
      grid->SetCellValue(row, kUseFidColumn, "1");
    }
    TakeGivenCell(row, col);
    TakeGivenCell(row, kUseFidColumn);
    changed = WriteRow(row);
  } else if (col == kMacColumn) {
    wxString shown;
    if (!ReadMacText(grid->GetCellValue(row, col), &shown)) {
      // Not an address: refused as a FID that is no FID is.
      grid->SetCellValue(row, col, event.GetString());
      return;
    }
    grid->SetCellValue(row, col, shown);
    TakeGivenCell(row, col);
    changed = WriteRow(row);
  }
  // A value left unsent (its row could not be read) is no change of the
  // box's: a store reads the row, or refuses naming it.
  if (changed) ReportSettingsChanged();
  event.Skip();
}

void StaticMacAdressTab::OnGridCellLeftClick(wxGridEvent& event) {
  const int col = event.GetCol();
  if (!IsCheckColumn(col)) {
    event.Skip();
    return;
  }
  const int row = event.GetRow();
  tablegrid::ToggleCheck(grid, row, col);
  TakeGivenCell(row, col);
  if (WriteRow(row)) ReportSettingsChanged();
  // Consumed: the grid neither moves its cursor nor opens an editor.
}

void StaticMacAdressTab::OnKeyDown(wxKeyEvent& event) {
  tablegrid::FilterGridKey(event, {{grid, {kFidColumn, kMacColumn}}});
}

void StaticMacAdressTab::OnGridCellRightClick(wxGridEvent& event) {
  if (event.GetId() == kGridId) ShowContextMenu(event.GetRow(), event.GetCol());
  event.Skip();
}

void StaticMacAdressTab::ShowContextMenu(int row, int col) {
  tablegrid::ShowCellMenu(this, grid, row, col,
                          {{kMenuClearTable, "&Clear Table"}, {wxID_SEPARATOR, ""}, {kMenuCancel, "C&ancel"}});
}

void StaticMacAdressTab::OnMacTableClear(wxCommandEvent&) {
  dbg_printf("%s\n", "qelgui::StaticMacAdressTab::OnMacTableClear");
  {
    wxGenericProgressDialog progress("Wait...", "Please wait while clearing Static MAC Address Table ...", kRowCount,
                                     this, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    wxGridUpdateLocker noRepaint(grid);
    grid->ClearGrid();
    RequestBatch batch;
    for (int row = 0; row < kRowCount; ++row) {
      SetRowKnown(row, true);  // the user's empty rows, whether the box takes them or not
      // Once the box has stopped answering, the rows left are not sent: each
      // would cost its whole time-out. They stay shown empty for a store.
      if (!batch.BoxSilent()) WriteRow(row);
      progress.Update(row);
    }
    progress.Update(kRowCount);
  }
  ReportSettingsChanged();
}

}  // namespace qelgui
