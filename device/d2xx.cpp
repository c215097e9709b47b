#include "device/d2xx.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/clock.h"

namespace qelgui::q7t {

using platform::Driver;
using platform::FtHandle;
using platform::kFtOk;

namespace {
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr uint32_t kNodeOpened = 1;  // device list flag: open in this process
}  // namespace

namespace {
// The driver's list of converters (every kind), as many as it filled.
std::vector<platform::FtDeviceNode> ConverterNodes() {
  std::vector<platform::FtDeviceNode> nodes;
  uint32_t count = 0;
  if (Driver().CreateDeviceInfoList(&count) != kFtOk || count == 0) return nodes;
  nodes.resize(count);
  if (Driver().GetDeviceInfoList(nodes.data(), &count) != kFtOk) return {};
  nodes.resize(std::min<size_t>(count, nodes.size()));
  return nodes;
}

std::string SerialOf(const platform::FtDeviceNode& node) {
  return std::string(node.serialNumber, strnlen(node.serialNumber, sizeof node.serialNumber));
}

// Opens the converter at this index of the list, which was a box without a
// serial number. The driver lists the bus again to open it: a converter
// plugged in meanwhile can stand at that index now, so what was opened is
// checked against the new list and closed unless it is such a box.
platform::FtStatus OpenBoxWithoutSerial(int index, FtHandle* handle) {
  FtHandle opened = nullptr;
  const platform::FtStatus status = Driver().Open(index, &opened);
  if (status != kFtOk) return status;
  for (const auto& node : ConverterNodes()) {
    if (node.handle != opened || (node.flags & kNodeOpened) == 0) continue;
    if (node.id != kBoxDeviceId || !SerialOf(node).empty()) break;
    *handle = opened;
    return kFtOk;
  }
  Driver().Close(opened);
  return platform::kFtDeviceNotFound;
}

// Opens the box that an empty serial number stands for: a box converter
// without a serial number (it is listed with an empty one), else the first
// box. A box without a serial number can only be opened by its index; a
// converter of another kind is never opened.
platform::FtStatus OpenBoxForEmptySerial(FtHandle* handle) {
  const std::vector<platform::FtDeviceNode> nodes = ConverterNodes();
  int first = -1;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].id != kBoxDeviceId) continue;
    if (SerialOf(nodes[i]).empty()) return OpenBoxWithoutSerial(static_cast<int>(i), handle);
    if (first < 0) first = static_cast<int>(i);
  }
  if (first < 0) return platform::kFtDeviceNotFound;
  return Driver().OpenEx(SerialOf(nodes[static_cast<size_t>(first)]), platform::kFtOpenBySerialNumber, handle);
}
}  // namespace

std::vector<std::string> ListBoxConverters() {
  std::vector<std::string> serials;
  for (const auto& node : ConverterNodes()) {
    if (node.id == kBoxDeviceId) serials.push_back(SerialOf(node));
  }
  return serials;
}

D2XX::~D2XX() { Close(); }

template <typename Op>
int D2XX::WithHandle(Op op) {
  std::lock_guard<std::mutex> lock(handleLock_);
  if (handle_ == nullptr) return kFailed;
  return op(handle_) == kFtOk ? kOk : kFailed;
}

int D2XX::Open(const std::string& serialNumber) {
  std::lock_guard<std::mutex> lock(handleLock_);
  if (handle_ != nullptr) {  // callers close first; never leak a converter
    Driver().Close(handle_);
    handle_ = nullptr;
  }
  FtHandle handle = nullptr;
  const platform::FtStatus opened = serialNumber.empty()
                                        ? OpenBoxForEmptySerial(&handle)
                                        : Driver().OpenEx(serialNumber, platform::kFtOpenBySerialNumber, &handle);
  if (opened != kFtOk) return kFailed;
  handle_ = handle;

  uint32_t waiting = 0;
  if (Driver().GetQueueStatus(handle_, &waiting) != kFtOk) return kFailed;
  if (waiting > 0) {
    std::vector<uint8_t> discard(waiting);
    uint32_t read = 0;
    if (Driver().Read(handle_, discard.data(), waiting, &read) != kFtOk || read != waiting) return kFailed;
  }
  if (Driver().SetUSBParameters(handle_, 128, 128) != kFtOk) return kFailed;
  if (Driver().SetDataCharacteristics(handle_, platform::kFtBits8, platform::kFtStopBits1,
                                      platform::kFtParityNone) != kFtOk) {
    return kFailed;
  }
  if (Driver().SetChars(handle_, 0, 0, 0, 0) != kFtOk) return kFailed;
  if (Driver().SetTimeouts(handle_, 500, 500) != kFtOk) return kFailed;
  if (Driver().SetLatencyTimer(handle_, 2) != kFtOk) return kFailed;
  notification_ = std::make_unique<platform::AutoResetEvent>();
  const uint32_t mask = platform::kFtEventRxChar | platform::kFtEventModemStatus | platform::kFtEventLineStatus;
  return Driver().SetEventNotification(handle_, mask, notification_.get()) == kFtOk ? kOk : kFailed;
}

void D2XX::Close() {
  {
    std::lock_guard<std::mutex> lock(handleLock_);
    if (handle_ == nullptr) return;
    Driver().Close(handle_);
    handle_ = nullptr;
  }
  platform::SleepMs(100);  // lets the converter be opened again at once
}

bool D2XX::IsOpen() const {
  std::lock_guard<std::mutex> lock(handleLock_);
  return handle_ != nullptr;
}

int D2XX::ReadAvailable(std::string& out) {
  out.clear();
  return WithHandle([&out](FtHandle h) {
    uint32_t rx = 0, tx = 0, events = 0;
    if (Driver().GetStatus(h, &rx, &tx, &events) != kFtOk) return platform::kFtIoError;
    if (rx == 0) return kFtOk;
    out.resize(rx);
    uint32_t read = 0;
    const auto status = Driver().Read(h, reinterpret_cast<uint8_t*>(&out[0]), rx, &read);
    out.resize(status == kFtOk ? std::min(read, rx) : 0);
    return status;
  });
}

int D2XX::ReadCbusPins(uint8_t* pins) {
  return WithHandle([pins](FtHandle h) { return Driver().GetBitMode(h, pins); });
}

int D2XX::WriteCbusPins(uint8_t pins) {
  return WithHandle([pins](FtHandle h) { return Driver().SetBitMode(h, pins, platform::kFtBitModeCbus); });
}

int D2XX::SetCbusPin(int pin, int level) {
  if (pin < 0 || pin > 3) return kFailed;
  // Read-modify-write under one hold of the lock: the other pins keep their levels.
  return WithHandle([pin, level](FtHandle h) {
    uint8_t pins = 0;
    const auto status = Driver().GetBitMode(h, &pins);
    if (status != kFtOk) return status;
    pins = level == 1 ? static_cast<uint8_t>(pins | 1u << pin) : static_cast<uint8_t>(pins & ~(1u << pin));
    return Driver().SetBitMode(h, pins, platform::kFtBitModeCbus);
  });
}

int D2XX::Write(const uint8_t* bytes, uint32_t count) {
  return WithHandle([bytes, count](FtHandle h) {
    uint32_t written = 0;
    return Driver().Write(h, bytes, count, &written);
  });
}

int D2XX::Purge(uint32_t mask) {
  return WithHandle([mask](FtHandle h) { return Driver().Purge(h, mask); });
}

int D2XX::SetBaudRate(uint32_t baud) {
  return WithHandle([baud](FtHandle h) { return Driver().SetBaudRate(h, baud); });
}

int D2XX::SetFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) {
  return WithHandle([=](FtHandle h) { return Driver().SetFlowControl(h, mode, xon, xoff); });
}

int D2XX::PollStatus() {
  return WithHandle([](FtHandle h) {
    uint32_t rx = 0, tx = 0, events = 0;
    return Driver().GetStatus(h, &rx, &tx, &events);
  });
}

}  // namespace qelgui::q7t
