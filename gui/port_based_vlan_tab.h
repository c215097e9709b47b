// The "Port Based VLAN" tab of the VLAN page: the port-based VLAN membership
// of the four ports as a 4 x 4 matrix of check boxes. Row r is the source
// port, column c the destination port, both in the order USB (port 1),
// 100BTX (port 2), ZOLT2 (port 3), ZOLT1 (port 4); box (r, c) is bit 4r + c of
// the membership mask. Every change is written to the box at once.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/control_frame.h"

class wxCheckBox;
class wxCommandEvent;
class wxHtmlWindow;

namespace qelgui {

constexpr int kMatrixPorts = 4;
constexpr int kMatrixBoxes = kMatrixPorts * kMatrixPorts;

// The bit of box (row, col) in the membership mask.
constexpr int MatrixBit(int row, int col) { return kMatrixPorts * row + col; }
constexpr bool IsDiagonal(int index) { return index / kMatrixPorts == index % kMatrixPorts; }
// The membership mask of 16 box states (row-major).
uint16_t MembershipMask(const std::array<bool, kMatrixBoxes>& boxes);

// The help page beside the matrix.
extern const char* const kPortBasedVlanHelpPage;
// A store refused because a row of the matrix could not be read ("%s": the
// row's port).
extern const char* const kUnreadMembershipMessage;
// The matrix rows' ports, top to bottom: "USB", "100BTX", "ZOLT2", "ZOLT1".
extern const char* const kMatrixPortLabels[kMatrixPorts];

class PortBasedVlanTab : public controls::ZOLTControlFrame {
 public:
  explicit PortBasedVlanTab(wxWindow* parent);

  // A box is known once the box's register was read for it, a loaded file
  // set it or the user clicked it; a connect forgets them all. A box neither
  // read nor loaded nor clicked is never written, and a store reads its row
  // first.
  void Invalidate() override;
  // A marked tab checks the diagonal boxes that are not known and reads the
  // rows holding a box that is not known, all or none: a failed read leaves
  // every box as it was and the tab marked.
  void RefreshAllRegisters() override;
  // Reads the rows not known first; when that fails the tab adds no records,
  // refuses the store naming the row and gives false. Otherwise the records
  // of the mask the boxes show.
  bool StoreAllRegisters(std::vector<RegisterRecord>& switchList, std::vector<RegisterRecord>& phy1List,
                         std::vector<RegisterRecord>& phy2List) override;
  // Shown: a marked tab reads the box.
  void OnShow(wxShowEvent& event) override;

  // A box clicked: writes every row whose four boxes are known (the clicked
  // row after a read of its port fills the boxes it does not know) and marks
  // the settings modified. A failed write is not reported.
  void OnCheckBox(wxCommandEvent& event);
  // The mask the boxes show.
  uint16_t ComposeMask() const;

  // The configuration-file loader: sets the boxes the file has (row-major;
  // none leaves a box as it is), which are known from then on.
  void LoadBoxes(const std::array<std::optional<bool>, kMatrixBoxes>& boxes);
  // Sends the loaded matrix as a click does, every row whose boxes are known
  // (a loaded row's boxes the file did not set are read first), and marks the
  // settings modified when a row went to the box. A loaded row the box did
  // not take shows what the box runs again (read back; when that read fails
  // too, what the row showed before the load, and the tab is marked for
  // reading). Gives the ports of the loaded rows not taken.
  std::vector<wxString> ApplyLoadedMatrix();

  // Row-major: index MatrixBit(row, col).
  std::array<wxCheckBox*, kMatrixBoxes> checkBoxes{};
  wxHtmlWindow* helpWindow = nullptr;

 private:
  // Checks the diagonal boxes that are not known: every port stays a member
  // of its own group.
  void CheckUnknownDiagonal();
  bool RowKnown(int row) const;
  bool AllKnown() const;
  // The boxes of the row not known take the port's membership (a diagonal
  // box is checked); all four are known then.
  void FillRow(int row, int nibble);
  // Reads the rows that hold a box not known (ZOLT1's first) and fills them
  // when every read succeeds; otherwise nothing changes and *failedRow is
  // the row whose read failed. True when every box is known.
  bool ReadUnknownRows(int* failedRow);
  // Writes the rows whose boxes are all known, after reading the ports of
  // the `wanted` rows (bit r: row r) that are not. Gives the wanted rows not
  // written; *written is set when any row was.
  unsigned WriteKnownRows(unsigned wanted, bool* written);

  bool refreshing_ = false;  // a refresh is running (guards against re-entry)
  std::array<bool, kMatrixBoxes> known_{};
  // Of the load in progress: the rows it set a box of, and the boxes as they
  // were before it.
  unsigned loadedRows_ = 0;
  std::array<bool, kMatrixBoxes> shownBeforeLoad_{};
  std::array<bool, kMatrixBoxes> knownBeforeLoad_{};
};

}  // namespace qelgui
