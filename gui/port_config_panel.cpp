#include "gui/port_config_panel.h"

namespace qelgui {

PortConfigPanel::PortConfigPanel(wxWindow* parent) : controls::ZOLTControlFrame(parent) {}

}  // namespace qelgui
