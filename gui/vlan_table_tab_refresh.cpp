// The VLAN Table tab: reading the box into the tab, and the records a store
// takes from it.
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/progdlg.h>

#include <algorithm>
#include <vector>

#include "device/switchlib/commands.h"
#include "device/switchlib/debug.h"
#include "device/switchlib/port_vlan.h"
#include "gui/request_batch.h"
#include "gui/store_settings.h"
#include "gui/table_grid.h"
#include "gui/vlan_panel.h"
#include "gui/vlan_table_tab.h"
#include "gui/vlan_table_tab_rows.h"

namespace qelgui {

const char* const kUnreadSwitchMessage =
    "VLAN Table: the 802.1Q switch could not be read from the device. Nothing was stored.";
const char* const kUnreadPortMessage =
    "VLAN Table, port %s: the %s could not be read from the device. Nothing was stored.";
const char* const kUnreadVlansMessage =
    "VLAN Table: the VLANs from VID %d on could not be read from the device. Nothing was stored.";

namespace {

// A refresh asked for again while it ran (a reconnect) runs again, this
// often at most.
constexpr int kRefreshRuns = 3;
// Pending events are handled after every this many groups.
constexpr int kYieldEvery = 50;

struct FlagCell {
  int col;
  uint8_t offset;  // register p * 16 + offset
  uint16_t bit;
};
constexpr FlagCell kFlagCells[] = {{kPortColInsertTag, 0x10, 1 << 2},
                                   {kPortColRemoveTag, 0x10, 1 << 1},
                                   {kPortColPvidFilter, 0x12, 1 << 5},
                                   {kPortColVtableFilter, 0x12, 1 << 6}};

}  // namespace

void VlanTab::OnShow(wxShowEvent& event) {
  event.Skip();
  // A tab selected while its page is hidden is not on screen yet: it reads
  // when the page is shown.
  if (!event.IsShown() || !IsShownOnScreen() || !needsRefresh || !VlanTabsMayRead()) return;
  if (refreshing_) return;  // the running refresh sees the mark and runs again
  RequestBatch batch;  // the 802.1Q read and the refresh
  uint16_t value = 0;
  const bool read = !batch.BoxSilent() && mdio_read(kVlanSwitchDevice, kVlanEnableRegister, &value) == 0;
  if (read && (value & kVlanEnableBit)) {
    RefreshAllRegisters();
    return;
  }
  vlanEnableCheckBox->SetValue(false);
  switchKnown_ = read;
  EnableGrids(false);
}

void VlanTab::Invalidate() {
  ZOLTControlFrame::Invalidate();
  switchKnown_ = false;
  for (auto& row : portKnown_) row.fill(false);
  groupsKnown_ = 0;
}

void VlanTab::RefreshAllRegisters() {
  // Pending events are handled while the table is read; one of them (a
  // reconnect) may ask for a refresh of this tab: it marks the tab, and the
  // running refresh then reads again instead of starting a second one inside
  // itself.
  if (refreshing_ || !needsRefresh || !VlanTabsMayRead()) return;
  refreshing_ = true;
  for (int run = 0; run < kRefreshRuns; ++run) {
    needsRefresh = false;
    RefreshOnce();
    if (!needsRefresh || !VlanTabsMayRead()) break;
  }
  refreshing_ = false;
}

void VlanTab::RefreshOnce() {
  RequestBatch batch;
  uint16_t value = 0;
  const bool read = !batch.BoxSilent() && mdio_read(kVlanSwitchDevice, kVlanEnableRegister, &value) == 0;
  const bool on = read && (value & kVlanEnableBit);
  vlanEnableCheckBox->SetValue(on);
  switchKnown_ = read;
  EnableGrids(on);
  RefreshPortGrid();
  MarkPortRows();
  RefreshVlanGrid();
}

bool VlanTab::ReadPortCell(int row, int col, bool ask) {
  const int port = ask ? PortOfRow(row) : 0;
  bool read = false;
  if (col == kPortColPvid) {
    const int pvid = port ? port_pvid_get(static_cast<uint8_t>(port)) : -1;
    portGrid->SetCellValue(row, col, pvid < 0 ? wxString("error") : wxString::Format("%d", pvid));
    read = pvid >= 0;
  } else {
    for (const FlagCell& flag : kFlagCells) {
      if (flag.col != col) continue;
      uint16_t reg = 0;
      read = port && mdio_read(kVlanSwitchDevice, static_cast<uint8_t>(port * 16 + flag.offset), &reg) == 0;
      // An unread flag shows clear, which need not be the box's.
      tablegrid::SetChecked(portGrid, row, col, read && (reg & flag.bit));
    }
  }
  if (row >= 0 && row < static_cast<int>(portKnown_.size())) {
    portKnown_[static_cast<size_t>(row)][static_cast<size_t>(col)] = read;
  }
  return read;
}

void VlanTab::RefreshPortGrid() {
  // Once the box has stopped answering, the cells left show as unread.
  RequestBatch batch;
  for (int row = 0; row < portGrid->GetNumberRows(); ++row) {
    for (int col = 0; col < kPortCols; ++col) ReadPortCell(row, col, !batch.BoxSilent());
  }
}

int VlanTab::ReadGroups(int from, std::vector<VlanEntry>* shown) {
  int next = from;
  RequestBatch batch;
  if (batch.BoxSilent()) return next;  // the refresh's earlier reads found the box silent
  tablegrid::ReleaseMouseCapture();
  wxGenericProgressDialog progress("Wait...", "Please wait while refreshing VLAN Table ...", kVlanGroups, this,
                                   wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME);
  tablegrid::ProgressPacer pacer(progress);
  for (int group = from; group < kVlanGroups; ++group) {
    VlanEntry entries[4];
    if (vlan_tab_entry_read(static_cast<uint16_t>(group), entries) != 1) break;
    next = group + 1;
    for (const VlanEntry& entry : entries) {
      if (EntryIsShown(entry)) shown->push_back(entry);
    }
    // Moving the bar costs a round through the toolkit's event loop, which
    // can take longer than a group's read.
    pacer.Update(group);
    if (group % kYieldEvery != 0) continue;
    // The program's queued events (a lost link, a reconnect) are handled;
    // the window system's are handled when the bar moves.
    if (wxTheApp->HasPendingEvents()) wxTheApp->Yield(true);
    if (!VlanTabsMayRead()) break;  // the link went while events were handled
  }
  // Not moved to its end: at its end the dialog hides itself, which costs a
  // round through the toolkit; it goes with the dialog instead.
  return next;
}

void VlanTab::RefreshVlanGrid() {
  std::vector<VlanEntry> shown;
  groupsKnown_ = ReadGroups(0, &shown);
  // The rows in one go: no repaint per row, the grid grown once.
  vlanGrid->BeginBatch();
  vlanGrid->ClearGrid();
  for (int row = 0; row < vlanGrid->GetNumberRows(); ++row) vlanGrid->SetRowAttr(row, nullptr);
  const int rows = static_cast<int>(std::min<size_t>(shown.size(), kMaxVlanGridRows));
  if (rows > vlanGrid->GetNumberRows()) vlanGrid->AppendRows(rows - vlanGrid->GetNumberRows());
  for (int row = 0; row < rows; ++row) EntryToRow(vlanGrid, row, shown[static_cast<size_t>(row)]);
  vlanGrid->EndBatch();
}

void VlanTab::JoinRows(const std::vector<VlanEntry>& entries) {
  std::vector<bool> held(kMaxVid + 1, false);
  for (int row = 0; row < vlanGrid->GetNumberRows(); ++row) {
    uint16_t vid = 0;
    if (ParseVid(vlanGrid->GetCellValue(row, kVlanColVid), &vid)) held[vid] = true;
  }
  std::vector<VlanEntry> joining;
  for (const VlanEntry& entry : entries) {
    if (entry.vid <= kMaxVid && !held[entry.vid]) joining.push_back(entry);
  }
  if (joining.empty()) return;
  auto isEmpty = [this](int row) {
    for (int col = 0; col < kVlanCols; ++col) {
      if (!vlanGrid->GetCellValue(row, col).empty()) return false;
    }
    return true;
  };
  vlanGrid->BeginBatch();
  size_t next = 0;
  for (int row = 0; row < vlanGrid->GetNumberRows() && next < joining.size(); ++row) {
    if (isEmpty(row)) EntryToRow(vlanGrid, row, joining[next++]);
  }
  const int rows = vlanGrid->GetNumberRows();
  const int more =
      static_cast<int>(std::min<size_t>(joining.size() - next, static_cast<size_t>(kMaxVlanGridRows - rows)));
  if (more > 0) {
    vlanGrid->AppendRows(more);
    for (int row = rows; row < rows + more; ++row) EntryToRow(vlanGrid, row, joining[next++]);
  }
  vlanGrid->EndBatch();
}

void VlanTab::TakeGivenPortCell(int row, int col) {
  if (row < 0 || row >= static_cast<int>(portKnown_.size()) || col < 0 || col >= kPortCols) return;
  portKnown_[static_cast<size_t>(row)][static_cast<size_t>(col)] = true;
}

void VlanTab::TakeLoadedSwitch(bool shownBefore) {
  switchBeforeLoad_ = shownBefore;
  switchKnown_ = true;
}

bool VlanTab::ReadUnknown(wxString* refusal) {
  // Every read here stops at its first failure, and none is made once the
  // box has stopped answering.
  RequestBatch batch;
  if (!switchKnown_) {
    uint16_t value = 0;
    if (batch.BoxSilent() || mdio_read(kVlanSwitchDevice, kVlanEnableRegister, &value) != 0) {
      *refusal = kUnreadSwitchMessage;
      return false;
    }
    const bool on = value & kVlanEnableBit;
    vlanEnableCheckBox->SetValue(on);
    EnableGrids(on);
    switchKnown_ = true;
  }
  for (int row = 0; row < portGrid->GetNumberRows() && row < static_cast<int>(portKnown_.size()); ++row) {
    for (int col = 0; col < kPortCols; ++col) {
      if (portKnown_[static_cast<size_t>(row)][static_cast<size_t>(col)] ||
          ReadPortCell(row, col, !batch.BoxSilent())) {
        continue;
      }
      MarkPortRows();
      *refusal = wxString::Format(kUnreadPortMessage, portGrid->GetRowLabelValue(row), portGrid->GetColLabelValue(col));
      return false;
    }
  }
  MarkPortRows();
  if (groupsKnown_ < kVlanGroups) {
    std::vector<VlanEntry> found;
    const int next = ReadGroups(groupsKnown_, &found);
    JoinRows(found);
    groupsKnown_ = next;
    if (next < kVlanGroups) {
      *refusal = wxString::Format(kUnreadVlansMessage, next * 4);
      return false;
    }
  }
  return true;
}

wxString VlanTab::UnknownPart() const {
  if (!switchKnown_) return kUnreadSwitchMessage;
  for (int row = 0; row < portGrid->GetNumberRows() && row < static_cast<int>(portKnown_.size()); ++row) {
    for (int col = 0; col < kPortCols; ++col) {
      if (portKnown_[static_cast<size_t>(row)][static_cast<size_t>(col)]) continue;
      return wxString::Format(kUnreadPortMessage, portGrid->GetRowLabelValue(row), portGrid->GetColLabelValue(col));
    }
  }
  if (groupsKnown_ < kVlanGroups) return wxString::Format(kUnreadVlansMessage, groupsKnown_ * 4);
  return wxString();
}

bool VlanTab::StoreAllRegisters(std::vector<RegisterRecord>& switchList, std::vector<RegisterRecord>& phy1List,
                                std::vector<RegisterRecord>& phy2List) {
  const char* const where = "qelgui::VlanTab::StoreAllRegisters";
  // A marked tab is read whole. Otherwise only what neither a read, a loaded
  // file nor the user filled is read again (the VLANs after a group that did
  // not read, say): the rest is stored as it is shown.
  const bool marked = needsRefresh;
  RequestBatch batch;  // the refresh and the reads of what is not known
  RefreshAllRegisters();
  wxString refusal;
  if (!needsRefresh && !marked && !refreshing_ && VlanTabsMayRead()) ReadUnknown(&refusal);
  if (refusal.empty() && !needsRefresh) refusal = UnknownPart();
  if (needsRefresh || !refusal.empty()) {
    // What the grids hold is not what the box holds: storing it would drop
    // what was not read, or store the box's old values beside the page's.
    dbg_printf("%s: VLAN table not read from the box, nothing stored\n", where);
    if (!refusal.empty()) RefuseStore(refusal);
    return false;
  }

  bool complete = true;
  std::vector<VlanEntry> valid;
  const VidHolders holders = HoldersOfVids();
  for (int row = 0; row < vlanGrid->GetNumberRows(); ++row) {
    // A row that cannot be written would be dropped, or a duplicate VID
    // would keep only one of its rows: the store is refused.
    const wxString problem = RowProblem(row, holders);
    if (!problem.empty()) {
      if (complete) RefuseStore(wxString::Format(kUnwritableRowMessage, row + 1, problem));
      complete = false;
      continue;
    }
    VlanEntry entry;
    if (RowToEntry(vlanGrid, row, &entry) && entry.valid == 1) valid.push_back(entry);
  }
  for (const auto& [group, entries] : PlaceInGroups(valid)) {
    for (int slot = 0; slot < 4; ++slot) {
      dbg_printf("%s: entry[%d][%d] = vlan(%d)\n", where, group, slot, entries[static_cast<size_t>(slot)].vid);
    }
    if (auto lists = vlan_tab_entry_store(group, entries.data())) AppendRecords(*lists, switchList, phy1List, phy2List);
  }

  for (int row = 0; row < portGrid->GetNumberRows(); ++row) {
    const int port = PortOfRow(row);
    uint16_t pvid = 0;
    if (!port || !ParsePvid(portGrid->GetCellValue(row, kPortColPvid), &pvid)) {
      // The cell says "error" when the box's PVID could not be read back.
      dbg_printf("%s: invalid VID for port %s!\n", where, portGrid->GetRowLabelValue(row).utf8_str().data());
      if (complete) {
        RefuseStore(wxString::Format(kUnknownPvidMessage, portGrid->GetRowLabelValue(row),
                                     portGrid->GetCellValue(row, kPortColPvid)));
      }
      complete = false;
      continue;
    }
    auto flag = [&](int col) { return tablegrid::IsChecked(portGrid, row, col) ? 1u : 0u; };
    if (auto lists = vlan_port_cfg_store(static_cast<uint32_t>(port), pvid, flag(kPortColInsertTag),
                                         flag(kPortColRemoveTag), flag(kPortColVtableFilter),
                                         flag(kPortColPvidFilter))) {
      AppendRecords(*lists, switchList, phy1List, phy2List);
    }
  }

  // An OR record: storing can switch 802.1Q on but never off.
  switchList.push_back(MakeRegisterRecord(kOpOr, kVlanSwitchDevice, kVlanEnableRegister,
                                          vlanEnableCheckBox->IsChecked() ? kVlanEnableBit : 0));
  return complete;
}

}  // namespace qelgui
