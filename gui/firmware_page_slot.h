// Where the main window gets its "Firmware Flash" page. The page belongs to
// the firmware update (firmware/ui), which builds on this library; it fills
// the slot when the program starts. Until then an empty panel stands in.
#pragma once

class wxWindow;

namespace qelgui {

using FirmwarePageFactory = wxWindow* (*)(wxWindow* parent);
// Asks the page's running update to stop, as the user's abort would. True
// when the update took the request; false when none runs or it can no
// longer be stopped (the record lines are being sent, or its steps ended).
using FirmwareUpdateCanceller = bool (*)(wxWindow* page);

// Called once at start-up by the firmware update's user interface.
void SetFirmwarePageFactory(FirmwarePageFactory factory, FirmwareUpdateCanceller canceller = nullptr);

// The firmware page, child of parent.
wxWindow* CreateFirmwarePage(wxWindow* parent);

// The main window goes: stops the update of page (made by
// CreateFirmwarePage) where it may still be stopped, and the page shows no
// result box any more; false when there is nothing to stop.
bool CancelFirmwareUpdate(wxWindow* page);

}  // namespace qelgui
