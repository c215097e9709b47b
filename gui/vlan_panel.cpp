#include "gui/vlan_panel.h"

namespace qelgui {

VlanPanel::VlanPanel(wxWindow* parent) : controls::ZOLTControlFrame(parent) {}

}  // namespace qelgui
