// The "Dynamic MAC Address Table" tab of the VLAN page: the addresses the
// switch has learned, each with its source port and FID. Read-only: the list
// is read from the box when the tab is shown after a connect and whenever the
// user presses "Refresh"; the tab stores nothing.
#pragma once

#include "gui/control_frame.h"

class wxButton;
class wxCommandEvent;
class wxGrid;
class wxHtmlWindow;
class wxKeyEvent;

namespace qelgui {

// The tab's help text.
extern const char* const kDynamicMacHelpPage;

class DynamicMacAddressTab : public controls::ZOLTControlFrame {
 public:
  static constexpr int kRefreshButtonId = 100;
  static constexpr int kInitialRows = 15;
  enum Column : int { kPortColumn = 0, kFidColumn = 1, kMacColumn = 2, kColumnCount = 3 };

  explicit DynamicMacAddressTab(wxWindow* parent);

  // Reads the learned addresses when the tab is marked and a box is
  // connected: row i is entry i, up
  // to the first entry the box does not give; rows grow as needed and are
  // never removed.
  void RefreshAllRegisters() override;
  // Shown on screen: reads the tab when it is marked.
  void OnShow(wxShowEvent& event) override;
  // "Refresh": reads the table again, marked or not.
  void OnRefresh(wxCommandEvent& event);

  wxButton* refreshButton = nullptr;
  wxGrid* grid = nullptr;
  wxHtmlWindow* helpWindow = nullptr;

 private:
  // Ctrl+C copies the selected cells (an address to paste into the static
  // table); the grid's cells cannot be edited.
  void OnGridKey(wxKeyEvent& event);

  bool refreshing_ = false;  // a refresh is running
};

}  // namespace qelgui
