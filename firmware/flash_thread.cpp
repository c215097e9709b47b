#include "firmware/flash_thread.h"

#include <algorithm>

#include "device/switchlib/commands.h"
#include "device/switchlib/debug.h"
#include "device/switchlib/e2p_cfg.h"
#include "device/update_guard.h"
#include "device/zolt_device.h"
#include "firmware/intel_hex.h"
#include "platform/clock.h"
#include "platform/ftdi_driver.h"

namespace qelgui {

using platform::SleepMs;
using zolt::ZOLTDevice;

namespace {

constexpr uint32_t kBootLoaderWaitMs = 60000;
constexpr uint32_t kPromptAfterMs = 5000;
// Reads after the end record until the boot loader is quiet; one that keeps
// talking is not waited for any longer.
constexpr int kMaxDrainReads = 20;

}  // namespace

std::string AcceptedFirmwareRange() {
  zolt::FirmwareVersion low, high;
  for (int i = 0; i < 4; ++i) {
    low.bytes[i] = static_cast<uint8_t>(zolt::kFirmwareAcceptedMin >> (8 * i));
    high.bytes[i] = static_cast<uint8_t>(zolt::kFirmwareAcceptedMax >> (8 * i));
  }
  return low.ToString() + " to " + high.ToString();
}

std::string WrittenButNotAcceptedError(const std::string& version) {
  return "The firmware was written, but the box now reports firmware version " + version +
         ", which this program does not accept (it accepts " + AcceptedFirmwareRange() + ").";
}

bool IsFlashableProgram(const std::string& programText, std::vector<std::string>* lines) {
  std::vector<std::string> built;
  if (!toIntelHexLines(programText, built)) return false;
  const bool data = std::any_of(built.begin(), built.end(),
                                [](const std::string& line) { return line.size() > 9 && line.compare(7, 2, "00") == 0; });
  if (lines != nullptr) lines->swap(built);
  return data;
}

std::atomic<unsigned> FlashThread::pollCount{0};

FlashThread::FlashThread(WorkerThreadHandler* handler, WorkerEventSink* eventSink, std::string serialNumber,
                         std::string programText)
    : WorkerThread(handler, eventSink), programText_(std::move(programText)), serialNumber_(std::move(serialNumber)) {
  setStatus(kStatusConnecting);
}

FlashThread::~FlashThread() = default;

int FlashThread::Start() {
  phase_ = 0;
  manualReset_ = false;
  if (!zolt::FirmwareUpdateGuard::TryBegin()) {
    setError(kErrorUpdateRunning);
    return kWorkerError;
  }
  // Released once this worker is gone, after its last touch of its window.
  AtDestruction([] { zolt::FirmwareUpdateGuard::End(); });

  // A program that does not decode never gets near the box.
  if (!IsFlashableProgram(programText_, &recordLines_)) {
    setError(kErrorInvalidImage);
    return kWorkerError;
  }

  touched_ = true;
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  // The box to flash is the one chosen, whatever box the link is on.
  const bool onChosenBox = device.GetState() == zolt::kStateConnected &&
                           (serialNumber_.empty() || device.GetDeviceEntry().serialNumber == serialNumber_);
  if (!onChosenBox && device.Connect(serialNumber_) == zolt::kLinkFailed) manualReset_ = true;

  const zolt::DeviceState state = device.GetState();
  if (state == zolt::kStateConnected || state == zolt::kStateWrongFirmware) {
    SleepMs(100);
    if (boot_flag_set(1) != 0 && state == zolt::kStateConnected) {
      setError(kErrorFlashMode);
      manualReset_ = true;
    }
    if (device.HardReset() != zolt::kLinkOk) manualReset_ = true;
  }
  if (manualReset_) setStatus(kStatusPushReset);

  if (device.OpenFlashLink(serialNumber_) != zolt::kLinkOk) {
    setError(kErrorOpenFlashLink);
    return kWorkerError;
  }
  return kWorkerGoOn;
}

int FlashThread::Step() {
  if (phase_ == 1) return WriteNextRecord();
  const int result = WaitForBootloader();
  if (result != kWorkerDone) return result;
  progress = 0;
  setStatus(kStatusWriting);
  return PrepareImage();
}

int FlashThread::WaitForBootloader() {
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  const uint32_t elapsed = platform::TickMs() - startTime;
  if (elapsed > kBootLoaderWaitMs) {
    setError(kErrorTimeout);
    return kWorkerError;
  }
  if (elapsed > kPromptAfterMs || manualReset_) {
    setStatus(kStatusPushReset);
    manualReset_ = true;
  }
  const unsigned k = pollCount++;
  if (k % 5 == 0) {
    if (manualReset_) {
      device.HardReset();
      SleepMs(200);
    }
    if (!device.IsOpen()) {
      device.Disconnect();
      device.OpenFlashLink(serialNumber_);
    }
    SleepMs(200);
    switch (device.Identify()) {
      case q7t::kBootOk:
        device.SetState(zolt::kStateBootAnswered);
        // From here the update runs to its end: the sending is never cut.
        return CloseCancel() ? kWorkerDone : kWorkerStopped;
      case q7t::kBootDriverFailure:
        setError(kErrorNoResponse);
        return kWorkerError;
      default:
        break;
    }
  }
  progress = static_cast<int>(elapsed / 600);
  SleepMs(300);
  return kWorkerGoOn;
}

int FlashThread::PrepareImage() {
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  programmingSent_ = true;
  if (device.StartProgramming() != 0) {
    setError(kErrorProgramming);
    return kWorkerError;
  }
  nextLine_ = 0;
  linesSent_ = 0;
  phase_ = 1;
  return kWorkerGoOn;
}

int FlashThread::WriteNextRecord() {
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  progress = static_cast<int>(uint64_t{linesSent_} * 100 / recordLines_.size());
  if (device.SendRaw(recordLines_[nextLine_]) != 0) {
    setError(kErrorWrite);
    return kWorkerError;
  }
  ++nextLine_;
  ++linesSent_;
  if (nextLine_ < recordLines_.size()) return kWorkerGoOn;

  // After the end record: everything the boot loader still says is read,
  // and a '-' anywhere in it means the write failed.
  std::string drained;
  if (device.ReadAvailable(drained) != 0) {
    setError(kErrorRead);
    return kWorkerError;
  }
  SleepMs(250);
  for (int read = 0; read < kMaxDrainReads; ++read) {
    std::string more;
    if (device.ReadAvailable(more) != 0) {
      setError(kErrorRead);
      return kWorkerError;
    }
    SleepMs(100);
    if (more.empty()) break;
    drained += more;
  }
  if (drained.find('-') != std::string::npos) {
    setError(kErrorWrite);
    return kWorkerError;
  }
  device.Purge(platform::kFtPurgeRx | platform::kFtPurgeTx);
  setStatus(kStatusResetting);
  return kWorkerDone;
}

// A failed end: the link is closed and the main window told so, so that it
// shows the not-connected form and lists the boxes again.
int FlashThread::Fail(const char* error) {
  if (error != nullptr) setError(error);
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  device.Disconnect();
  if (zolt::DeviceEventSink* owner = device.GetOwner()) owner->PostDeviceDisconnected();
  return kWorkerError;
}

// An update that ends before "pf" went out (stopped by the user, or an error
// while waiting) has left the old program whole, but the box may already sit
// in its boot loader with the flag set, and would enter it at every start
// from now on. If the boot loader answers, the old firmware is started and
// the flag cleared, and the box is connected as before.
bool FlashThread::RestartOldFirmware() {
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  if (programmingSent_ || !device.IsOpen() || device.Identify() != q7t::kBootOk) return false;
  if (device.StartFirmware() != 0) return false;
  SleepMs(100);
  if (device.Connect(serialNumber_) != zolt::kLinkOk) return false;
  boot_flag_set(0);
  if (zolt::DeviceEventSink* owner = device.GetOwner()) owner->PostDeviceConnected();
  return true;
}

int FlashThread::Finish() {
  const int result = Result();
  dbg_printf("FlashThread::Finish: steps ended with %d\n", result);
  if (!touched_) return 0;  // refused before the box was touched: the link stays as it was
  if (result != kWorkerDone) {
    if (!RestartOldFirmware()) Fail(nullptr);
    return 0;
  }
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  if (device.StartFirmware()) return Fail(kErrorStartFirmware);
  SleepMs(100);
  const int connected = device.Connect(serialNumber_);
  if (connected == zolt::kLinkFailed) return Fail(kErrorReconnect);
  if (connected == zolt::kLinkWrongFirmware) {
    // The new firmware runs, but this program cannot work with it. The flag
    // is cleared all the same: the box takes the request, though its answer
    // goes unread (no receive thread runs for such a box), so the result
    // says nothing. The update ends with an error that says what happened,
    // and the main window goes to its not-connected form before it lists
    // the boxes again.
    boot_flag_set(0);
    return Fail(WrittenButNotAcceptedError(device.GetFirmwareVersion().ToString()).c_str());
  }
  if (boot_flag_set(0) != 0) return Fail(kErrorResetFlag);
  if (cfg_write_defaults() != 0) return Fail(kErrorDefaults);
  if (zolt::DeviceEventSink* owner = device.GetOwner()) owner->PostDeviceConnected();
  return 0;
}

}  // namespace qelgui
