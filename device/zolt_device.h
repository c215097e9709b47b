// The one device object of the process: the converter, the receive thread,
// the link state and the version values of the connected box.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/device_events.h"
#include "device/q7t_device.h"
#include "device/versions.h"
#include "platform/event.h"

namespace qelgui::zolt {

enum DeviceState : int {
  kStateClosed = 0,
  kStateBootLink = 1,
  kStateBootAnswered = 2,
  kStateConnecting = 3,
  kStateConnected = 4,
  kStateWrongFirmware = 5,
};

constexpr int kLinkOk = 0;
constexpr int kLinkFailed = 1;
constexpr int kLinkWrongFirmware = 4;

using q7t::kBoxDeviceId;
constexpr uint32_t kLinkBaud = 230400;
constexpr uint32_t kBootBaud = 19200;

struct DeviceEntry {
  std::string serialNumber;
};

class ZOLTReceiverThread;

class ZOLTDevice : public q7t::Q7tDevice {
 public:
  static ZOLTDevice& GetInstance();
  ~ZOLTDevice() override;

  int Connect(const std::string& serialNumber);
  int OpenFlashLink(const std::string& serialNumber);
  int Disconnect();
  int HardReset();
  // CBUS pins under the link lock (the console's pin command).
  int ReadCbus(uint8_t* pins);
  int SetCbus(int pin, int level);

  // Lists the attached boxes, connecting to each in turn. Called on the GUI
  // thread; wrongFirmware is called for each box whose firmware is refused.
  using WrongFirmwareNotice = std::function<void()>;
  std::vector<DeviceEntry> EnumerateDevices(const WrongFirmwareNotice& wrongFirmware = nullptr);
  DeviceEntry GetDeviceEntry() const;

  DeviceState GetState() const { return state_.load(); }
  // Whether frames may go out: the normal link is open (connecting,
  // connected, or open with a refused firmware). While the boot loader link
  // is open the frame writer drops every frame, so that no request lands
  // between the record lines.
  bool NormalLinkOpen() const {
    const DeviceState s = state_.load();
    return s == kStateConnecting || s == kStateConnected || s == kStateWrongFirmware;
  }
  void SetState(DeviceState state) { state_.store(state); }  // the flashing thread: 1 -> 2
  FirmwareVersion GetFirmwareVersion() const;
  BuildDate GetBuildDate() const;
  BootloaderVersion GetBootloaderVersion() const;
  SystemName GetSystemName() const;
  bool GetStatusFlag(int index) const { return statusFlags_[index].load(); }

  // The main window: receives EVT_DEVICE_DISCONNECTED and EVT_DEVICE_STATUS.
  void SetOwner(DeviceEventSink* owner) { owner_.store(owner); }
  DeviceEventSink* GetOwner() const { return owner_.load(); }
  // The CAN trace window; null drops the lines. Once it returns, no call
  // into the sink it replaced is still running.
  static void SetCanTraceSink(CanTraceSink* sink);

  // Receive side (receive thread), public for the thread and for tests.
  void ReceiveLoop();
  static void WriteByte(uint8_t byte);
  // A whole encoded frame in one driver call (the frame sender's path).
  // False when the driver refused it (the converter is lost); a frame
  // dropped because no normal link is open is no such failure.
  static bool WriteFrame(const uint8_t* bytes, size_t count);
  static void DispatchFrame(const uint8_t* message, uint8_t length);
  void SetDipSwitchStates(const uint8_t bytes[4]);
  void OnCanTraceFrame(const uint8_t* message, size_t length);
  static std::string FormatCanTrace(const uint8_t* message, size_t length);  // "" for no line

 private:
  ZOLTDevice();
  int StartReceiver();
  void StopReceiver();
  int ConnectLocked(const std::string& serialNumber);
  void DisconnectLocked();
  bool ReadVersions();

  std::mutex linkLock_;  // one link operation at a time; never taken by the receive thread
  std::atomic<DeviceState> state_{kStateClosed};
  std::unique_ptr<ZOLTReceiverThread> receiver_;  // guarded by linkLock_
  platform::AutoResetEvent stopEvent_;
  std::atomic<DeviceEventSink*> owner_{nullptr};

  mutable std::mutex valuesLock_;  // guards the version values and serialNumber_
  FirmwareVersion firmwareVersion_;
  BuildDate buildDate_;
  BootloaderVersion bootloaderVersion_;
  SystemName systemName_;
  std::string serialNumber_;
  std::atomic<bool> statusFlags_[4] = {};
};

}  // namespace qelgui::zolt
