// The "Counter" page. It stands empty under its name and image for now; its
// controls come with its own change.
#pragma once

#include "gui/control_frame.h"

namespace qelgui {

class CounterPanel : public controls::ZOLTControlFrame {
 public:
  explicit CounterPanel(wxWindow* parent);
};

}  // namespace qelgui
