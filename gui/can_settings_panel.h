// The "Life Cycle Settings" page: the CAN and life-cycle settings. It stands
// empty for now; what the main window already uses of it is here: the
// unsent-changes flag, "Apply Settings" and the life-cycle mode display.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include "gui/control_frame.h"

namespace qelgui {

// The two texts of the life-cycle mode display (the box's DIP switch pin 4).
extern const ChoiceItem lifeCycleModeChoices[2];

class CanSettingsPanel : public controls::ZOLTControlFrame {
 public:
  explicit CanSettingsPanel(wxWindow* parent);

  // "Apply Settings": sends the page's settings to the box.
  void OnApply(wxCommandEvent& event);
  // The life-cycle mode display: "Always On" or "Customized".
  void ShowLifeCycleMode(const wxString& label);
  wxString LifeCycleModeLabel() const { return lifeCycleMode; }

  bool modified = false;  // changes on the page not yet sent to the box

 private:
  wxString lifeCycleMode;
};

}  // namespace qelgui
