// Where the main window gets its "Firmware Flash" page. The page itself
// belongs to the firmware update; until it is built, an empty panel stands
// in its place.
#pragma once

class wxWindow;

namespace qelgui {

wxWindow* CreateFirmwarePage(wxWindow* parent);

}  // namespace qelgui
