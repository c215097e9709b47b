#include "platform/ftdi_libftdi.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <string>
#include <system_error>
#include <thread>

#include "platform/debug_sink.h"
#include "platform/event.h"

namespace qelgui::platform {

namespace {

constexpr uint32_t kFlagOpened = 1;         // device list flag: open in this process
constexpr size_t kRxQueueLimit = 1 << 20;   // bytes queued for the reader; then the pipe waits
constexpr int kTransfersInFlight = 4;       // bulk-in transfers kept going
constexpr int kTransferBufferSize = 65536;  // the largest transfer size the vendor's driver takes
constexpr int kDefaultTransferSize = 4096;
constexpr int kStatusBytes = 2;             // modem and line status at the start of every packet
constexpr int kDefaultPacketSize = 64;
constexpr long kEventWaitUs = 100000;       // the reader's wait for completions: how soon it sees a stop
// When the bulk-in pipe has failed for good although the converter is still
// there: this many transfers in a row came back failed (an error, a stall,
// an overflow, or a submit or halt clearing refused), with none completing
// between them; that is, every transfer in flight failing three times over.
// A transient bus error fails one transfer, or the few in flight at that
// moment, and the next one completes (an idle chip sends a packet every
// latency period); a converter that fails everything reaches the limit
// within three round trips of its transfers. A converter that is gone ends
// the session at once, whatever the count.
constexpr int kFailureLimit = 3 * kTransfersInFlight;
constexpr auto kStopGiveUp = std::chrono::seconds(5);  // transfers that never come back after a stop
constexpr int kDefaultWriteTimeoutMs = 5000;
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

void LIBUSB_CALL OnBulkIn(libusb_transfer* transfer);

}  // namespace

// One open of a converter.
struct FtDevice {
  explicit FtDevice(const LibftdiCalls& c) : calls(c) {}
  const LibftdiCalls& calls;
  FtHandle handle = nullptr;
  FtDeviceNode node;  // as listed at the open; its handle is this device's
  uint8_t bus = 0, address = 0;

  std::atomic<bool> open{false};
  // Guards ctx (its control transfers and writes). Taken before queueLock.
  std::mutex opLock;
  ftdi_context* ctx = nullptr;
  std::atomic<uint32_t> readTimeoutMs{0};

  // Set at the open, then read only (the reader's completions use them
  // without opLock).
  libusb_device_handle* usb = nullptr;
  libusb_context* usbContext = nullptr;
  unsigned char inEndpoint = 0;
  int packetSize = kDefaultPacketSize;
  std::vector<libusb_transfer*> transfers;  // made at the open, freed after the reader ended
  std::vector<std::vector<unsigned char>> buffers;  // one per transfer

  std::thread reader;  // started and joined under opLock (or before the device is given out)
  bool abandoned = false;  // written by the reader as it ends, read after the join

  std::mutex queueLock;  // guards everything below
  std::condition_variable arrived;  // bytes came, a transfer came back in a purge, the converter went, or stop
  std::deque<uint8_t> rx;
  bool lost = false;  // the converter went away while open (or its pipe failed for good)
  bool stop = false;  // the reader is to end
  int inFlight = 0;   // transfers submitted and not yet completed
  // Per transfer: submitted and its completion not yet taken. Only these are
  // ever cancelled.
  std::vector<bool> submitted;
  std::vector<libusb_transfer*> parked;  // completed while the queue was full
  bool purging = false;  // a receive purge drains the transfers: their bytes are old
  std::vector<libusb_transfer*> purged;  // came back during the purge, to go out again after it
  // Failed, or came back while the endpoint is halted: the reader sends them
  // out again (after clearing the halt).
  std::vector<libusb_transfer*> held;
  bool halted = false;         // a transfer stalled: the endpoint's halt is to be cleared
  bool haltCancelled = false;  // the transfers in flight were cancelled for that
  int failures = 0;            // transfers failed in a row, none completing between
  int transferSize = kDefaultTransferSize;
  uint32_t pendingEvents = 0;
  uint32_t eventMask = 0;
  AutoResetEvent* event = nullptr;

  bool StartReading();
  void ReaderLoop();
  bool Recover();
  void HaltCleared(int result);
  void StopReader();
  void Completed(libusb_transfer* t);
  void TakeBytes(const libusb_transfer* t, bool failed);
  size_t IndexOf(const libusb_transfer* t) const;
  int Submit(libusb_transfer* t);
  void Again(libusb_transfer* t);
  void Failed();
  void CancelInFlight();
  void ResumeParked();
  void MarkLost();
  bool PurgeReceive();
};

namespace {

void LIBUSB_CALL OnBulkIn(libusb_transfer* transfer) { static_cast<FtDevice*>(transfer->user_data)->Completed(transfer); }

}  // namespace

// Opens the pipe: every transfer submitted. False when none could go, or the
// converter is gone.
bool FtDevice::StartReading() {
  for (int i = 0; i < kTransfersInFlight; ++i) {
    libusb_transfer* t = calls.libusb_alloc_transfer(0);
    if (t == nullptr) break;
    transfers.push_back(t);
    buffers.emplace_back(kTransferBufferSize);
  }
  std::lock_guard<std::mutex> lock(queueLock);
  submitted.assign(transfers.size(), false);
  for (libusb_transfer* t : transfers) Again(t);
  return inFlight > 0 && !lost;
}

size_t FtDevice::IndexOf(const libusb_transfer* t) const {
  size_t index = 0;
  while (index < transfers.size() && transfers[index] != t) ++index;
  return index;
}

// Queue lock held. Sends the transfer out with the current size: libusb's
// result.
int FtDevice::Submit(libusb_transfer* t) {
  const size_t index = IndexOf(t);
  // Whole packets only: a transfer that is not a multiple of the packet size
  // could be overrun by the chip.
  const int packets = std::max(1, (transferSize + packetSize - 1) / packetSize);
  const int length = std::min(packets * packetSize, kTransferBufferSize / packetSize * packetSize);
  libusb_fill_bulk_transfer(t, usb, inEndpoint, buffers[index].data(), length, OnBulkIn, this, 0);
  const int r = calls.libusb_submit_transfer(t);
  if (r < 0) return r;
  submitted[index] = true;
  ++inFlight;
  return 0;
}

// Queue lock held. A transfer that is back goes out again, or waits where the
// pipe's state says.
void FtDevice::Again(libusb_transfer* t) {
  if (stop || lost) return;
  if (purging) {
    purged.push_back(t);
  } else if (halted) {
    held.push_back(t);
  } else if (rx.size() >= kRxQueueLimit) {
    parked.push_back(t);  // the chip keeps the bytes until the reader catches up
  } else if (const int r = Submit(t); r == LIBUSB_ERROR_NO_DEVICE) {
    MarkLost();
  } else if (r < 0) {
    held.push_back(t);  // the reader tries again after its next wait
    Failed();
  }
}

// Queue lock held. One more failure with no transfer completed since the
// last: at the limit the pipe is given up, as if the converter had gone.
void FtDevice::Failed() {
  if (++failures < kFailureLimit) return;
  DebugOutput("Converter transfers keep failing");
  MarkLost();
}

// Queue lock held. Cancels the transfers in flight, and only those: libusb
// before 1.0.26 dereferences a transfer that was never submitted. Each still
// completes through Completed.
void FtDevice::CancelInFlight() {
  for (size_t i = 0; i < transfers.size() && i < submitted.size(); ++i) {
    if (submitted[i]) calls.libusb_cancel_transfer(transfers[i]);
  }
}

// Queue lock held.
void FtDevice::MarkLost() {
  if (lost) return;
  lost = true;
  if (event != nullptr && (eventMask & kFtEventModemStatus) != 0) event->Set();
  arrived.notify_all();
  DebugOutput("Converter lost while open");
}

// On the thread that handles the context's events (the reader's, as a rule).
void FtDevice::Completed(libusb_transfer* t) {
  std::lock_guard<std::mutex> lock(queueLock);
  const size_t index = IndexOf(t);
  if (index < submitted.size()) submitted[index] = false;
  --inFlight;
  const libusb_transfer_status status = t->status;
  if (status == LIBUSB_TRANSFER_NO_DEVICE) {
    if (!stop) MarkLost();
    return;
  }
  const bool failed = status != LIBUSB_TRANSFER_COMPLETED && status != LIBUSB_TRANSFER_TIMED_OUT &&
                      status != LIBUSB_TRANSFER_CANCELLED;
  if (status == LIBUSB_TRANSFER_COMPLETED || status == LIBUSB_TRANSFER_TIMED_OUT) failures = 0;
  // A stalled endpoint takes nothing until its halt is cleared: the reader
  // does that, outside the event handling (it waits for the converter).
  if (status == LIBUSB_TRANSFER_STALL) halted = true;
  if (purging) {
    // Bytes that came before the purge: dropped, and the transfer waits for
    // the purge to end.
    arrived.notify_all();
  } else {
    TakeBytes(t, failed);
  }
  if (failed && !stop) Failed();
  Again(t);
}

// Queue lock held. Every packet starts with the two status bytes; a time-out
// or a cancel still hands over the packets that came. A transfer that failed
// keeps its whole packets only: what follows them is part of the packet that
// failed (cut short by the error, or what fitted of a babble, whatever
// actual_length says of it), which the chip was never told it delivered and
// sends again.
void FtDevice::TakeBytes(const libusb_transfer* t, bool failed) {
  int length = std::clamp(t->actual_length, 0, t->length);
  if (failed) length -= length % packetSize;
  size_t added = 0;
  for (int offset = 0; offset < length; offset += packetSize) {
    const int n = std::min(packetSize, length - offset);
    if (n <= kStatusBytes) continue;
    rx.insert(rx.end(), t->buffer + offset + kStatusBytes, t->buffer + offset + n);
    added += static_cast<size_t>(n - kStatusBytes);
  }
  if (added > 0) {
    pendingEvents |= kFtEventRxChar;
    if (event != nullptr && (eventMask & kFtEventRxChar) != 0) event->Set();
    arrived.notify_all();
  }
}

// Queue lock held: the parked transfers go out again once there is room.
void FtDevice::ResumeParked() {
  while (!parked.empty() && rx.size() < kRxQueueLimit && !stop && !lost && !purging) {
    libusb_transfer* t = parked.back();
    parked.pop_back();
    Again(t);
  }
}

// Queue lock held; the reader between its waits for completions, after a
// failure. Failed transfers go out again; after a stall every transfer is
// first taken back (one still queued on the endpoint would meet the
// clearing). True when the halt is to be cleared now.
bool FtDevice::Recover() {
  if (lost || purging) return false;
  if (halted) {
    if (inFlight == 0) return true;
    if (!haltCancelled) CancelInFlight();
    haltCancelled = true;
    return false;
  }
  std::vector<libusb_transfer*> again;
  again.swap(held);
  for (libusb_transfer* t : again) Again(t);
  return false;
}

// Queue lock held: the result of libusb_clear_halt. A refusal is tried again
// after the reader's next wait.
void FtDevice::HaltCleared(int result) {
  if (stop || lost) return;
  if (result == LIBUSB_ERROR_NO_DEVICE) {
    MarkLost();
    return;
  }
  if (result < 0) {
    Failed();
    return;
  }
  halted = false;
  haltCancelled = false;
  std::vector<libusb_transfer*> again;
  again.swap(held);
  for (libusb_transfer* t : again) Again(t);
}

void FtDevice::ReaderLoop() {
  std::chrono::steady_clock::time_point stopSeen{};
  for (;;) {
    bool clearHalt = false;
    {
      std::lock_guard<std::mutex> lock(queueLock);
      if (inFlight == 0 && (stop || lost)) return;
      if (stop) {
        const auto now = std::chrono::steady_clock::now();
        if (stopSeen == std::chrono::steady_clock::time_point{}) stopSeen = now;
        if (now - stopSeen > kStopGiveUp) {
          abandoned = true;
          DebugOutput("Converter transfers did not end after a close");
          return;
        }
      } else {
        clearHalt = Recover();
      }
    }
    if (clearHalt) {
      // A control request that waits for the converter: without the queue
      // lock, and on this thread, which handles the completions, between two
      // of its waits (no transfer is in flight now).
      const int r = calls.libusb_clear_halt(usb, inEndpoint);
      std::lock_guard<std::mutex> lock(queueLock);
      HaltCleared(r);
    }
    timeval tv{0, kEventWaitUs};
    const int r = calls.libusb_handle_events_timeout_completed(usbContext, &tv, nullptr);
    if (r < 0 && r != LIBUSB_ERROR_INTERRUPTED && r != LIBUSB_ERROR_TIMEOUT) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

void FtDevice::StopReader() {
  {
    std::lock_guard<std::mutex> lock(queueLock);
    stop = true;
    arrived.notify_all();
    CancelInFlight();
  }
  if (reader.joinable()) reader.join();
  if (abandoned) return;  // still libusb's: left, not freed under it
  for (libusb_transfer* t : transfers) calls.libusb_free_transfer(t);
  transfers.clear();
  buffers.clear();
}

// One converter of the vendor as the bus shows it, valid while the list lives.
struct LibftdiDriver::Candidate {
  libusb_device* dev = nullptr;
  FtDevice* openDevice = nullptr;  // this process has it open
  FtDeviceNode node;
  uint8_t bus = 0, address = 0;
};

LibftdiDriver::LibftdiDriver(const LibftdiCalls& calls) : calls_(calls) {}

LibftdiDriver::~LibftdiDriver() {
  CloseAll();
  std::lock_guard<std::mutex> lock(registry_);
  if (listContext_ != nullptr) calls_.ftdi_free(listContext_);
  listContext_ = nullptr;
}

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
    if (c.openDevice != nullptr) {
      seen.push_back(c.openDevice);
      c.node = c.openDevice->node;
      c.node.flags |= kFlagOpened;
    } else {
      char description[sizeof c.node.description] = {};
      char serial[sizeof c.node.serialNumber] = {};
      int r = calls_.ftdi_usb_get_strings(listContext_, list[i], nullptr, 0, description, sizeof description, serial,
                                          sizeof serial);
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
      std::memcpy(c.node.description, description, sizeof description - 1);
      std::memcpy(c.node.serialNumber, serial, sizeof serial - 1);
    }
    c.node.id = static_cast<uint32_t>(desc.idVendor) << 16 | desc.idProduct;
    c.node.type = DeviceType(desc.bcdDevice);
    c.node.locationId = static_cast<uint32_t>(c.bus) << 8 | c.address;
    candidates.push_back(c);
  }
  // An open converter the bus no longer shows has gone, whether or not its
  // transfers have failed yet.
  for (auto& [handle, d] : devices_) {
    if (std::find(seen.begin(), seen.end(), d.get()) != seen.end()) continue;
    std::lock_guard<std::mutex> queue(d->queueLock);
    d->MarkLost();
  }
  const FtStatus status = f(candidates);
  calls_.libusb_free_device_list(list, 1);
  return status;
}

FtStatus LibftdiDriver::CreateDeviceInfoList(uint32_t* count) {
  if (count == nullptr) return kFtInvalidParameter;
  std::lock_guard<std::mutex> lock(registry_);
  *count = 0;
  return WithCandidates([&](const std::vector<Candidate>& candidates) {
    list_.clear();
    for (const auto& c : candidates) list_.push_back(c.node);
    *count = static_cast<uint32_t>(list_.size());
    return kFtOk;
  });
}

FtStatus LibftdiDriver::GetDeviceInfoList(FtDeviceNode* nodes, uint32_t* count) {
  if (count == nullptr || (nodes == nullptr && *count > 0)) return kFtInvalidParameter;
  std::lock_guard<std::mutex> lock(registry_);
  const uint32_t filled = std::min<uint32_t>(*count, static_cast<uint32_t>(list_.size()));
  std::copy(list_.begin(), list_.begin() + filled, nodes);
  *count = filled;
  return kFtOk;
}

// An empty serial number opens the first converter that has none.
FtStatus LibftdiDriver::OpenEx(const std::string& serialNumber, uint32_t how, FtHandle* handle) {
  if (handle == nullptr || how != kFtOpenBySerialNumber) return kFtInvalidParameter;
  std::lock_guard<std::mutex> lock(registry_);
  return WithCandidates([&](const std::vector<Candidate>& candidates) {
    for (const auto& c : candidates) {
      if (serialNumber == c.node.serialNumber) return OpenCandidate(c, handle);
    }
    return kFtDeviceNotFound;
  });
}

FtStatus LibftdiDriver::Open(int index, FtHandle* handle) {
  if (handle == nullptr || index < 0) return kFtInvalidParameter;
  std::lock_guard<std::mutex> lock(registry_);
  return WithCandidates([&](const std::vector<Candidate>& candidates) {
    if (static_cast<size_t>(index) >= candidates.size()) return kFtDeviceNotFound;
    return OpenCandidate(candidates[static_cast<size_t>(index)], handle);
  });
}

// Registry lock held.
FtStatus LibftdiDriver::OpenCandidate(const Candidate& c, FtHandle* handle) {
  if (c.openDevice != nullptr) return kFtDeviceNotOpened;  // one open at a time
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
  if (ctx->max_packet_size > kStatusBytes && ctx->max_packet_size <= kTransferBufferSize) {
    device->packetSize = static_cast<int>(ctx->max_packet_size);
  }
  const auto fail = [&] {
    device->StopReader();
    calls_.ftdi_usb_close(ctx);
    calls_.ftdi_free(ctx);
    return kFtDeviceNotOpened;
  };
  try {
    FtDevice* d = device.get();
    device->reader = std::thread([d] { d->ReaderLoop(); });
  } catch (const std::system_error&) {
    return fail();
  }
  if (!device->StartReading()) return fail();
  device->open = true;
  *handle = device->handle;
  devices_[device->handle] = std::move(device);
  return kFtOk;
}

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
    d = std::move(it->second);
    devices_.erase(it);  // the record goes with the last call still using it
  }
  std::lock_guard<std::mutex> op(d->opLock);
  if (!d->open.exchange(false)) return kFtInvalidHandle;
  d->StopReader();
  calls_.ftdi_usb_close(d->ctx);  // gives the converter back to the kernel's driver
  calls_.ftdi_free(d->ctx);
  d->ctx = nullptr;
  std::lock_guard<std::mutex> lock(d->queueLock);
  d->rx.clear();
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
  if (!d->open) return kFtInvalidHandle;
  {
    std::lock_guard<std::mutex> queue(d->queueLock);
    if (d->lost) return kFtIoError;
  }
  return op(*d);
}

namespace {
FtStatus Mapped(int result) { return result < 0 ? kFtIoError : kFtOk; }
}  // namespace

FtStatus LibftdiDriver::Read(FtHandle handle, uint8_t* buffer, uint32_t count, uint32_t* read) {
  if (read == nullptr || (buffer == nullptr && count > 0)) return kFtInvalidParameter;
  const std::shared_ptr<FtDevice> d = Lookup(handle);
  if (d == nullptr || !d->open) return kFtInvalidHandle;
  *read = 0;
  std::unique_lock<std::mutex> lock(d->queueLock);
  const auto timeout = std::chrono::milliseconds(d->readTimeoutMs.load());
  d->arrived.wait_for(lock, timeout, [&d, count] { return d->lost || d->stop || d->rx.size() >= count; });
  if (d->lost) return kFtIoError;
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
  d->pendingEvents = 0;
  return kFtOk;
}

FtStatus LibftdiDriver::SetBaudRate(FtHandle handle, uint32_t baud) {
  if (baud == 0 || baud > 12000000) return kFtInvalidParameter;
  return Control(handle, [&](FtDevice& d) {
    const int r = calls_.ftdi_set_baudrate(d.ctx, static_cast<int>(baud));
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
    if (sio == SIO_XON_XOFF_HS) return Mapped(calls_.ftdi_setflowctrl_xonxoff(d.ctx, xon, xoff));
    return Mapped(calls_.ftdi_setflowctrl(d.ctx, sio));
  });
}

FtStatus LibftdiDriver::SetChars(FtHandle handle, uint8_t eventChar, uint8_t eventEnable, uint8_t errorChar,
                                 uint8_t errorEnable) {
  return Control(handle, [&](FtDevice& d) {
    if (calls_.ftdi_set_event_char(d.ctx, eventChar, eventEnable) < 0) return kFtIoError;
    return Mapped(calls_.ftdi_set_error_char(d.ctx, errorChar, errorEnable));
  });
}

FtStatus LibftdiDriver::SetTimeouts(FtHandle handle, uint32_t readMs, uint32_t writeMs) {
  return Control(handle, [&](FtDevice& d) {
    d.readTimeoutMs = readMs;
    d.ctx->usb_write_timeout = writeMs == 0 ? kDefaultWriteTimeoutMs : static_cast<int>(std::min(writeMs, 600000u));
    return kFtOk;
  });
}

FtStatus LibftdiDriver::SetLatencyTimer(FtHandle handle, uint8_t ms) {
  if (ms == 0) return kFtInvalidParameter;
  return Control(handle, [&](FtDevice& d) { return Mapped(calls_.ftdi_set_latency_timer(d.ctx, ms)); });
}

FtStatus LibftdiDriver::SetUSBParameters(FtHandle handle, uint32_t inSize, uint32_t outSize) {
  // The vendor's sizes: 64 to 64 KiB in steps of 64; an out size of 0 leaves it.
  const auto valid = [](uint32_t size) { return size >= 64 && size <= 65536 && size % 64 == 0; };
  if (!valid(inSize) || (outSize != 0 && !valid(outSize))) return kFtInvalidParameter;
  return Control(handle, [&](FtDevice& d) {
    if (outSize != 0 && calls_.ftdi_write_data_set_chunksize(d.ctx, outSize) < 0) return kFtIoError;
    if (calls_.ftdi_read_data_set_chunksize(d.ctx, inSize) < 0) return kFtIoError;
    // The bulk-in transfers take the new size as each goes out again.
    std::lock_guard<std::mutex> queue(d.queueLock);
    d.transferSize = static_cast<int>(inSize);
    return kFtOk;
  });
}

// Operation lock held. The transfers in flight may hold packets that left
// the chip before the purge (a full one goes at once, and completes with the
// next): they are cancelled and every one is waited back, dropping its bytes;
// then the chip's buffer and the queue are emptied, and the transfers go out
// again. The reader thread takes the completions meanwhile.
bool FtDevice::PurgeReceive() {
  {
    std::lock_guard<std::mutex> lock(queueLock);
    purging = true;
    CancelInFlight();
  }
  bool drained;
  {
    std::unique_lock<std::mutex> lock(queueLock);
    drained = arrived.wait_for(lock, kStopGiveUp, [this] { return inFlight == 0 || lost; });
  }
  // (No lock of the queue across the control transfer: it waits on the
  // converter.)
  const bool flushed = calls.ftdi_tciflush(ctx) >= 0;
  std::lock_guard<std::mutex> lock(queueLock);
  rx.clear();
  purging = false;
  std::vector<libusb_transfer*> again;
  again.swap(purged);
  for (libusb_transfer* t : again) Again(t);
  ResumeParked();
  if (!drained) DebugOutput("Converter transfers did not come back for a purge");
  return drained && flushed && !lost;
}

FtStatus LibftdiDriver::Purge(FtHandle handle, uint32_t mask) {
  if ((mask & ~(kFtPurgeRx | kFtPurgeTx)) != 0) return kFtInvalidParameter;
  return Control(handle, [&](FtDevice& d) {
    if ((mask & kFtPurgeTx) != 0 && calls_.ftdi_tcoflush(d.ctx) < 0) return kFtIoError;
    if ((mask & kFtPurgeRx) != 0 && !d.PurgeReceive()) return kFtIoError;
    return kFtOk;
  });
}

FtStatus LibftdiDriver::SetEventNotification(FtHandle handle, uint32_t mask, AutoResetEvent* event) {
  return Control(handle, [&](FtDevice& d) {
    std::lock_guard<std::mutex> queue(d.queueLock);
    d.eventMask = mask;
    d.event = event;
    return kFtOk;
  });
}

FtStatus LibftdiDriver::SetBitMode(FtHandle handle, uint8_t pinByte, uint8_t mode) {
  if (mode != kFtBitModeCbus && mode != BITMODE_RESET) return kFtInvalidParameter;
  return Control(handle, [&](FtDevice& d) {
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
