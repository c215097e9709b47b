#include "gui/static_mac_tab.h"

namespace qelgui {

StaticMacTab::StaticMacTab(wxWindow* parent) : controls::ZOLTControlFrame(parent) {}

}  // namespace qelgui
