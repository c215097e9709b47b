// The emulated boxes on a USB bus: the libftdi1 and libusb calls of the
// real-converter backend served by the emulated converters, each behind a
// modelled chip (emulator/usb/chip_model.h) on the steady clock, so that the
// whole tool (device object, link, commands) runs over the libftdi1 backend
// as it would over a real box.
#pragma once

#include <chrono>
#include <string>

#include "emulator/emulator.h"
#include "platform/ftdi_libftdi_seam.h"

namespace qelgui::emu {

class ChipModel;

// Makes a fresh emulated driver (not installed as the process's driver) and
// returns it; its converters are what the table's calls reach. Each bulk
// transfer costs usbTime.
EmulatedDriver& InstallEmulatedUsb(std::chrono::microseconds usbTime = std::chrono::microseconds(0));
const platform::LibftdiCalls& EmulatedUsbCalls();
// The modelled chip of the open converter with this serial number (null when
// none is open), e.g. to inject a fault.
ChipModel* EmulatedUsbChip(const std::string& serial);

}  // namespace qelgui::emu
