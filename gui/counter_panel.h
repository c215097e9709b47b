// The "Counter" page: the MIB counters of the box's four switch ports, one
// list per port, each read from the box when its "Refresh" button is pressed.
// It holds no register-bound controls, so connecting, storing and
// configuration files leave it alone.
#pragma once

#include <cstdint>

#include <wx/arrstr.h>

#include "gui/control_frame.h"

class wxButton;
class wxCommandEvent;
class wxListCtrl;

namespace qelgui {

// The text of a counter value: "overrun" with the overflow bit (31) set,
// else the count (bits 29..0) in decimal with the valid bit (30) set, else
// "invalid".
wxString MibValueText(uint32_t value);

class CounterPanel : public controls::ZOLTControlFrame {
 public:
  // Groups from left to right; each reads the port given by kGroupPorts.
  enum Group : int { kZolt1Group = 0, kZolt2Group = 1, kBaseTxGroup = 2, kUsbGroup = 3, kGroupCount = 4 };
  static constexpr int kGroupPorts[kGroupCount] = {4, 3, 2, 1};
  static constexpr int kFirstButtonId = 100;  // the buttons are 100..103, group order

  explicit CounterPanel(wxWindow* parent);
  ~CounterPanel() override;

  void OnRefreshPort4(wxCommandEvent& event);
  void OnRefreshPort3(wxCommandEvent& event);
  void OnRefreshPort2(wxCommandEvent& event);
  void OnRefreshPort1(wxCommandEvent& event);

  wxListCtrl* counterLists[kGroupCount] = {};
  wxButton* refreshButtons[kGroupCount] = {};
  wxArrayString counterNames;  // the 34 counters, in table order
  wxArrayString valueTexts;    // row i's text, as last handed to a list

 private:
  // Reads the group's port into its table and shows the values in its list.
  void RefreshGroup(int group);
};

}  // namespace qelgui
