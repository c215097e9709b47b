// The "Static MAC Address Table" tab of the VLAN page. It stands empty for now.
#pragma once

#include "gui/control_frame.h"

namespace qelgui {

class StaticMacTab : public controls::ZOLTControlFrame {
 public:
  explicit StaticMacTab(wxWindow* parent);
};

}  // namespace qelgui
