// The "Port Based VLAN" tab of the VLAN page: the port-based VLAN membership
// of the four ports as a 4 x 4 matrix of check boxes. Row r is the source
// port, column c the destination port, both in the order USB (port 1),
// 100BTX (port 2), ZOLT2 (port 3), ZOLT1 (port 4); box (r, c) is bit 4r + c of
// the membership mask. Every change is written to the box at once.
#pragma once

#include <array>
#include <cstdint>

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

class PortBasedVlanTab : public controls::ZOLTControlFrame {
 public:
  explicit PortBasedVlanTab(wxWindow* parent);

  // A marked tab reads the membership from the box. Every read first checks
  // the four diagonal boxes again; a failed read leaves the others as they
  // were and the tab marked.
  void RefreshAllRegisters() override;
  // Reads a still-marked tab first; when that read fails the tab adds no
  // records and gives false, otherwise the records of the mask the boxes show.
  bool StoreAllRegisters(std::vector<RegisterRecord>& switchList, std::vector<RegisterRecord>& phy1List,
                         std::vector<RegisterRecord>& phy2List) override;
  // Shown: a marked tab reads the box.
  void OnShow(wxShowEvent& event) override;

  // Any box changed (the configuration-file loader calls it too): writes the
  // mask of all 16 boxes and marks the settings modified.
  void OnCheckBox(wxCommandEvent& event);
  // The mask the boxes show.
  uint16_t ComposeMask() const;

  // Row-major: index MatrixBit(row, col).
  std::array<wxCheckBox*, kMatrixBoxes> checkBoxes{};
  wxHtmlWindow* helpWindow = nullptr;

 private:
  void CheckDiagonal();

  bool refreshing_ = false;  // a refresh is running (guards against re-entry)
};

}  // namespace qelgui
