/*
 * Keeps the page factory and canceller that the firmware update registers. Without a factory, an
 * empty panel is returned. Cancelling calls nothing unless both a page and a canceller exist.
 */
#include "gui/firmware_page_slot.h"

#include <wx/panel.h>

namespace qelgui {

namespace {
// Set before the main window is made.
FirmwarePageFactory pageFactory = nullptr;
FirmwareUpdateCanceller updateCanceller = nullptr;
}  // namespace

void SetFirmwarePageFactory(FirmwarePageFactory factory, FirmwareUpdateCanceller canceller) {
  pageFactory = factory;
  updateCanceller = canceller;
}

wxWindow* CreateFirmwarePage(wxWindow* parent) {
  if (pageFactory != nullptr) return pageFactory(parent);
  return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
}

bool CancelFirmwareUpdate(wxWindow* page) {
  return page != nullptr && updateCanceller != nullptr && updateCanceller(page);
}

}  // namespace qelgui
