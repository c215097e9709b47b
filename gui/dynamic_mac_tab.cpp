#include "gui/dynamic_mac_tab.h"

namespace qelgui {

DynamicMacTab::DynamicMacTab(wxWindow* parent) : controls::ZOLTControlFrame(parent) {}

}  // namespace qelgui
