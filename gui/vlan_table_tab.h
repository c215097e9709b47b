// The "VLAN Table" tab of the VLAN page: the switch's IEEE 802.1Q settings.
// The check box "802.1Q" switches VLAN handling (bit 7 of switch register 5)
// on and off; the port grid holds each port's PVID and its four VLAN flags;
// the VLAN grid lists VLANs with their FID and member ports. Every change is
// written to the box at once. The tab reads the box when it is shown while
// marked for re-reading and 802.1Q is on, and stores the valid VLANs, the
// port settings and the 802.1Q switch.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <array>
#include <map>
#include <vector>

#include "device/switchlib/tables.h"
#include "gui/control_frame.h"
#include "gui/vlan_table_tab_rows.h"

class wxCheckBox;
class wxCommandEvent;
class wxGrid;
class wxGridEvent;
class wxHtmlWindow;
class wxKeyEvent;

namespace qelgui {

// Window ids of the tab's controls and of its pop-up menu's items.
enum VlanTabId : int {
  ID_VLAN_ENABLE = 6000,
  ID_VLAN_PORT_GRID = 6001,
  ID_VLAN_GRID = 6002,
  ID_VLAN_INSERT_ROW = 6003,
  ID_VLAN_DELETE_ROW = 6004,
  ID_VLAN_CLEAR_TABLE = 6005,
  ID_VLAN_MENU_CANCEL = 6006,
};

// Message boxes (caption "ERROR").
extern const char* const kDuplicateVidMessage;  // "%d": the VID
extern const char* const kTooManyVlansMessage;  // "%d": the most rows
// Clear Table stopped short (caption "Error"); "%d": the VLANs not cleared.
extern const char* const kClearFailedMessage;
// A store refused for a VLAN row ("%d" the row, counted from 1 at the top;
// "%s" why) or for a port's PVID ("%s" the port, then the cell's text).
extern const char* const kUnwritableRowMessage;
extern const char* const kUnknownPvidMessage;
// A store refused because what it needs could not be read from the box: the
// 802.1Q switch; a port's cell ("%s" the port, then the column); the VLANs
// from a VID on ("%d").
extern const char* const kUnreadSwitchMessage;
extern const char* const kUnreadPortMessage;
extern const char* const kUnreadVlansMessage;
// The help page beside the grids.
extern const char* const kVlanTableHelpPage;

// 802.1Q VLAN handling: bit 7 of register 5 of the switch (MDIO device 0x06).
constexpr uint8_t kVlanSwitchDevice = 0x06;
constexpr uint8_t kVlanEnableRegister = 5;
constexpr uint16_t kVlanEnableBit = 0x80;
// The groups of the VLAN table a refresh reads, and the most rows it shows.
constexpr int kVlanGroups = 1024;
constexpr int kMaxVlanGridRows = 4096;

class VlanTab : public controls::ZOLTControlFrame {
 public:
  explicit VlanTab(wxWindow* parent);

  // What the tab shows is known once it was read from the box, a loaded file
  // set it or the user gave it: the 802.1Q switch, each cell of the port
  // grid, and the VLAN table group by group (a file with VLAN rows sets it
  // whole). A connect forgets it all.
  void Invalidate() override;
  // A marked tab reads the 802.1Q switch, the port grid and the VLAN table
  // (up to the first group that does not read).
  void RefreshAllRegisters() override;
  // A marked tab is read first; otherwise only what is not known is read
  // (the VLANs of groups not read join the rows, a VID a row holds keeping
  // its row). When something is still not known the tab adds no records,
  // refuses the store naming it and gives false. Otherwise: one table-write
  // record per group that valid rows fill, then each port's PVID and flags
  // (ZOLT1 first), then the 802.1Q switch as an OR record. False too, with
  // the store refused by a message naming the first of them, when a row
  // cannot be written (RowProblem) or a port's PVID is not one; such rows and
  // ports are left out.
  bool StoreAllRegisters(std::vector<RegisterRecord>& switchList, std::vector<RegisterRecord>& phy1List,
                         std::vector<RegisterRecord>& phy2List) override;
  // Shown while marked: reads the 802.1Q switch and, when it is on, the rest.
  void OnShow(wxShowEvent& event) override;

  // Rows of a VLAN grid and VlanEntry.
  static bool RowToEntry(const wxGrid* grid, int row, VlanEntry* entry);
  static void EntryToRow(wxGrid* grid, int row, const VlanEntry& entry);
  static void ClearRow(wxGrid* grid, int row);
  static void SetRowColour(wxGrid* grid, int row, const wxColour& colour);
  // False when a row other than skipRow holds this VID.
  static bool vlanCheckUniqueVid(const wxGrid* grid, uint16_t vid, int skipRow);

  // The port of a port-grid row (1..4), or 0 when its label is not known.
  int PortOfRow(int row) const;

  // Why a VLAN row cannot be written: a VID that does not read, a FID that
  // is missing or does not read, or a VID that another row holds too. Empty
  // when it can, and for a row without a VID (it holds no VLAN).
  wxString RowProblem(int row) const;
  // Colours every VLAN row but keepRow: red when it has a problem, white
  // otherwise (a loaded file can bring such rows); and every port row red
  // whose PVID is not one (a store refuses it), white otherwise.
  void MarkUnwritableRows(int keepRow = -1);
  // A loaded file or the user has given this cell of the port grid its value.
  void TakeGivenPortCell(int row, int col);
  // The loader has set the 802.1Q tick from a file; shownBefore is what it
  // showed until then.
  void TakeLoadedSwitch(bool shownBefore);
  // A loaded file's VLAN table, of fileRows rows (at least one), replaces the
  // whole VLAN grid: the grid gets as many rows as the file has, at least
  // vlanRows and at most kMaxVlanGridRows (as a read of a box that holds more
  // VLANs grows it), every one of them empty, ready for the file's rows.
  // Nothing of the box's table or of an earlier file stays behind them; a
  // store stores the grid as the file leaves it, without reading the box's
  // table over it, and the store controls light.
  void FitVlanGridToFile(size_t fileRows);
  // A loaded 802.1Q tick goes to the box as a click on it does: register 5's
  // bit 7 follows it, the grids are enabled or greyed, and the store controls
  // light. The grids keep what they show. When the box does not take it the
  // tick shows what the box runs (read back; when that read fails too, what
  // the tick showed before the load, no longer known) with the grids to
  // match, and the result is false.
  bool ApplyLoadedVlanSwitch();

  wxCheckBox* vlanEnableCheckBox = nullptr;
  wxGrid* portGrid = nullptr;
  wxGrid* vlanGrid = nullptr;
  wxHtmlWindow* helpWindow = nullptr;
  // Port-grid row label to port number.
  std::map<wxString, int> portNumbers;

  // Grid dimensions: the VLAN grid's rows (also the most rows the user may
  // create) and columns, the port grid's columns and rows.
  const int vlanRows = 32;
  const int vlanCols = 7;
  const int portCols = 5;
  const int portRows = 4;

  void OnVlanEnable(wxCommandEvent& event);
  void OnGridCellChanged(wxGridEvent& event);
  void OnGridCellLeftClick(wxGridEvent& event);
  void OnGridCellRightClick(wxGridEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void ShowContextMenu(int row, int col);
  void OnInsertRow(wxCommandEvent& event);
  void OnDeleteRow(wxCommandEvent& event);
  void OnClearTable(wxCommandEvent& event);

 private:
  // The first two rows that hold each VID (-1: none), indexed by VID.
  struct VidHolders {
    std::vector<int> first;
    std::vector<int> second;
  };
  VidHolders HoldersOfVids() const;
  wxString RowProblem(int row, const VidHolders& holders) const;
  // After an edit that may end another row's problem: when any row is red,
  // every row but keepRow is coloured again.
  void RemarkIfAnyRowRed(int keepRow = -1);
  // Colours each port row: red when its PVID cell holds no PVID.
  void MarkPortRows();
  void BuildGrids();
  void EnableGrids(bool enable);
  // Sets register 5's bit 7 as the tick shows it (a failed read of the
  // register writes nothing) and enables or greys the grids to match. True
  // when the register was read and written.
  bool SwitchVlanHandling();
  // One refresh: what it read is known afterwards.
  void RefreshOnce();
  void RefreshPortGrid();
  void RefreshVlanGrid();
  // Writes a row's VLAN after a check that no other row holds its VID; a
  // duplicate writes nothing, empties the row's VID cell, colours the row
  // red and says so. False when nothing was written.
  bool WriteVlanRow(int row, const VlanEntry& entry);
  // Clears a VLAN on the box unless another row still holds it.
  void ClearVlanUnlessHeld(uint16_t vid, int row);
  void OnVidChanged(int row, const wxString& previous);
  void OnFidChanged(int row);
  void OnPvidChanged(int row, const wxString& previous);

  bool refreshing_ = false;    // a refresh is running (guards against re-entry)
  bool refreshAgain_ = false;  // a refresh was asked for while one ran
  // What is known (see Invalidate): the 802.1Q switch, the port grid's
  // cells, and the VLAN table's groups 0 up to groupsKnown_.
  bool switchKnown_ = false;
  std::array<std::array<bool, kPortCols>, 4> portKnown_{};
  int groupsKnown_ = 0;
  // The 802.1Q tick as it was before the load in progress set it.
  bool switchBeforeLoad_ = false;

  // Reads one cell of the port grid from the box into the grid; false when
  // the read fails (the PVID cell then says "error", a flag shows clear).
  // ask false: the cell is shown and marked as one whose read failed, and
  // nothing is asked (the box has stopped answering).
  bool ReadPortCell(int row, int col, bool ask = true);
  // Reads the VLAN table's groups from `from` on, up to the first that does
  // not read, behind a progress dialog; the VLANs that take a row go to
  // *shown. Gives the first group not read (kVlanGroups when all were).
  int ReadGroups(int from, std::vector<VlanEntry>* shown);
  // Puts VLANs read from groups no row came from into the grid: a VID a row
  // holds keeps its row, the others fill empty rows, then new ones.
  void JoinRows(const std::vector<VlanEntry>& entries);
  // Reads what is not known; false at the first read that fails, with the
  // store's refusal in *refusal.
  bool ReadUnknown(wxString* refusal);
  // The refusal naming the first thing not known; empty when all is.
  wxString UnknownPart() const;
};

}  // namespace qelgui
