#include "gui/firmware_page_slot.h"

#include <wx/panel.h>

namespace qelgui {

namespace {
FirmwarePageFactory pageFactory = nullptr;  // set before the main window is made
}  // namespace

void SetFirmwarePageFactory(FirmwarePageFactory factory) { pageFactory = factory; }

wxWindow* CreateFirmwarePage(wxWindow* parent) {
  if (pageFactory != nullptr) return pageFactory(parent);
  return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
}

}  // namespace qelgui
