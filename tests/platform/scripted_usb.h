// A scripted converter bus in place of libftdi1 and libusb: devices come and
// go, bytes arrive from "the box", and every call the backend makes is
// recorded, so the backend's use of the libraries can be checked.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ftdi_libftdi_seam.h"

namespace qelgui::platform::testing {

struct ScriptedDevice {
  uint16_t vendor = 0x0403;
  uint16_t product = 0x7F80;
  uint16_t bcd = 0x0600;
  uint8_t bus = 1, address = 2;
  std::string serial = "ZQ000001";
  std::string description = "ZOLT Quillon";
  bool accessible = true;  // its strings can be read (udev rule in place)
  bool present = true;
};

// One open of a scripted device (one ftdi context after ftdi_usb_open_dev).
struct ScriptedOpen {
  ScriptedDevice* device = nullptr;
  int seq = 0;  // opens in order
  bool closed = false;
  int detachMode = -1;  // the context's module_detach_mode at the open
  std::deque<uint8_t> toHost;      // bytes the box has sent, not yet read
  std::vector<uint8_t> fromHost;   // bytes the host wrote
  int writeCalls = 0;
  int failedReads = 0;  // reads that saw the device gone
};

class ScriptedUsb {
 public:
  ScriptedUsb();   // becomes the one the call table reaches
  ~ScriptedUsb();
  static const LibftdiCalls& Calls();

  ScriptedDevice& Add(const ScriptedDevice& device);
  // The box sends bytes on the open converter of this serial number.
  void Send(const std::string& serial, const std::vector<uint8_t>& bytes);
  // Takes the device off the bus: open converters fail (the reader sees it
  // first, as the kernel fails its transfers), then the hot-plug event.
  void Unplug(const std::string& serial);
  void Plug(const ScriptedDevice& device);  // a new device arrives

  // What the backend did.
  std::vector<std::string> Log() const;  // "baud 230400", "line 8 0 0", ...
  void ClearLog();
  ScriptedOpen* OpenOf(const std::string& serial);  // the last open of it
  int LiveContexts() const;
  uint8_t pins = 0;       // what read_pins returns
  std::vector<std::pair<uint8_t, uint8_t>> bitModes;  // mask, mode of each set_bitmode

  // Script knobs (set before the calls they affect).
  int writeLimit = 1 << 30;          // bytes taken per write call
  std::deque<int> writeResults;      // forced results of the next write calls
  bool openFails = false;            // ftdi_usb_open_dev fails (e.g. claimed)
  bool hotplugCapable = true;
  int failSetting = 0;               // control calls return this when negative

  // Hot-plug registration as the backend made it.
  int hotplugVendor = 0, hotplugEvents = 0;
  bool hotplugRegistered = false;

  // ---- the call table's side ----
  mutable std::mutex lock;  // guards everything above and below
  std::condition_variable changed;
  std::vector<std::unique_ptr<ScriptedDevice>> devices;
  std::map<ftdi_context*, ScriptedOpen> opens;  // by context, closed ones too
  std::vector<std::string> log;
  int liveContexts = 0;
  int openCount = 0;
  std::deque<libusb_hotplug_event> pendingHotplug;
  libusb_hotplug_callback_fn hotplugCallback = nullptr;
  void* hotplugUserData = nullptr;
};

}  // namespace qelgui::platform::testing
