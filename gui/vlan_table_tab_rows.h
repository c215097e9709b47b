// The VLAN Table tab's rows without the grid: the columns of its two grids,
// the number parser of its VID, FID and PVID cells, a VLAN row's cells from
// and to a VlanEntry, and the grouping of the rows a store writes.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "device/switchlib/tables.h"

namespace qelgui {

// VLAN grid columns.
enum VlanColumn : int {
  kVlanColValid = 0,
  kVlanColVid = 1,
  kVlanColFid = 2,
  kVlanColZolt1 = 3,   // port 4
  kVlanColZolt2 = 4,   // port 3
  kVlanCol100Btx = 5,  // port 2
  kVlanColUsb = 6,     // port 1
  kVlanCols = 7,
};

// Port grid columns.
enum PortColumn : int {
  kPortColPvid = 0,
  kPortColInsertTag = 1,
  kPortColRemoveTag = 2,
  kPortColPvidFilter = 3,
  kPortColVtableFilter = 4,
  kPortCols = 5,
};

constexpr long kMaxVid = 4095;
constexpr long kMaxFid = 127;

// Reads text as an integer whose base follows its prefix (decimal; "0x":
// hexadecimal; a leading 0: octal), blanks around it allowed. False for
// empty text, anything after the number, a number out of the range of long,
// or one outside min..max.
bool ParseInteger(const wxString& text, long min, long max, long* value);
bool ParseVid(const wxString& text, uint16_t* vid);    // 0..4095
bool ParseFid(const wxString& text, uint8_t* fid);     // 0..127
bool ParsePvid(const wxString& text, uint16_t* pvid);  // 0..4095

// A VLAN grid row's texts, column by column.
using VlanRowCells = std::array<wxString, kVlanCols>;

// Valid from cell 0 being "1", VID and FID parsed, ports bit 3..0 from
// cells 3..6; false when the VID or FID does not read.
bool CellsToEntry(const VlanRowCells& cells, VlanEntry* entry);
// "1" or empty, VID "%4d", FID "%3d", ports bit 3..0 to cells 3..6.
VlanRowCells EntryToCells(const VlanEntry& entry);
// Whether a VLAN read from the box takes a row: valid, a FID or member ports.
bool EntryIsShown(const VlanEntry& entry);

// The valid entries in their groups (VID >> 2) at their slots (VID & 3);
// slots no entry fills are all zero. A later entry with the same VID replaces
// an earlier one.
std::map<uint16_t, std::array<VlanEntry, 4>> PlaceInGroups(const std::vector<VlanEntry>& entries);

}  // namespace qelgui
