// The "Static MAC Address Table" tab of the VLAN page: the switch's 32
// static MAC entries as a grid, one row per entry. Ticking a flag, typing a
// FID or a MAC address writes the entry to the box at once; the tab reads the
// whole table when it is shown after a connect, clears it on request, and
// stores its valid rows as table-write records.
#pragma once

#include <array>
#include <cstdint>

#include "device/switchlib/tables.h"
#include "gui/control_frame.h"

class wxGrid;
class wxGridEvent;
class wxHtmlWindow;
class wxKeyEvent;

namespace qelgui {

// The tab's help text.
extern const char* const kStaticMacHelpPage;
// A store refused for a row that cannot be written: "%s" the row's label,
// then what is wrong with it.
extern const char* const kUnwritableMacRowMessage;
// A store refused because an entry could not be read: "%s" the row's label.
extern const char* const kUnreadMacRowMessage;

// FID text of the table: decimal, "0x" hexadecimal or octal with a leading
// 0, blanks around it allowed. True with the value when it is a number in
// 0..127. The edit check and the conversion of a row both read it here.
bool ParseStaticMacFid(const wxString& text, uint32_t* fid);

class StaticMacAdressTab : public controls::ZOLTControlFrame {
 public:
  enum Column : int {
    kValidColumn = 0,
    kFidColumn = 1,
    kUseFidColumn = 2,       // hidden
    kStOverrideColumn = 3,   // hidden
    kFwdP4Column = 4,        // "ZOLT1"
    kFwdP3Column = 5,        // "ZOLT2"
    kFwdP2Column = 6,        // "100BTX"
    kFwdP1Column = 7,        // "USB"
    kMacColumn = 8,
    kColumnCount = 9
  };
  static constexpr int kRowCount = 32;
  static constexpr int kGridId = 6000;
  static constexpr int kMenuClearTable = 6003;
  static constexpr int kMenuCancel = 6004;

  // The texts of one row, cell by cell.
  using RowTexts = std::array<wxString, kColumnCount>;

  explicit StaticMacAdressTab(wxWindow* parent);

  // Row texts to entry: check cells are set when they hold "1"; a FID cell
  // that is no FID gives FID 0 without "use FID"; the MAC text is taken as
  // it stands (at most 17 characters).
  static void RowToEntry(const RowTexts& row, StaticMacEntry* entry);
  // Entry to row texts: flags as "1" or empty, the FID in decimal when it is
  // used, the MAC text in upper case.
  static void EntryToRow(const StaticMacEntry& entry, RowTexts* row);
  static void RowToEntry(wxGrid* grid, int row, StaticMacEntry* entry);
  static void EntryToRow(wxGrid* grid, int row, const StaticMacEntry& entry);

  // A cell is known once its entry was read from the box, a loaded file set
  // it or the user gave it; a connect forgets them all.
  void Invalidate() override;
  // Reads the valid rows' records. A marked tab is read first; otherwise
  // only the entries of rows with a cell not known are read, and only those
  // cells take the box's values. Adds nothing and gives false, refusing the
  // store with a message naming the row, when such a read fails or a row
  // cannot be written (RowProblem).
  bool StoreAllRegisters(std::vector<RegisterRecord>& switchList, std::vector<RegisterRecord>& phy1List,
                         std::vector<RegisterRecord>& phy2List) override;
  // Reads all 32 entries when the tab is marked and a box is connected; an
  // entry that cannot be read shows as an empty row with the text INVALID.
  // Once the box has left requests unanswered in a row (req_box_silent) the
  // entries left are not asked for: they show and stay unknown as a failed
  // read leaves them. A single missed answer costs only its own row.
  void RefreshAllRegisters() override;
  // Shown on screen: reads the tab when it is marked.
  void OnShow(wxShowEvent& event) override;

  void OnGridCellChanged(wxGridEvent& event);
  void OnGridCellLeftClick(wxGridEvent& event);
  void OnGridCellRightClick(wxGridEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  // Moves the grid cursor to the cell, then shows "Clear Table" and
  // "Cancel" there.
  void ShowContextMenu(int row, int col);
  void OnMacTableClear(wxCommandEvent& event);

  // Colours every row: red when it cannot be written (a loaded file can
  // bring an address, a FID or a tick the tab cannot take), white otherwise.
  void MarkUnwritableRows();
  // Why the row cannot be written ("the FID "200" is not a number from 0 to
  // 127"); empty when it can. Its MAC text must read as an address (an empty
  // one does, unless the row is valid), its FID be one, its Valid and Use
  // FID cells ticked or not.
  wxString RowProblem(int row) const;
  // A loaded file has set this cell: a store keeps it as shown.
  void TakeGivenCell(int row, int col);

  wxGrid* grid = nullptr;
  wxHtmlWindow* helpWindow = nullptr;

 private:
  static bool IsCheckColumn(int column);
  // Writes the row to its entry on the box. A row with a cell not known is
  // read first (ReadUnknownCells): the cells the user gave go as shown, the
  // others as the box holds them. When that read fails nothing is sent and
  // the row stays as shown: false. A row whose MAC text cannot be read is
  // not written: it turns red. Once the box has taken the row, every cell of
  // it is known.
  bool WriteRow(int row);
  // Reads the entry of a row with a cell not known and puts the box's values
  // into those cells only; the row is then known and coloured by RowProblem.
  // True when the row is known; false, the row as it was, when the entry
  // cannot be read (no box, a refresh running, no answer).
  bool ReadUnknownCells(int row);
  bool RowKnown(int row) const;
  void SetRowKnown(int row, bool known);

  bool refreshing_ = false;  // a refresh is running (its dialog handles events)
  // Which cells hold the box's value or one given by a file or the user.
  std::array<std::array<bool, kColumnCount>, kRowCount> known_{};
};

}  // namespace qelgui
