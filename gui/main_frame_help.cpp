// The help command: a new help window on every use.
#include "gui/help_frame.h"
#include "gui/main_frame.h"

namespace qelgui {

void MainFrame::OnHelp(wxCommandEvent&) {
  OnZOLTHelp launcher;
  launcher.OnInit();  // a book that cannot be opened leaves an empty view
}

}  // namespace qelgui
