#include "gui/counter_panel.h"

namespace qelgui {

CounterPanel::CounterPanel(wxWindow* parent) : controls::ZOLTControlFrame(parent) {}

}  // namespace qelgui
