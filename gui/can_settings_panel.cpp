#include "gui/can_settings_panel.h"

namespace qelgui {

const ChoiceItem lifeCycleModeChoices[2] = {{"Always On", 0}, {"Customized", 0}};

CanSettingsPanel::CanSettingsPanel(wxWindow* parent) : controls::ZOLTControlFrame(parent) {}

void CanSettingsPanel::OnApply(wxCommandEvent&) { modified = false; }

void CanSettingsPanel::ShowLifeCycleMode(const wxString& label) { lifeCycleMode = label; }

}  // namespace qelgui
