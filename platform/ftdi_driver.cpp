/*
 * Holds the process's current FtdiDriver in an atomic pointer that starts at, and falls back to, a
 * backend where nothing is ever found: opens report no device, every handle call reports an
 * invalid handle, and the device list succeeds empty. Driver() dereferences whatever SetDriver
 * last stored, so callers always get an object to call; SetDriver(nullptr) restores the empty
 * backend. The driver passed in is never deleted here, so it must outlive its use.
 */
#include "platform/ftdi_driver.h"

#include <atomic>

namespace qelgui::platform {
namespace {

// Until a backend is chosen, no converter is attached and nothing opens.
class NoDriver final : public FtdiDriver {
 public:
  FtStatus OpenEx(const std::string&, uint32_t, FtHandle*) override { return kFtDeviceNotFound; }
  FtStatus Open(int, FtHandle*) override { return kFtDeviceNotFound; }
  FtStatus Close(FtHandle) override { return kFtInvalidHandle; }
  FtStatus Read(FtHandle, uint8_t*, uint32_t, uint32_t*) override { return kFtInvalidHandle; }
  FtStatus Write(FtHandle, const uint8_t*, uint32_t, uint32_t*) override { return kFtInvalidHandle; }
  FtStatus GetQueueStatus(FtHandle, uint32_t*) override { return kFtInvalidHandle; }
  FtStatus GetStatus(FtHandle, uint32_t*, uint32_t*, uint32_t*) override { return kFtInvalidHandle; }
  FtStatus SetBaudRate(FtHandle, uint32_t) override { return kFtInvalidHandle; }
  FtStatus SetDataCharacteristics(FtHandle, uint8_t, uint8_t, uint8_t) override { return kFtInvalidHandle; }
  FtStatus SetFlowControl(FtHandle, uint16_t, uint8_t, uint8_t) override { return kFtInvalidHandle; }
  FtStatus SetChars(FtHandle, uint8_t, uint8_t, uint8_t, uint8_t) override { return kFtInvalidHandle; }
  FtStatus SetTimeouts(FtHandle, uint32_t, uint32_t) override { return kFtInvalidHandle; }
  FtStatus SetLatencyTimer(FtHandle, uint8_t) override { return kFtInvalidHandle; }
  FtStatus SetUSBParameters(FtHandle, uint32_t, uint32_t) override { return kFtInvalidHandle; }
  FtStatus Purge(FtHandle, uint32_t) override { return kFtInvalidHandle; }
  FtStatus SetEventNotification(FtHandle, uint32_t, AutoResetEvent*) override { return kFtInvalidHandle; }
  FtStatus SetBitMode(FtHandle, uint8_t, uint8_t) override { return kFtInvalidHandle; }
  FtStatus GetBitMode(FtHandle, uint8_t*) override { return kFtInvalidHandle; }
  // count is written without a null check, so callers must pass one.
  FtStatus CreateDeviceInfoList(uint32_t* count) override {
    *count = 0;
    return kFtOk;
  }
  FtStatus GetDeviceInfoList(FtDeviceNode*, uint32_t* count) override {
    *count = 0;
    return kFtOk;
  }
};

// A static instance, so the fallback pointer stays valid for the whole program.
NoDriver noDriver;
// Atomic only so that swapping and reading the pointer do not race; calls on the driver itself get
// no locking from this.
std::atomic<FtdiDriver*> current{&noDriver};

}  // namespace

FtdiDriver& Driver() { return *current.load(); }
void SetDriver(FtdiDriver* driver) { current.store(driver != nullptr ? driver : &noDriver); }

}  // namespace qelgui::platform
