// The emulated boxes on a USB bus: the libftdi1 and libusb calls of the
// real-converter backend served by the emulated converters, so that the
// whole tool (device object, link, commands) runs over the libftdi1 backend
// as it does over a real box.
#pragma once

#include "emulator/emulator.h"
#include "platform/ftdi_libftdi_seam.h"

namespace qelgui::platform::testing {

// Makes a fresh emulated driver (not installed as the process's driver) and
// returns it; its converters are what the table's calls reach.
emu::EmulatedDriver& InstallEmulatedUsb();
const LibftdiCalls& EmulatedUsbCalls();

}  // namespace qelgui::platform::testing
