#include "platform/ftdi_libftdi_reader.h"

#include <algorithm>
#include <chrono>

#include "platform/debug_sink.h"
#include "platform/event.h"

namespace qelgui::platform {

namespace {

constexpr size_t kRxQueueLimit = 1 << 20;   // bytes queued for the reader; then the pipe waits
constexpr int kTransfersInFlight = 4;       // bulk-in transfers kept going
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

}  // namespace qelgui::platform
