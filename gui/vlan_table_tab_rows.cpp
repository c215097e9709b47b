/*
 * Converts between a VLAN grid row's texts and a VlanEntry, and sorts entries into groups of four
 * by VID. CellsToEntry and EntryToCells mirror each other: a flag cell is "1" when set, and ports
 * bits 8, 4, 2 and 1 map to cells 3 to 6. VID and FID go through range-checked parsing.
 * PlaceInGroups keys entries by VID >> 2.
 */
#include "gui/vlan_table_tab_rows.h"

#include "gui/xml_config_cells.h"

namespace qelgui {

namespace {

const char* const kChecked = "1";

}  // namespace

bool ParseInteger(const wxString& text, long min, long max, long* value) {
  return xmlcells::ParseNumber(text.ToStdString(), min, max, value);
}

bool ParseVid(const wxString& text, uint16_t* vid) {
  long value = 0;
  if (!ParseInteger(text, 0, kMaxVid, &value)) return false;
  *vid = static_cast<uint16_t>(value);
  return true;
}

bool ParseFid(const wxString& text, uint8_t* fid) {
  long value = 0;
  if (!ParseInteger(text, 0, kMaxFid, &value)) return false;
  *fid = static_cast<uint8_t>(value);
  return true;
}

bool ParsePvid(const wxString& text, uint16_t* pvid) { return ParseVid(text, pvid); }

bool CellsToEntry(const VlanRowCells& cells, VlanEntry* entry) {
  VlanEntry e;
  // Any text but exactly "1", a blank cell included, reads as unset.
  e.valid = cells[kVlanColValid] == kChecked ? 1 : 0;
  // On a failed parse *entry stays untouched, since e is only copied out at the end.
  if (!ParseVid(cells[kVlanColVid], &e.vid) || !ParseFid(cells[kVlanColFid], &e.fid)) return false;
  // Example: Zolt1 and USB ticked give 8 | 1 = 9.
  e.ports = static_cast<uint8_t>((cells[kVlanColZolt1] == kChecked ? 8 : 0) | (cells[kVlanColZolt2] == kChecked ? 4 : 0) |
                                 (cells[kVlanCol100Btx] == kChecked ? 2 : 0) | (cells[kVlanColUsb] == kChecked ? 1 : 0));
  *entry = e;
  return true;
}

VlanRowCells EntryToCells(const VlanEntry& entry) {
  auto flag = [](bool on) { return on ? wxString(kChecked) : wxString(); };
  VlanRowCells cells;
  cells[kVlanColValid] = flag(entry.valid == 1);
  cells[kVlanColVid] = wxString::Format("%4d", entry.vid);
  cells[kVlanColFid] = wxString::Format("%3d", entry.fid);
  cells[kVlanColZolt1] = flag(entry.ports & 8);
  cells[kVlanColZolt2] = flag(entry.ports & 4);
  cells[kVlanCol100Btx] = flag(entry.ports & 2);
  cells[kVlanColUsb] = flag(entry.ports & 1);
  return cells;
}

bool EntryIsShown(const VlanEntry& entry) { return entry.valid != 0 || entry.fid != 0 || entry.ports != 0; }

std::map<uint16_t, std::array<VlanEntry, 4>> PlaceInGroups(const std::vector<VlanEntry>& entries) {
  std::map<uint16_t, std::array<VlanEntry, 4>> groups;
  for (const VlanEntry& entry : entries) {
    if (entry.vid > kMaxVid) continue;
    // Example: VID 10 lands in group 2, slot 2.
    groups[static_cast<uint16_t>(entry.vid >> 2)][entry.vid & 3] = entry;
  }
  return groups;
}

}  // namespace qelgui
