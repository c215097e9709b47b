#include "gui/sniffing_panel.h"

namespace qelgui {

SniffingPanel::SniffingPanel(wxWindow* parent) : controls::ZOLTControlFrame(parent) {}

}  // namespace qelgui
