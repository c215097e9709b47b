// The converter driver: one table of operations in front of several backends
// (the emulated box, libftdi1 for real converters). It offers what the adapter
// classes rely on from the vendor's D2XX library, with the same status
// convention: 0 success, anything else failure.
#pragma once

#include <cstdint>
#include <string>

namespace qelgui::platform {

class AutoResetEvent;

using FtStatus = int;
constexpr FtStatus kFtOk = 0;
constexpr FtStatus kFtInvalidHandle = 1;
constexpr FtStatus kFtDeviceNotFound = 2;
constexpr FtStatus kFtDeviceNotOpened = 3;
constexpr FtStatus kFtIoError = 4;
constexpr FtStatus kFtInvalidParameter = 6;
constexpr FtStatus kFtOtherError = 18;

// An open converter, as the backend knows it.
struct FtDevice;
using FtHandle = FtDevice*;

// Values of the D2XX interface that callers pass.
constexpr uint32_t kFtOpenBySerialNumber = 1;
constexpr uint8_t kFtBits8 = 8;
constexpr uint8_t kFtStopBits1 = 0;
constexpr uint8_t kFtParityNone = 0;
constexpr uint16_t kFtFlowNone = 0x0000;
constexpr uint16_t kFtFlowXonXoff = 0x0400;
constexpr uint32_t kFtPurgeRx = 1;
constexpr uint32_t kFtPurgeTx = 2;
constexpr uint32_t kFtEventRxChar = 1;
constexpr uint32_t kFtEventModemStatus = 2;
constexpr uint32_t kFtEventLineStatus = 4;
constexpr uint8_t kFtBitModeCbus = 0x20;

// One entry of the device information list.
struct FtDeviceNode {
  uint32_t flags = 0;
  uint32_t type = 0;
  uint32_t id = 0;  // vendor id in the high 16 bits, product id in the low 16
  uint32_t locationId = 0;
  char serialNumber[16] = {};
  char description[64] = {};
  FtHandle handle = nullptr;
};

class FtdiDriver {
 public:
  virtual ~FtdiDriver() = default;

  virtual FtStatus OpenEx(const std::string& serialNumber, uint32_t how, FtHandle* handle) = 0;
  virtual FtStatus Open(int index, FtHandle* handle) = 0;
  virtual FtStatus Close(FtHandle handle) = 0;
  virtual FtStatus Read(FtHandle handle, uint8_t* buffer, uint32_t count, uint32_t* read) = 0;
  virtual FtStatus Write(FtHandle handle, const uint8_t* bytes, uint32_t count, uint32_t* written) = 0;
  virtual FtStatus GetQueueStatus(FtHandle handle, uint32_t* rxBytes) = 0;
  virtual FtStatus GetStatus(FtHandle handle, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events) = 0;
  virtual FtStatus SetBaudRate(FtHandle handle, uint32_t baud) = 0;
  virtual FtStatus SetDataCharacteristics(FtHandle handle, uint8_t bits, uint8_t stopBits, uint8_t parity) = 0;
  virtual FtStatus SetFlowControl(FtHandle handle, uint16_t mode, uint8_t xon, uint8_t xoff) = 0;
  virtual FtStatus SetChars(FtHandle handle, uint8_t eventChar, uint8_t eventEnable, uint8_t errorChar,
                            uint8_t errorEnable) = 0;
  virtual FtStatus SetTimeouts(FtHandle handle, uint32_t readMs, uint32_t writeMs) = 0;
  virtual FtStatus SetLatencyTimer(FtHandle handle, uint8_t ms) = 0;
  virtual FtStatus SetUSBParameters(FtHandle handle, uint32_t inSize, uint32_t outSize) = 0;
  virtual FtStatus Purge(FtHandle handle, uint32_t mask) = 0;
  // The backend sets the event whenever one of the mask's conditions occurs.
  virtual FtStatus SetEventNotification(FtHandle handle, uint32_t mask, AutoResetEvent* event) = 0;
  virtual FtStatus SetBitMode(FtHandle handle, uint8_t pinByte, uint8_t mode) = 0;
  virtual FtStatus GetBitMode(FtHandle handle, uint8_t* pinByte) = 0;
  virtual FtStatus CreateDeviceInfoList(uint32_t* count) = 0;
  // Fills up to *count nodes; *count becomes the number filled.
  virtual FtStatus GetDeviceInfoList(FtDeviceNode* nodes, uint32_t* count) = 0;
};

// The process's driver. Set once at start-up, before the device object is used.
FtdiDriver& Driver();
void SetDriver(FtdiDriver* driver);

}  // namespace qelgui::platform
