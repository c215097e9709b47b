/*
 * Implements the driver table for real converters. Enumeration and both opens run under the
 * registry lock through WithCandidates, which walks libusb's device list for the vendor's devices
 * and matches each to the open records by bus and address. Each open converter is an FtDevice
 * record held by shared pointer, so a call that has looked it up keeps it alive while Close
 * removes it from the map. Calls that act on the chip go through Control, which takes the device's
 * operation lock and refuses closed or lost converters; Read and the status calls serve the
 * receive queue under the queue lock alone. The operation lock is taken before the queue lock, and
 * the registry lock under neither.
 */
#include "platform/ftdi_libftdi.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "platform/debug_sink.h"
#include "platform/ftdi_libftdi_reader.h"

namespace qelgui::platform {

namespace {

constexpr uint32_t kFlagOpened = 1;  // device list flag: open in this process
// Used at open and whenever SetTimeouts is given a write time-out of 0.
constexpr int kDefaultWriteTimeoutMs = 5000;
// Flow modes accepted by SetFlowControl beside kFtFlowNone and kFtFlowXonXoff.
constexpr uint32_t kFlowRtsCts = 0x0100;
constexpr uint32_t kFlowDtrDsr = 0x0200;
// libftdi1's return value of ftdi_usb_get_strings when the serial number
// string cannot be read (the converter has none).
constexpr int kNoSerialString = -9;

// Device types of the vendor's list, from the chip release number.
uint32_t DeviceType(uint16_t bcdDevice) {
  switch (bcdDevice) {
    case 0x0200: return 1;  // AM
    case 0x0400: return 0;  // BM
    case 0x0500: return 4;  // 2232C
    case 0x0600: return 5;  // 232R
    case 0x0700: return 6;  // 2232H
    case 0x0800: return 7;  // 4232H
    case 0x0900: return 8;  // 232H
    case 0x1000: return 9;  // X series
    default: return 3;      // unknown
  }
}

}  // namespace

// One converter of the vendor as the bus shows it, valid while the list lives.
struct LibftdiDriver::Candidate {
  libusb_device* dev = nullptr;
  FtDevice* openDevice = nullptr;  // this process has it open
  FtDeviceNode node;
  // The bus and address pair is what ties an open record to an entry of a later enumeration.
  uint8_t bus = 0, address = 0;
};

LibftdiDriver::LibftdiDriver(const LibftdiCalls& calls) : calls_(calls) {}

// Converters are closed first, since Close takes registry_ itself; only then is the enumeration
// context freed.
LibftdiDriver::~LibftdiDriver() {
  CloseAll();
  std::lock_guard<std::mutex> lock(registry_);
  if (listContext_ != nullptr) calls_.ftdi_free(listContext_);
  listContext_ = nullptr;
}

// Handles are copied under the lock and closed outside it, because Close locks registry_ and
// std::mutex is not recursive.
void LibftdiDriver::CloseAll() {
  std::vector<FtHandle> open;
  {
    std::lock_guard<std::mutex> lock(registry_);
    for (auto& [handle, d] : devices_) open.push_back(handle);
  }
  for (FtHandle h : open) Close(h);
}

size_t LibftdiDriver::Records() {
  std::lock_guard<std::mutex> lock(registry_);
  return devices_.size();
}

// Runs f over this vendor's converters, with the registry lock held and the
// libusb list alive.
template <typename F>
FtStatus LibftdiDriver::WithCandidates(F f) {
  // Made on the first enumeration and kept; a failed ftdi_new leaves it null, so the next call
  // tries again.
  if (listContext_ == nullptr) listContext_ = calls_.ftdi_new();
  if (listContext_ == nullptr) return kFtOtherError;
  libusb_device** list = nullptr;
  const ssize_t n = calls_.libusb_get_device_list(listContext_->usb_ctx, &list);
  if (n < 0) return kFtIoError;
  std::vector<Candidate> candidates;
  std::vector<FtDevice*> seen;
  for (ssize_t i = 0; i < n && list != nullptr && list[i] != nullptr; ++i) {
    libusb_device_descriptor desc{};
    if (calls_.libusb_get_device_descriptor(list[i], &desc) != 0 || desc.idVendor != kFtdiVendorId) continue;
    Candidate c;
    c.dev = list[i];
    c.bus = calls_.libusb_get_bus_number(list[i]);
    c.address = calls_.libusb_get_device_address(list[i]);
    for (auto& [handle, d] : devices_) {
      if (d->bus == c.bus && d->address == c.address) c.openDevice = d.get();
    }
    // An open converter keeps the node recorded when it was opened instead of having its strings
    // read again; the flag marks it open in this process.
    if (c.openDevice != nullptr) {
      seen.push_back(c.openDevice);
      c.node = c.openDevice->node;
      c.node.flags |= kFlagOpened;
    } else {
      char description[sizeof c.node.description] = {};
      char serial[sizeof c.node.serialNumber] = {};
      int r = calls_.ftdi_usb_get_strings(listContext_, list[i], nullptr, 0, description, sizeof description, serial,
                                          sizeof serial);
      // The strings are read again without asking for the serial number, so such a converter is
      // still listed.
      if (r == kNoSerialString) {
        // No serial number: listed with an empty one, and opened by index.
        std::memset(serial, 0, sizeof serial);
        r = calls_.ftdi_usb_get_strings(listContext_, list[i], nullptr, 0, description, sizeof description, nullptr,
                                        0);
      }
      if (r < 0) {
        DebugOutput("FTDI converter left out of the list: its strings cannot be read (no access to the device?)");
        continue;
      }
      // One byte less than the buffer is copied, and the node's arrays start zeroed, so both
      // strings stay terminated even when libftdi1 filled its buffer.
      std::memcpy(c.node.description, description, sizeof description - 1);
      std::memcpy(c.node.serialNumber, serial, sizeof serial - 1);
    }
    // For example vendor 0x0403 and product 0x1234 give id 0x04031234; bus 3, address 7 give
    // locationId 0x0307.
    c.node.id = static_cast<uint32_t>(desc.idVendor) << 16 | desc.idProduct;
    c.node.type = DeviceType(desc.bcdDevice);
    c.node.locationId = static_cast<uint32_t>(c.bus) << 8 | c.address;
    candidates.push_back(c);
  }
  // An open converter the bus no longer shows has gone, whether or not its
  // transfers have failed yet.
  for (auto& [handle, d] : devices_) {
    // seen holds only the open records that this enumeration found on the bus.
    if (std::find(seen.begin(), seen.end(), d.get()) != seen.end()) continue;
    std::lock_guard<std::mutex> queue(d->queueLock);
    d->MarkLost();
  }
  // f runs before the list is freed, because each candidate's dev pointer belongs to that list.
  const FtStatus status = f(candidates);
  calls_.libusb_free_device_list(list, 1);
  return status;
}

FtStatus LibftdiDriver::CreateDeviceInfoList(uint32_t* count) {
  if (count == nullptr) return kFtInvalidParameter;
  std::lock_guard<std::mutex> lock(registry_);
  *count = 0;
  // count is already 0, so a failed enumeration reports none and leaves list_ as it was.
  return WithCandidates([&](const std::vector<Candidate>& candidates) {
    list_.clear();
    for (const auto& c : candidates) list_.push_back(c.node);
    *count = static_cast<uint32_t>(list_.size());
    return kFtOk;
  });
}

FtStatus LibftdiDriver::GetDeviceInfoList(FtDeviceNode* nodes, uint32_t* count) {
  // A null nodes pointer is accepted only when nothing is asked for.
  if (count == nullptr || (nodes == nullptr && *count > 0)) return kFtInvalidParameter;
  std::lock_guard<std::mutex> lock(registry_);
  // Served from the last CreateDeviceInfoList: asking for 10 nodes with 3 listed copies 3 and sets
  // *count to 3.
  const uint32_t filled = std::min<uint32_t>(*count, static_cast<uint32_t>(list_.size()));
  std::copy(list_.begin(), list_.begin() + filled, nodes);
  *count = filled;
  return kFtOk;
}

// An empty serial number opens the first converter that has none.
FtStatus LibftdiDriver::OpenEx(const std::string& serialNumber, uint32_t how, FtHandle* handle) {
  // Only opening by serial number is supported; any other how is refused.
  if (handle == nullptr || how != kFtOpenBySerialNumber) return kFtInvalidParameter;
  std::lock_guard<std::mutex> lock(registry_);
  return WithCandidates([&](const std::vector<Candidate>& candidates) {
    for (const auto& c : candidates) {
      // The first candidate with an equal serial wins, so an empty string picks the first one
      // listed without a serial.
      if (serialNumber == c.node.serialNumber) return OpenCandidate(c, handle);
    }
    return kFtDeviceNotFound;
  });
}

FtStatus LibftdiDriver::Open(int index, FtHandle* handle) {
  if (handle == nullptr || index < 0) return kFtInvalidParameter;
  std::lock_guard<std::mutex> lock(registry_);
  return WithCandidates([&](const std::vector<Candidate>& candidates) {
    // The index counts this fresh enumeration, not list_, so it names a different converter if the
    // bus changed since the list was made.
    if (static_cast<size_t>(index) >= candidates.size()) return kFtDeviceNotFound;
    return OpenCandidate(candidates[static_cast<size_t>(index)], handle);
  });
}

// Registry lock held.
FtStatus LibftdiDriver::OpenCandidate(const Candidate& c, FtHandle* handle) {
  if (c.openDevice != nullptr) return kFtDeviceNotOpened;  // one open at a time
  // Each open converter gets its own context, apart from listContext_.
  ftdi_context* ctx = calls_.ftdi_new();
  if (ctx == nullptr) return kFtOtherError;
  // The kernel's serial driver goes while we have the converter and comes back on close.
  ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
  if (calls_.ftdi_usb_open_dev(ctx, c.dev) < 0) {
    calls_.ftdi_free(ctx);
    return kFtDeviceNotOpened;
  }
  ctx->usb_write_timeout = kDefaultWriteTimeoutMs;

  auto device = std::make_shared<FtDevice>(calls_);
  // Handles are counters cast to pointers, never dereferenced here and used only as map keys: the
  // first open gets 0x1000, the next 0x1010.
  device->handle = reinterpret_cast<FtHandle>(nextHandle_);
  nextHandle_ += 0x10;
  device->node = c.node;
  device->node.flags = 0;
  device->node.handle = device->handle;
  device->bus = c.bus;
  device->address = c.address;
  device->ctx = ctx;
  device->usb = ctx->usb_dev;
  device->usbContext = ctx->usb_ctx;
  device->inEndpoint = static_cast<unsigned char>(ctx->out_ep);  // libftdi1's name for the chip's bulk-in
  // A packet size outside that range is ignored and the record keeps its own default.
  if (ctx->max_packet_size > kStatusBytes && ctx->max_packet_size <= kTransferBufferSize) {
    device->packetSize = static_cast<int>(ctx->max_packet_size);
  }
  // The reader is stopped before the USB handle it completes transfers on is closed.
  const auto fail = [&] {
    device->StopReader();
    calls_.ftdi_usb_close(ctx);
    calls_.ftdi_free(ctx);
    return kFtDeviceNotOpened;
  };
  try {
    FtDevice* d = device.get();
    // Starting a thread can throw std::system_error; it is caught so the context is still
    // released.
    device->reader = std::thread([d] { d->ReaderLoop(); });
  } catch (const std::system_error&) {
    return fail();
  }
  if (!device->StartReading()) return fail();
  // The record is marked open and registered only once reading has started, so no lookup ever
  // finds a half-opened converter.
  device->open = true;
  *handle = device->handle;
  devices_[device->handle] = std::move(device);
  return kFtOk;
}

// Returns a copy of the shared pointer, which keeps the record alive after Close erases it.
std::shared_ptr<FtDevice> LibftdiDriver::Lookup(FtHandle handle) {
  std::lock_guard<std::mutex> lock(registry_);
  auto it = devices_.find(handle);
  return it == devices_.end() ? nullptr : it->second;
}

FtStatus LibftdiDriver::Close(FtHandle handle) {
  std::shared_ptr<FtDevice> d;
  {
    std::lock_guard<std::mutex> lock(registry_);
    auto it = devices_.find(handle);
    if (it == devices_.end()) return kFtInvalidHandle;
    // The record leaves the map before the operation lock is taken: new lookups fail at once,
    // while the lock waits for an operation already in progress.
    d = std::move(it->second);
    devices_.erase(it);  // the record goes with the last call still using it
  }
  std::lock_guard<std::mutex> op(d->opLock);
  // Only the first of two racing closes goes on; the other reports an invalid handle.
  if (!d->open.exchange(false)) return kFtInvalidHandle;
  d->StopReader();
  calls_.ftdi_usb_close(d->ctx);  // gives the converter back to the kernel's driver
  calls_.ftdi_free(d->ctx);
  d->ctx = nullptr;
  std::lock_guard<std::mutex> lock(d->queueLock);
  d->rx.clear();
  // The event is not owned here; dropping it means it is never set after close.
  d->event = nullptr;
  d->eventMask = 0;
  return kFtOk;
}

// A call that works on the converter itself: under the operation lock, on an
// open converter that has not gone away; a libftdi failure is an I/O error.
template <typename Op>
FtStatus LibftdiDriver::Control(FtHandle handle, Op op) {
  const std::shared_ptr<FtDevice> d = Lookup(handle);
  if (d == nullptr) return kFtInvalidHandle;
  std::lock_guard<std::mutex> lock(d->opLock);
  // Checked under the operation lock, which Close holds while clearing it.
  if (!d->open) return kFtInvalidHandle;
  {
    std::lock_guard<std::mutex> queue(d->queueLock);
    // lost is read under the queue lock, the lock WithCandidates holds when marking it.
    if (d->lost) return kFtIoError;
  }
  return op(*d);
}

namespace {
// Any negative libftdi1 result is an I/O error, anything else success.
FtStatus Mapped(int result) { return result < 0 ? kFtIoError : kFtOk; }
}  // namespace

FtStatus LibftdiDriver::Read(FtHandle handle, uint8_t* buffer, uint32_t count, uint32_t* read) {
  if (read == nullptr || (buffer == nullptr && count > 0)) return kFtInvalidParameter;
  const std::shared_ptr<FtDevice> d = Lookup(handle);
  if (d == nullptr || !d->open) return kFtInvalidHandle;
  *read = 0;
  // Only the queue lock is taken, so a read does not wait behind a write in progress.
  std::unique_lock<std::mutex> lock(d->queueLock);
  const auto timeout = std::chrono::milliseconds(d->readTimeoutMs.load());
  // With count 0 the predicate holds at once; with a read time-out of 0 it is checked once. A
  // time-out with 4 of 10 bytes queued returns those 4 and kFtOk.
  d->arrived.wait_for(lock, timeout, [&d, count] { return d->lost || d->stop || d->rx.size() >= count; });
  if (d->lost) return kFtIoError;
  // Checked again after the wait, because Close may run meanwhile.
  if (!d->open) return kFtInvalidHandle;
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, d->rx.size()));
  std::copy(d->rx.begin(), d->rx.begin() + n, buffer);
  d->rx.erase(d->rx.begin(), d->rx.begin() + n);
  d->ResumeParked();
  *read = n;
  return kFtOk;
}

FtStatus LibftdiDriver::Write(FtHandle handle, const uint8_t* bytes, uint32_t count, uint32_t* written) {
  if (written == nullptr || (bytes == nullptr && count > 0)) return kFtInvalidParameter;
  *written = 0;
  return Control(handle, [&](FtDevice& d) {
    while (*written < count) {
      // At most 1 MiB per call: 2.5 MiB goes as 1 MiB, 1 MiB and 0.5 MiB, and *written counts only
      // chunks that went.
      const int chunk = static_cast<int>(std::min<uint32_t>(count - *written, 1u << 20));
      // libftdi1 returns the whole count, or a failure that tells none.
      if (calls_.ftdi_write_data(d.ctx, bytes + *written, chunk) != chunk) return kFtIoError;
      *written += static_cast<uint32_t>(chunk);
    }
    return kFtOk;
  });
}

FtStatus LibftdiDriver::GetQueueStatus(FtHandle handle, uint32_t* rxBytes) {
  if (rxBytes == nullptr) return kFtInvalidParameter;
  // Through GetStatus, so this also clears the pending events.
  return GetStatus(handle, rxBytes, nullptr, nullptr);
}

FtStatus LibftdiDriver::GetStatus(FtHandle handle, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events) {
  const std::shared_ptr<FtDevice> d = Lookup(handle);
  if (d == nullptr || !d->open) return kFtInvalidHandle;
  std::lock_guard<std::mutex> lock(d->queueLock);
  if (d->lost) return kFtIoError;
  if (rxBytes != nullptr) *rxBytes = static_cast<uint32_t>(d->rx.size());
  if (txBytes != nullptr) *txBytes = 0;  // libftdi's writes return once the converter has the bytes
  if (events != nullptr) *events = d->pendingEvents;
  // Cleared on every call, even when events is null.
  d->pendingEvents = 0;
  return kFtOk;
}

FtStatus LibftdiDriver::SetBaudRate(FtHandle handle, uint32_t baud) {
  // Checked before the handle is looked up, so a bad rate reports kFtInvalidParameter even on an
  // invalid handle.
  if (baud == 0 || baud > 12000000) return kFtInvalidParameter;
  return Control(handle, [&](FtDevice& d) {
    const int r = calls_.ftdi_set_baudrate(d.ctx, static_cast<int>(baud));
    // libftdi1's -1 here means a rate it cannot set; other negatives are I/O errors.
    return r == -1 ? kFtInvalidParameter : Mapped(r);
  });
}

FtStatus LibftdiDriver::SetDataCharacteristics(FtHandle handle, uint8_t bits, uint8_t stopBits, uint8_t parity) {
  ftdi_bits_type b;
  ftdi_stopbits_type s;
  if (bits == 8) {
    b = BITS_8;
  } else if (bits == 7) {
    b = BITS_7;
  } else {
    return kFtInvalidParameter;
  }
  // 0 means one stop bit and 2 means two; 1 is refused.
  if (stopBits == 0) {
    s = STOP_BIT_1;
  } else if (stopBits == 2) {
    s = STOP_BIT_2;
  } else {
    return kFtInvalidParameter;
  }
  if (parity > SPACE) return kFtInvalidParameter;  // none, odd, even, mark, space: the same values
  const auto p = static_cast<ftdi_parity_type>(parity);
  return Control(handle, [&](FtDevice& d) { return Mapped(calls_.ftdi_set_line_property(d.ctx, b, s, p)); });
}

FtStatus LibftdiDriver::SetFlowControl(FtHandle handle, uint16_t mode, uint8_t xon, uint8_t xoff) {
  int sio;
  switch (mode) {
    case kFtFlowNone: sio = SIO_DISABLE_FLOW_CTRL; break;
    case kFtFlowXonXoff: sio = SIO_XON_XOFF_HS; break;
    case kFlowRtsCts: sio = SIO_RTS_CTS_HS; break;
    case kFlowDtrDsr: sio = SIO_DTR_DSR_HS; break;
    default: return kFtInvalidParameter;
  }
  return Control(handle, [&](FtDevice& d) {
    // xon and xoff are used only in this mode and ignored otherwise.
    if (sio == SIO_XON_XOFF_HS) return Mapped(calls_.ftdi_setflowctrl_xonxoff(d.ctx, xon, xoff));
    return Mapped(calls_.ftdi_setflowctrl(d.ctx, sio));
  });
}

FtStatus LibftdiDriver::SetChars(FtHandle handle, uint8_t eventChar, uint8_t eventEnable, uint8_t errorChar,
                                 uint8_t errorEnable) {
  return Control(handle, [&](FtDevice& d) {
    // The error character is not set when the event character fails.
    if (calls_.ftdi_set_event_char(d.ctx, eventChar, eventEnable) < 0) return kFtIoError;
    return Mapped(calls_.ftdi_set_error_char(d.ctx, errorChar, errorEnable));
  });
}

FtStatus LibftdiDriver::SetTimeouts(FtHandle handle, uint32_t readMs, uint32_t writeMs) {
  return Control(handle, [&](FtDevice& d) {
    // Takes effect at the next Read's wait.
    d.readTimeoutMs = readMs;
    // A write time-out of 0 gives 5000 ms; 900000 is cut to 600000.
    d.ctx->usb_write_timeout = writeMs == 0 ? kDefaultWriteTimeoutMs : static_cast<int>(std::min(writeMs, 600000u));
    return kFtOk;
  });
}

FtStatus LibftdiDriver::SetLatencyTimer(FtHandle handle, uint8_t ms) {
  // A latency of 0 is refused before the handle is looked up.
  if (ms == 0) return kFtInvalidParameter;
  return Control(handle, [&](FtDevice& d) { return Mapped(calls_.ftdi_set_latency_timer(d.ctx, ms)); });
}

FtStatus LibftdiDriver::SetUSBParameters(FtHandle handle, uint32_t inSize, uint32_t outSize) {
  // The vendor's sizes: 64 to 64 KiB in steps of 64; an out size of 0 leaves it.
  const auto valid = [](uint32_t size) { return size >= 64 && size <= 65536 && size % 64 == 0; };
  if (!valid(inSize) || (outSize != 0 && !valid(outSize))) return kFtInvalidParameter;
  return Control(handle, [&](FtDevice& d) {
    // The out size goes first, so a failure on the in size leaves the out size already changed.
    if (outSize != 0 && calls_.ftdi_write_data_set_chunksize(d.ctx, outSize) < 0) return kFtIoError;
    if (calls_.ftdi_read_data_set_chunksize(d.ctx, inSize) < 0) return kFtIoError;
    // The bulk-in transfers take the new size as each goes out again.
    std::lock_guard<std::mutex> queue(d.queueLock);
    d.transferSize = static_cast<int>(inSize);
    return kFtOk;
  });
}

FtStatus LibftdiDriver::Purge(FtHandle handle, uint32_t mask) {
  // Any bit other than receive and transmit is refused; a mask of 0 succeeds and does nothing.
  if ((mask & ~(kFtPurgeRx | kFtPurgeTx)) != 0) return kFtInvalidParameter;
  return Control(handle, [&](FtDevice& d) {
    if ((mask & kFtPurgeTx) != 0 && calls_.ftdi_tcoflush(d.ctx) < 0) return kFtIoError;
    if ((mask & kFtPurgeRx) != 0 && !d.PurgeReceive()) return kFtIoError;
    return kFtOk;
  });
}

FtStatus LibftdiDriver::SetEventNotification(FtHandle handle, uint32_t mask, AutoResetEvent* event) {
  return Control(handle, [&](FtDevice& d) {
    // Mask and event are replaced together under the queue lock, so they are always read as a
    // pair.
    std::lock_guard<std::mutex> queue(d.queueLock);
    d.eventMask = mask;
    d.event = event;
    return kFtOk;
  });
}

FtStatus LibftdiDriver::SetBitMode(FtHandle handle, uint8_t pinByte, uint8_t mode) {
  // Only CBUS bit-bang or reset; every other mode is refused before the handle is looked up.
  if (mode != kFtBitModeCbus && mode != BITMODE_RESET) return kFtInvalidParameter;
  return Control(handle, [&](FtDevice& d) {
    // In CBUS mode 0x05 becomes 0xF5, all four pins driven with levels 0101; 0x35 passes
    // unchanged, as does any byte in reset mode.
    const uint8_t mask = mode == kFtBitModeCbus && (pinByte & 0xF0) == 0 ? static_cast<uint8_t>(0xF0 | pinByte) : pinByte;
    const int r = calls_.ftdi_set_bitmode(d.ctx, mask, mode);
    // CBUS bit-bang leaves the serial side alone; libftdi would otherwise
    // scale every later baud rate for bit-bang timing.
    d.ctx->bitbang_enabled = 0;
    return r < 0 ? kFtIoError : kFtOk;
  });
}

FtStatus LibftdiDriver::GetBitMode(FtHandle handle, uint8_t* pinByte) {
  if (pinByte == nullptr) return kFtInvalidParameter;
  return Control(handle, [&](FtDevice& d) {
    unsigned char pins = 0;
    if (calls_.ftdi_read_pins(d.ctx, &pins) < 0) return kFtIoError;
    // Only CBUS0-3: the high nibble would be taken as pin directions when
    // the byte is written back.
    *pinByte = static_cast<uint8_t>(pins & 0x0F);
    return kFtOk;
  });
}

}  // namespace qelgui::platform
