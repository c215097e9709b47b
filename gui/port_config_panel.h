// The "Port Config" page. It stands empty under its name and image for now; its
// controls come with its own change.
#pragma once

#include "gui/control_frame.h"

namespace qelgui {

class PortConfigPanel : public controls::ZOLTControlFrame {
 public:
  explicit PortConfigPanel(wxWindow* parent);
};

}  // namespace qelgui
