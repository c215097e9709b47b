/*
 * Shows port based VLAN membership as a matrix of check boxes, a row per source port and a column
 * per destination, and keeps it in step with the box through pvlan_get, pvlan_set and pvlan_store.
 * The known_ flags mark boxes whose value came from a read, a loaded file or a click. A row is
 * written only when all its boxes are known, and unknown rows are read first. A click writes its
 * row, LoadBoxes then ApplyLoadedMatrix write a file's rows, and refreshes and stores read the
 * rows still missing.
 */
#include "gui/port_based_vlan_tab.h"

#include <wx/checkbox.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

#include "device/switchlib/debug.h"
#include "device/switchlib/port_vlan.h"
#include "gui/page_help.h"
#include "gui/request_batch.h"
#include "gui/store_settings.h"
#include "gui/vlan_panel.h"

namespace qelgui {

const char* const kPortBasedVlanHelpPage =
    "<html><body><h3>How to use Port Based VLANs</h3>"
    "<p>Port based VLANs split the switch into groups of ports. A frame received on a port is only "
    "forwarded to the ports that are in that port's group.</p>"
    "<p>Each field of the matrix stands for one direction: the <b>row</b> is the port a frame comes in "
    "on (the source), the <b>column</b> the port it may leave on (the destination). Checking "
    "[100BTX,ZOLT2], for example, lets frames from the 100BTX port go out on the ZOLT2 port. For "
    "traffic in both directions check [ZOLT2,100BTX] as well.</p>"
    "<p>Within a group the switch forwards as usual: it looks up the destination MAC address to find "
    "the port.</p>"
    "<p>A port can be cut off from all others by clearing its row and column, for instance a mirror "
    "port that is only used for sniffing.</p>"
    "<p><i>Example:</i> two media converters that do not see each other: put USB and ZOLT1 in one "
    "group and 100BTX and ZOLT2 in the other.</p>"
    "<p>Port based VLANs have nothing to do with IEEE 802.1Q VLANs: VLAN tags in the frames do not "
    "change them.</p>"
    "</body></html>";

// Formatted with the label of the unread row; StoreAllRegisters shows it when it refuses to store.
const char* const kUnreadMembershipMessage =
    "Port Based VLAN, row %s: the port's membership could not be read from the device. Nothing was stored.";
// Index order is the matrix order for rows and columns alike; row r goes to pvlan_get and
// pvlan_set as port r + 1.
const char* const kMatrixPortLabels[kMatrixPorts] = {"USB", "100BTX", "ZOLT2", "ZOLT1"};

namespace {

const wxSize kHelpSize(370, 460);
constexpr int kGap = 5;

}  // namespace

// Bit i of the mask is box i: with only boxes 0 and 5 checked the result is 0x21.
uint16_t MembershipMask(const std::array<bool, kMatrixBoxes>& boxes) {
  uint16_t mask = 0;
  for (int i = 0; i < kMatrixBoxes; ++i) {
    if (boxes[static_cast<size_t>(i)]) mask = static_cast<uint16_t>(mask | 1u << i);
  }
  return mask;
}

PortBasedVlanTab::PortBasedVlanTab(wxWindow* parent) : controls::ZOLTControlFrame(parent) {
  auto* groupBox = new wxStaticBox(this, wxID_ANY, "Port based VLAN");
  auto* groupSizer = new wxStaticBoxSizer(groupBox, wxHORIZONTAL);
  auto* matrixBox = new wxStaticBox(this, wxID_ANY, "");
  auto* matrixSizer = new wxStaticBoxSizer(matrixBox, wxVERTICAL);

  auto* grid = new wxGridSizer(kMatrixPorts + 1, kMatrixPorts + 1, kGap, kGap);
  grid->Add(new wxStaticText(this, wxID_ANY, ""));
  for (const char* label : kMatrixPortLabels) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER);
  }
  for (int row = 0; row < kMatrixPorts; ++row) {
    grid->Add(new wxStaticText(this, wxID_ANY, kMatrixPortLabels[row]), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    for (int col = 0; col < kMatrixPorts; ++col) {
      auto* box = new wxCheckBox(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                 "check");
      // Boxes are kept at their MatrixBit index, the index known_, ComposeMask and OnCheckBox use
      // to find a box's row.
      checkBoxes[static_cast<size_t>(MatrixBit(row, col))] = box;
      grid->Add(box, 0, wxALIGN_CENTER | wxALL, kGap);
    }
  }
  matrixSizer->Add(grid, 0, wxALL, kGap);
  // Diagonal boxes cannot be clicked and start checked; only a loaded file can clear one.
  for (int i = 0; i < kMatrixBoxes; ++i) {
    if (IsDiagonal(i)) checkBoxes[static_cast<size_t>(i)]->Disable();
  }
  for (int i = 0; i < kMatrixBoxes; ++i) {
    if (IsDiagonal(i)) checkBoxes[static_cast<size_t>(i)]->SetValue(true);
  }

  helpWindow = CreatePageHelp(this, kHelpSize, kPortBasedVlanHelpPage);

  groupSizer->Add(matrixSizer, 0, wxALL | wxALIGN_TOP, 10);
  groupSizer->Add(helpWindow, 0, wxALL, 10);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(groupSizer, 0, wxALL, 5);
  SetSizer(top);

  Bind(wxEVT_SHOW, &PortBasedVlanTab::OnShow, this);
  Bind(wxEVT_CHECKBOX, &PortBasedVlanTab::OnCheckBox, this);
}

// A row counts as known only when all its boxes are, so a partly clicked row is still read before
// it is written.
bool PortBasedVlanTab::RowKnown(int row) const {
  for (int col = 0; col < kMatrixPorts; ++col) {
    if (!known_[static_cast<size_t>(MatrixBit(row, col))]) return false;
  }
  return true;
}

bool PortBasedVlanTab::AllKnown() const {
  return std::all_of(known_.begin(), known_.end(), [](bool known) { return known; });
}

// Checked and marked known before a read, so FillRow leaves these boxes alone; a diagonal box set
// by a file stays as loaded.
void PortBasedVlanTab::CheckUnknownDiagonal() {
  for (int i = 0; i < kMatrixBoxes; ++i) {
    if (!IsDiagonal(i) || known_[static_cast<size_t>(i)]) continue;
    checkBoxes[static_cast<size_t>(i)]->SetValue(true);
    known_[static_cast<size_t>(i)] = true;
  }
}

// Bit col of the nibble gives column col; known boxes keep their value and the diagonal box is
// always checked. A nibble of 0x5 checks columns 0 and 2 of an unknown row, plus its diagonal box.
void PortBasedVlanTab::FillRow(int row, int nibble) {
  for (int col = 0; col < kMatrixPorts; ++col) {
    const size_t i = static_cast<size_t>(MatrixBit(row, col));
    if (known_[i]) continue;
    checkBoxes[i]->SetValue(IsDiagonal(static_cast<int>(i)) || ((nibble >> col) & 1));
    known_[i] = true;
  }
}

uint16_t PortBasedVlanTab::ComposeMask() const {
  std::array<bool, kMatrixBoxes> boxes{};
  for (int i = 0; i < kMatrixBoxes; ++i) boxes[static_cast<size_t>(i)] = checkBoxes[static_cast<size_t>(i)]->IsChecked();
  return MembershipMask(boxes);
}

// Forgets every box's source and any loaded rows, so the next refresh or store reads each row
// again.
void PortBasedVlanTab::Invalidate() {
  ZOLTControlFrame::Invalidate();
  known_.fill(false);
  loadedRows_ = 0;
}

// Rows are filled only after every unknown row has read, so a failure leaves the view untouched
// and names the failing row in failedRow when one is given.
bool PortBasedVlanTab::ReadUnknownRows(int* failedRow) {
  // ZOLT1's row first, as the membership is read whole.
  // It stops at the first row that does not read; a box already found
  // silent in the batch this read is part of is not asked.
  RequestBatch batch;
  int nibbles[kMatrixPorts] = {-1, -1, -1, -1};
  for (int row = kMatrixPorts - 1; row >= 0; --row) {
    if (RowKnown(row)) continue;
    nibbles[row] = batch.BoxSilent() ? -1 : pvlan_get(static_cast<uint8_t>(row + 1));
    if (nibbles[row] < 0) {
      if (failedRow) *failedRow = row;
      return false;
    }
  }
  for (int row = 0; row < kMatrixPorts; ++row) {
    if (nibbles[row] >= 0) FillRow(row, nibbles[row]);
  }
  return true;
}

// wanted is a bit set of rows. Its unknown rows are read first, then every known row is written,
// wanted or not. The result holds the wanted rows that did not reach the box, and written must
// point to a flag that is set when any row is taken.
unsigned PortBasedVlanTab::WriteKnownRows(unsigned wanted, bool* written) {
  // Once the box has stopped answering, the rows left are neither read nor
  // written: they count as not written.
  RequestBatch batch;
  unsigned notWritten = 0;
  for (int row = 0; row < kMatrixPorts; ++row) {
    if (!((wanted >> row) & 1) || RowKnown(row)) continue;
    const int nibble = batch.BoxSilent() ? -1 : pvlan_get(static_cast<uint8_t>(row + 1));
    if (nibble >= 0) {
      FillRow(row, nibble);
    } else {
      notWritten |= 1u << row;
    }
  }
  // Port by port, as the whole mask is written; a row with a box neither
  // read, loaded nor clicked would cut its port off from the others.
  const uint16_t mask = ComposeMask();
  for (int row = 0; row < kMatrixPorts; ++row) {
    if (!RowKnown(row)) continue;
    // With four ports row r is bits 4r to 4r + 3: a mask of 0x2140 gives row 2 the nibble 0x1.
    const uint8_t nibble = static_cast<uint8_t>((mask >> (kMatrixPorts * row)) & 0x0F);
    if (!batch.BoxSilent() && pvlan_set(static_cast<uint8_t>(row + 1), nibble) == 0) {
      *written = true;
    } else {
      notWritten |= 1u << row;
    }
  }
  return notWritten & wanted;
}

// The clicked box becomes known and its row is the one wanted: with four ports box 6 gives row 1,
// bit 0x2. An event from no box leaves clickedRow 0, yet every known row is still written.
void PortBasedVlanTab::OnCheckBox(wxCommandEvent& event) {
  unsigned clickedRow = 0;
  for (int i = 0; i < kMatrixBoxes; ++i) {
    if (event.GetEventObject() != checkBoxes[static_cast<size_t>(i)]) continue;
    known_[static_cast<size_t>(i)] = true;
    clickedRow = 1u << (i / kMatrixPorts);
  }
  bool written = false;
  WriteKnownRows(clickedRow, &written);  // a failed write is not reported
  ReportSettingsChanged();
}

// Saves every box's shown value and known flag for ApplyLoadedMatrix to put back. An empty entry
// leaves its box as it was, and each row with a loaded box is marked in loadedRows_.
void PortBasedVlanTab::LoadBoxes(const std::array<std::optional<bool>, kMatrixBoxes>& boxes) {
  loadedRows_ = 0;
  for (int i = 0; i < kMatrixBoxes; ++i) {
    const size_t at = static_cast<size_t>(i);
    shownBeforeLoad_[at] = checkBoxes[at]->IsChecked();
    knownBeforeLoad_[at] = known_[at];
    if (!boxes[at]) continue;
    checkBoxes[at]->SetValue(*boxes[at]);
    known_[at] = true;
    loadedRows_ |= 1u << (i / kMatrixPorts);
  }
}

std::vector<wxString> PortBasedVlanTab::ApplyLoadedMatrix() {
  RequestBatch batch;
  bool written = false;
  const unsigned notTaken = WriteKnownRows(loadedRows_, &written);
  std::vector<wxString> ports;
  for (int row = 0; row < kMatrixPorts; ++row) {
    if (!((notTaken >> row) & 1)) continue;
    ports.push_back(kMatrixPortLabels[row]);
    // The row shows what the box runs: its membership read back, the
    // diagonal box as it was. A box that has stopped answering is not asked.
    const int nibble = batch.BoxSilent() ? -1 : pvlan_get(static_cast<uint8_t>(row + 1));
    for (int col = 0; col < kMatrixPorts; ++col) {
      const size_t i = static_cast<size_t>(MatrixBit(row, col));
      const bool diagonal = IsDiagonal(static_cast<int>(i));
      if (nibble >= 0) {
        checkBoxes[i]->SetValue(diagonal ? shownBeforeLoad_[i] : ((nibble >> col) & 1) != 0);
        known_[i] = true;
      } else {
        checkBoxes[i]->SetValue(shownBeforeLoad_[i]);
        known_[i] = knownBeforeLoad_[i];
      }
    }
    // A row the box could not read back is put back whole, known flags included, and the next
    // refresh reads it again.
    if (nibble < 0) needsRefresh = true;
  }
  loadedRows_ = 0;
  // Settings count as changed only when at least one row was taken.
  if (written) ReportSettingsChanged();
  return ports;
}

// Reads only when a refresh is due, none is under way and VlanTabsMayRead allows it. needsRefresh
// stays set after a failed read, so the next refresh tries again.
void PortBasedVlanTab::RefreshAllRegisters() {
  if (!needsRefresh || refreshing_ || !VlanTabsMayRead()) return;
  refreshing_ = true;
  // Every port stays a member of its own group, unless a loaded file said
  // otherwise.
  CheckUnknownDiagonal();
  if (ReadUnknownRows(nullptr)) needsRefresh = false;
  refreshing_ = false;
}

void PortBasedVlanTab::OnShow(wxShowEvent& event) {
  event.Skip();
  // A tab selected while its page is hidden reads when the page is shown.
  if (event.IsShown() && IsShownOnScreen()) RefreshAllRegisters();
}

// Unknown rows are read when reads are allowed. Once all boxes are known, the records pvlan_store
// gives for the composed mask are appended to the lists.
bool PortBasedVlanTab::StoreAllRegisters(std::vector<RegisterRecord>& switchList,
                                         std::vector<RegisterRecord>& phy1List,
                                         std::vector<RegisterRecord>& phy2List) {
  // Only the rows that neither a read, a file nor the user filled are read;
  // the rest are stored as they are shown.
  int failedRow = -1;
  if ((needsRefresh || !AllKnown()) && VlanTabsMayRead() && !refreshing_) {
    CheckUnknownDiagonal();
    if (ReadUnknownRows(&failedRow)) needsRefresh = false;
  }
  if (!AllKnown()) {
    // Stored, a row not read would be the boxes as built, cutting its port
    // off from the others.
    dbg_printf("%s: membership not read from the box, nothing stored\n",
               "qelgui::PortBasedVlanTab::StoreAllRegisters");
    // With no failed read to name, the last row not fully known is found. With four ports, if rows
    // 3 to 1 are known then row 0 is the unknown one, so the loop stops there without testing it.
    if (failedRow < 0) {
      for (failedRow = kMatrixPorts - 1; failedRow > 0 && RowKnown(failedRow); --failedRow) {
      }
    }
    RefuseStore(wxString::Format(kUnreadMembershipMessage, kMatrixPortLabels[failedRow]));
    return false;
  }
  std::unique_ptr<RegisterRecordLists> lists = pvlan_store(ComposeMask());
  if (!lists) return false;
  AppendRecords(*lists, switchList, phy1List, phy2List);
  return true;
}

}  // namespace qelgui
