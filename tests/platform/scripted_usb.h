// A scripted converter bus in place of libftdi1 and libusb: devices come and
// go, every open converter is a modelled chip on a virtual clock
// (emulator/usb/chip_model.h) whose line side the test feeds, and every call
// the backend makes is recorded, so the backend's use of the libraries can be
// checked.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/usb/chip_model.h"
#include "platform/ftdi_libftdi_seam.h"

namespace qelgui::platform::testing {

struct ScriptedDevice {
  uint16_t vendor = 0x0403;
  uint16_t product = 0x7F80;
  uint16_t bcd = 0x0600;
  uint8_t bus = 1, address = 2;
  std::string serial = "ZQ000001";
  bool hasSerial = true;  // false: the device has no serial number string
  std::string description = "ZOLT Quillon";
  bool accessible = true;  // its strings can be read (udev rule in place)
  bool present = true;
  int packetSize = emu::ChipModel::kFullSpeedPacket;  // its bulk-in endpoint's
};

// One open of a scripted device (one ftdi context after ftdi_usb_open_dev).
struct ScriptedOpen {
  ScriptedDevice* device = nullptr;
  int seq = 0;  // opens in order
  bool closed = false;
  int detachMode = -1;  // the context's module_detach_mode at the open
  std::unique_ptr<emu::ChipModel> chip;
  int latencyMs = 16;              // the chip's latency timer as last set
  std::vector<uint8_t> fromHost;   // bytes the host wrote
  int writeCalls = 0;
  int submits = 0;  // bulk-in submits, refused ones too
  int transfersAtClose = -1;  // bulk-in transfers still in flight when libftdi1 closed it
};

enum class UnplugOrder {
  TransfersFirst,  // the kernel fails the transfers, then the bus reports the change
  NoticeFirst,     // the bus reports the change, then the transfers fail
};

class ScriptedUsb {
 public:
  explicit ScriptedUsb(std::chrono::microseconds usbTime = std::chrono::microseconds(1000));
  ~ScriptedUsb();
  static const LibftdiCalls& Calls();

  ScriptedDevice& Add(const ScriptedDevice& device);
  // The box sends bytes on the open converter of this serial number, and the
  // virtual clock runs on until they have reached the host (one latency
  // period and one USB time).
  void Send(const std::string& serial, const std::vector<uint8_t>& bytes);
  // The chip of the last open of this serial number.
  emu::ChipModel& Chip(const std::string& serial);
  // Takes the device off the bus, in the order given; returns once both have
  // happened and the backend has been told of the failed transfers (and of
  // the change, when a watcher is registered).
  void Unplug(const std::string& serial, UnplugOrder order = UnplugOrder::TransfersFirst);
  void Plug(const ScriptedDevice& device);  // a new device arrives

  // What the backend did.
  std::vector<std::string> Log() const;  // "baud 230400", "line 8 0 0", ...
  void ClearLog();
  ScriptedOpen* OpenOf(const std::string& serial);  // the last open of it
  int LiveContexts() const;
  // Cancels of transfers that were not in flight, on every open: never
  // submitted, or completed and not submitted again.
  int StrayCancels() const;
  uint8_t pins = 0;       // what read_pins returns (the chip's raw byte)
  std::vector<std::pair<uint8_t, uint8_t>> bitModes;  // mask, mode of each set_bitmode

  // Script knobs (set before the calls they affect).
  bool openFails = false;            // ftdi_usb_open_dev fails (e.g. claimed)
  bool hotplugCapable = true;
  int failSetting = 0;               // control calls return this when negative
  // Bulk-in submits of an open refused with refuseSubmitWith: refuseSubmits
  // of them from the refuseSubmitsFrom-th on (counted from 1; 0: none).
  int refuseSubmitsFrom = 0;
  int refuseSubmits = 1 << 30;
  int refuseSubmitWith = LIBUSB_ERROR_IO;
  // Runs at the start of every listing of the bus (without the lock), e.g.
  // to plug a device in between two listings.
  std::function<void()> beforeListing;

  // Hot-plug registration as the backend made it.
  int hotplugVendor = 0, hotplugEvents = 0;
  bool hotplugRegistered = false;

  // ---- the call table's side ----
  const std::chrono::microseconds usbTime;
  mutable std::mutex lock;  // guards everything above and below
  std::condition_variable changed;
  std::vector<std::unique_ptr<ScriptedDevice>> devices;
  std::map<ftdi_context*, ScriptedOpen> opens;  // by context, closed ones too
  std::vector<std::string> log;
  int liveContexts = 0;
  int openCount = 0;
  int unfilledCancels = 0;  // cancels of a transfer the backend never filled in
  std::deque<libusb_hotplug_event> pendingHotplug;
  int hotplugDelivered = 0;  // hot-plug callbacks that have returned
  libusb_hotplug_callback_fn hotplugCallback = nullptr;
  void* hotplugUserData = nullptr;
};

}  // namespace qelgui::platform::testing
