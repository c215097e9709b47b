// Where the main window gets its "Firmware Flash" page. The page belongs to
// the firmware update (firmware/ui), which builds on this library; it fills
// the slot when the program starts. Until then an empty panel stands in.
#pragma once

class wxWindow;

namespace qelgui {

using FirmwarePageFactory = wxWindow* (*)(wxWindow* parent);

// Called once at start-up by the firmware update's user interface.
void SetFirmwarePageFactory(FirmwarePageFactory factory);

// The firmware page, child of parent.
wxWindow* CreateFirmwarePage(wxWindow* parent);

}  // namespace qelgui
