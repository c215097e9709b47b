#include "gui/firmware_page_slot.h"

#include <wx/panel.h>

namespace qelgui {

wxWindow* CreateFirmwarePage(wxWindow* parent) {
  return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
}

}  // namespace qelgui
