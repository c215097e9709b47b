/*
 * Keeps the one link to a box: it opens the converter, sets its line, runs a receive thread, reads
 * the box's version values and caches them. linkLock_ serialises everything that opens, closes or
 * drives the port, and the ...Locked methods expect it to be held already. valuesLock_ guards only
 * the cached serial number and values, so getters never wait on a link operation. Each connect
 * stops the receiver and closes the port before opening it again. The constructor points the HDLC
 * hooks at this class, so outgoing bytes and incoming frames pass through its static functions.
 */
#include "device/zolt_device.h"

#include <cstring>

#include "device/receiver_thread.h"
#include "device/switchlib/commands.h"
#include "device/switchlib/hdlc.h"
#include "platform/clock.h"

namespace qelgui::zolt {

namespace {
constexpr int kVersionTries = 3;
}  // namespace

ZOLTDevice& ZOLTDevice::GetInstance() {
  // Made on first use and kept until the process ends: threads and hooks may
  // still reach it while the process exits.
  static ZOLTDevice* instance = new ZOLTDevice;
  return *instance;
}

ZOLTDevice::ZOLTDevice() {
  // Receive state is reset and the hooks are set before any link can be opened.
  hdlc_rx_reset();
  hdlc_byte_out = &ZOLTDevice::WriteByte;
  hdlc_wire_out = &ZOLTDevice::WriteFrame;
  hdlc_frame_in = &ZOLTDevice::DispatchFrame;
}

ZOLTDevice::~ZOLTDevice() {
  // Taken because DisconnectLocked expects linkLock_ to be held.
  std::lock_guard<std::mutex> lock(linkLock_);
  DisconnectLocked();
}

int ZOLTDevice::StartReceiver() {
  if (receiver_) return kLinkOk;
  // A receive thread that ended by itself (link lost) left the stop event
  // unconsumed; it must not end the new thread at once.
  stopEvent_.Reset();
  auto thread = std::make_unique<ZOLTReceiverThread>(*this);
  // receiver_ is set only after Run succeeds, so StopReceiver never waits on a thread that did not
  // start.
  if (!thread->Run()) return kLinkFailed;
  receiver_ = std::move(thread);
  return kLinkOk;
}

void ZOLTDevice::StopReceiver() {
  if (!receiver_) return;
  // The stop must be signalled before Wait, or Wait would block on a thread that keeps running.
  stopEvent_.Set();
  receiver_->Wait();
  receiver_.reset();
}

bool ZOLTDevice::ReadVersions() {
  // Each value with up to three tries; the first success ends its tries.
  auto tries = [](auto read) {
    for (int i = 0; i < kVersionTries; ++i) {
      if (read() == kReqOk) return true;
    }
    return false;
  };
  FirmwareVersion fw;
  BuildDate date;  // zeroed before its first try
  BootloaderVersion bl;
  SystemName name;
  {
    std::lock_guard<std::mutex> lock(valuesLock_);
    fw = firmwareVersion_;
    bl = bootloaderVersion_;
    name = systemName_;
  }
  // The chain short-circuits: after the first value that fails, the later ones are not asked, keep
  // their cached contents and, for the date, zeros.
  const bool ok = tries([&] { return fw_version_get(fw.bytes); }) &&
                  tries([&] { return fw_build_date_get(date.bytes); }) &&
                  tries([&] { return bl_version_get(bl.bytes); }) &&
                  tries([&] { return tr_system_get(name.text); });
  // All four are stored even when a read failed, and ok tells the caller whether they are current.
  std::lock_guard<std::mutex> lock(valuesLock_);
  firmwareVersion_ = fw;
  buildDate_ = date;
  bootloaderVersion_ = bl;
  systemName_ = name;
  return ok;
}

int ZOLTDevice::Connect(const std::string& serialNumber) {
  std::lock_guard<std::mutex> lock(linkLock_);
  return ConnectLocked(serialNumber);
}

int ZOLTDevice::ConnectLocked(const std::string& serialNumber) {
  // The state is set before the lock-free steps so that readers see a connect in progress.
  state_ = kStateConnecting;
  {
    std::lock_guard<std::mutex> lock(valuesLock_);
    serialNumber_ = serialNumber;
  }
  StopReceiver();
  Close();
  req_link_reset();  // nothing of the last link can still answer
  if (Open(serialNumber) == 0 && SetBaudRate(kLinkBaud) == 0 && SetFlowControl(platform::kFtFlowNone, 0, 0) == 0 &&
      StartReceiver() == kLinkOk && ReadVersions()) {
    if (GetFirmwareVersion().InAcceptedRange()) {
      state_ = kStateConnected;
      return kLinkOk;
    }
    // The receiver is stopped but the port stays open, unlike the failure path below.
    state_ = kStateWrongFirmware;
    StopReceiver();
    return kLinkWrongFirmware;
  }
  StopReceiver();
  Close();
  state_ = kStateClosed;
  return kLinkFailed;
}

int ZOLTDevice::OpenFlashLink(const std::string& serialNumber) {
  std::lock_guard<std::mutex> lock(linkLock_);
  // Boot-loader link: no receive thread, boot baud rate, and XON/XOFF flow control with the
  // standard 0x11 and 0x13 characters.
  state_ = kStateBootLink;
  {
    std::lock_guard<std::mutex> values(valuesLock_);
    serialNumber_ = serialNumber;
  }
  StopReceiver();
  Close();
  if (Open(serialNumber) != 0) {
    state_ = kStateClosed;
    return kLinkFailed;
  }
  if (SetBaudRate(kBootBaud) != 0 || SetFlowControl(platform::kFtFlowXonXoff, 0x11, 0x13) != 0) {
    // Closes the port and leaves the state closed.
    DisconnectLocked();
    return kLinkFailed;
  }
  return kLinkOk;
}

int ZOLTDevice::Disconnect() {
  std::lock_guard<std::mutex> lock(linkLock_);
  DisconnectLocked();
  return kLinkOk;
}

void ZOLTDevice::DisconnectLocked() {
  StopReceiver();
  Close();
  state_ = kStateClosed;
}

int ZOLTDevice::HardReset() {
  std::lock_guard<std::mutex> lock(linkLock_);
  // CBUS0 drives the micro-controller's reset line, active low.
  uint8_t pins = 0;
  // The other CBUS bits are read first so that only bit 0 changes.
  if (ReadCbusPins(&pins) != 0) return kLinkFailed;
  const int pulled = WriteCbusPins(static_cast<uint8_t>(pins & ~1u));
  // The 200 ms hold is applied only when the pin was actually pulled low.
  if (pulled == 0) platform::SleepMs(200);
  // Whatever failed, the reset line must not stay low.
  uint8_t now = pins;
  const int read = ReadCbusPins(&now);
  // If the second read fails, the first reading is used, and the line is still released.
  if (read != 0) now = pins;
  const int released = WriteCbusPins(static_cast<uint8_t>(now | 1u));
  // Success needs the pull, the second read and the release all to have worked.
  return pulled == 0 && read == 0 && released == 0 ? kLinkOk : kLinkFailed;
}

int ZOLTDevice::ReadCbus(uint8_t* pins) {
  std::lock_guard<std::mutex> lock(linkLock_);
  return ReadCbusPins(pins);
}

int ZOLTDevice::SetCbus(int pin, int level) {
  std::lock_guard<std::mutex> lock(linkLock_);
  return SetCbusPin(pin, level);
}

std::vector<DeviceEntry> ZOLTDevice::EnumerateDevices(const WrongFirmwareNotice& wrongFirmware) {
  std::vector<DeviceEntry> entries;
  // Each converter is connected in turn under linkLock_. The device stays linked to the last one,
  // and a failed connect still lists its serial.
  for (const std::string& serial : q7t::ListBoxConverters()) {
    int result;
    {
      std::lock_guard<std::mutex> lock(linkLock_);
      DisconnectLocked();
      result = ConnectLocked(serial);
    }
    // Called after the lock is released, so the notice may itself take linkLock_.
    if (result == kLinkWrongFirmware && wrongFirmware) wrongFirmware();
    entries.push_back(DeviceEntry{serial});
  }
  return entries;
}

DeviceEntry ZOLTDevice::GetDeviceEntry() const {
  std::lock_guard<std::mutex> lock(valuesLock_);
  return DeviceEntry{serialNumber_};
}

// Each getter returns a copy taken under valuesLock_, never a reference into the cache.
FirmwareVersion ZOLTDevice::GetFirmwareVersion() const {
  std::lock_guard<std::mutex> lock(valuesLock_);
  return firmwareVersion_;
}

BuildDate ZOLTDevice::GetBuildDate() const {
  std::lock_guard<std::mutex> lock(valuesLock_);
  return buildDate_;
}

BootloaderVersion ZOLTDevice::GetBootloaderVersion() const {
  std::lock_guard<std::mutex> lock(valuesLock_);
  return bootloaderVersion_;
}

SystemName ZOLTDevice::GetSystemName() const {
  std::lock_guard<std::mutex> lock(valuesLock_);
  return systemName_;
}

}  // namespace qelgui::zolt
