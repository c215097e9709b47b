// The "Dynamic MAC Address Table" tab of the VLAN page. It stands empty for now.
#pragma once

#include "gui/control_frame.h"

namespace qelgui {

class DynamicMacTab : public controls::ZOLTControlFrame {
 public:
  explicit DynamicMacTab(wxWindow* parent);
};

}  // namespace qelgui
