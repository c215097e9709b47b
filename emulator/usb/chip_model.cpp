/*
 * Models the converter chip's bulk-in side as queues that transfers pass through in order: Submit
 * puts a transfer in pending_, SendPacketLocked fills the oldest one packet at a time,
 * FinishLocked moves an ended one to finishing_ with a due time, and RunLocked moves it to done_
 * once that time is reached. HandleEvents hands done_ to the callbacks. RunLocked steps time from
 * one event to the next (a packet, a completion or a time-out). On the steady clock the pump
 * thread calls it; on the virtual clock Advance calls it and waits for the host after every event.
 * Writes skip these queues and go chunk by chunk to the line sink.
 */
#include "emulator/usb/chip_model.h"

#include <algorithm>

namespace qelgui::emu {
namespace {

// Every packet starts with two status bytes, so a 64-byte packet carries 62 data bytes.
constexpr int kStatusBytes = 2;
// The sleep stops this long before the target and the rest is spent yielding.
constexpr auto kSpin = std::chrono::microseconds(200);

// Sleeps to the time, then spins the last part: a sleep alone overshoots by
// the scheduler's slack, which a USB transfer does not.
void SleepUntil(std::chrono::steady_clock::time_point until) {
  std::this_thread::sleep_until(until - kSpin);
  while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

}  // namespace

// The pump thread starts in the body, after every member it uses is initialised, and only on the
// steady clock.
ChipModel::ChipModel(Clock clock, std::chrono::microseconds usbTime, int packetSize)
    : clock_(clock), usbTime_(usbTime), packetSize_(packetSize), payload_(packetSize - kStatusBytes) {
  if (clock_ == Clock::Steady) pump_ = std::thread([this] { PumpLoop(); });
}

// quit_ is set under the lock so the pump's wait sees it; the join happens after the lock is
// released, so the pump can take the lock and leave.
ChipModel::~ChipModel() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    quit_ = true;
    changed_.notify_all();
  }
  if (pump_.joinable()) pump_.join();
}

ChipModel::Duration ChipModel::SteadyNow() const {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start_);
}

ChipModel::Duration ChipModel::Now() {
  std::lock_guard<std::mutex> lock(lock_);
  return clock_ == Clock::Steady ? SteadyNow() : now_;
}

// On the steady clock the chip first runs up to now, so a packet that was due earlier leaves
// without these bytes.
void ChipModel::FromLine(const uint8_t* bytes, size_t count) {
  std::unique_lock<std::mutex> lock(lock_);
  if (clock_ == Clock::Steady) RunLocked(lock, SteadyNow());
  rx_.insert(rx_.end(), bytes, bytes + count);
  changed_.notify_all();
}

void ChipModel::SetLineSink(std::function<void(const uint8_t*, size_t)> sink) {
  std::lock_guard<std::mutex> lock(lock_);
  sink_ = std::move(sink);
}

void ChipModel::SetLatency(std::chrono::milliseconds latency) {
  std::lock_guard<std::mutex> lock(lock_);
  latency_ = latency;
  changed_.notify_all();
}

int ChipModel::Submit(libusb_transfer* t) {
  std::unique_lock<std::mutex> lock(lock_);
  if (unplugged_) return LIBUSB_ERROR_NO_DEVICE;
  // A transfer must hold at least one whole packet, because SendPacketLocked writes a full packet
  // at actual_length without checking length.
  if (t->length < packetSize_) return LIBUSB_ERROR_INVALID_PARAM;
  // On the steady clock the chip catches up first; on the virtual clock the
  // transfer joins at the current time (the host takes no time).
  if (clock_ == Clock::Steady) RunLocked(lock, SteadyNow());
  t->actual_length = 0;
  lastTimeoutMs_ = static_cast<int>(t->timeout);
  // Counted per submission: a callback that submits its own transfer again makes the count 2
  // before HandleEvents takes one away.
  ++outstanding_[t];
  if (halted_) {
    // The halted endpoint answers the transfer's first request.
    ++failedTransfers_;
    // Goes through finishing_, so this stall completes no earlier than transfers already ending.
    FinishLocked(t, LIBUSB_TRANSFER_STALL, now_ + usbTime_);
    changed_.notify_all();
    return 0;
  }
  // A transfer that becomes the oldest takes packets from now, or from the last packet if that was
  // later.
  if (pending_.empty()) activeSince_ = std::max(now_, lastPacket_);
  pending_.push_back({t, now_});
  changed_.notify_all();
  return 0;
}

int ChipModel::Cancel(libusb_transfer* t) {
  std::lock_guard<std::mutex> lock(lock_);
  const auto submitted = outstanding_.find(t);
  if (submitted == outstanding_.end()) {
    // (libusb before 1.0.26 dereferences a transfer that was never
    // submitted.)
    ++strayCancels_;
    return LIBUSB_ERROR_NOT_FOUND;
  }
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->transfer != t) continue;
    // Removing the oldest transfer lets the next one take packets from now.
    if (it == pending_.begin()) activeSince_ = now_;
    pending_.erase(it);
    t->status = LIBUSB_TRANSFER_CANCELLED;
    // A cancelled pending transfer skips finishing_ and completes without the USB time.
    done_.push_back(t);
    changed_.notify_all();
    return 0;
  }
  // Ended at the chip, its completion not yet reported: it completes now, as
  // it ended (its status and its data kept).
  for (auto it = finishing_.begin(); it != finishing_.end(); ++it) {
    if (it->transfer != t) continue;
    finishing_.erase(it);
    done_.push_back(t);
    changed_.notify_all();
    return 0;
  }
  return LIBUSB_ERROR_NOT_FOUND;  // completed, its completion not yet handed over
}

int ChipModel::HandleEvents(std::chrono::microseconds wait) {
  std::unique_lock<std::mutex> lock(lock_);
  changed_.wait_for(lock, wait, [this] { return !done_.empty() || quit_; });
  std::deque<libusb_transfer*> batch;
  // The batch is taken under the lock, but the callbacks run without it, so they can call Submit;
  // delivering_ keeps these transfers counted as in flight while the callbacks run.
  batch.swap(done_);
  delivering_ += static_cast<int>(batch.size());
  completions_ += static_cast<int>(batch.size());
  lock.unlock();
  for (libusb_transfer* t : batch) t->callback(t);
  lock.lock();
  for (libusb_transfer* t : batch) {
    auto it = outstanding_.find(t);
    // The count drops only after the callback returns, so a transfer submitted again in its
    // callback stays outstanding.
    if (it != outstanding_.end() && --it->second <= 0) outstanding_.erase(it);
  }
  delivering_ -= static_cast<int>(batch.size());
  changed_.notify_all();
  return 0;
}

int ChipModel::Write(const uint8_t* bytes, int size, int chunk, int timeoutMs) {
  // A chunk size of zero or less means 4096-byte chunks.
  if (chunk <= 0) chunk = 4096;
  int offset = 0;
  while (offset < size) {
    const int n = std::min(chunk, size - offset);
    const auto started = std::chrono::steady_clock::now();
    std::function<void(const uint8_t*, size_t)> sink;
    {
      std::unique_lock<std::mutex> lock(lock_);
      if (unplugged_) return -1;
      if (writesStalled_) {
        // Nothing is taken: the transfer times out (on the virtual clock at once).
        if (clock_ == Clock::Steady) {
          changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !writesStalled_ || quit_; });
        }
        // On the virtual clock there is no wait, so a stalled write fails at once; the state is
        // read again after the wait.
        if (writesStalled_ || unplugged_) return -1;
      }
      sink = sink_;
    }
    // Each chunk takes one USB time from its start; the sleep and the sink call run without the
    // lock.
    if (clock_ == Clock::Steady && usbTime_.count() > 0) SleepUntil(started + usbTime_);
    if (sink) sink(bytes + offset, static_cast<size_t>(n));
    offset += n;
  }
  return offset;
}

void ChipModel::PurgeRx() {
  std::lock_guard<std::mutex> lock(lock_);
  rx_.clear();
}

int ChipModel::ClearHalt() {
  std::unique_lock<std::mutex> lock(lock_);
  if (unplugged_) return LIBUSB_ERROR_NO_DEVICE;
  if (clock_ == Clock::Steady) RunLocked(lock, SteadyNow());
  ++haltsCleared_;
  // Counts transfers whose completions have not yet been handed over, including ones still pending
  // or finishing.
  submittedAtClearHalt_ = static_cast<int>(outstanding_.size());
  halted_ = false;
  activeSince_ = now_;
  changed_.notify_all();
  return 0;
}

void ChipModel::Unplug(libusb_transfer_status status) {
  std::lock_guard<std::mutex> lock(lock_);
  unplugged_ = true;
  const bool failed = status != LIBUSB_TRANSFER_NO_DEVICE;
  // Finishing transfers go to done_ before pending ones, which keeps completions in submission
  // order; their earlier status is replaced.
  for (auto& f : finishing_) {
    f.transfer->status = status;
    done_.push_back(f.transfer);
    if (failed) ++failedTransfers_;
  }
  for (auto& p : pending_) {
    p.transfer->status = status;
    done_.push_back(p.transfer);
    if (failed) ++failedTransfers_;
  }
  finishing_.clear();
  pending_.clear();
  changed_.notify_all();
}

void ChipModel::FailPackets(Fault fault, int count, int passing) {
  std::lock_guard<std::mutex> lock(lock_);
  fault_ = fault;
  faultsLeft_ = count;
  passing_ = passing;
  changed_.notify_all();
}

void ChipModel::Advance(Duration d) {
  std::unique_lock<std::mutex> lock(lock_);
  RunLocked(lock, now_ + d);
  // Waits up to 10 s for the host to take every completion that the run produced.
  SettleLocked(lock, std::chrono::seconds(10));
}

bool ChipModel::WaitDelivered(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(lock_);
  return changed_.wait_for(lock, bound, [this] { return done_.empty() && delivering_ == 0; });
}

void ChipModel::TimeOutTransfers() {
  std::lock_guard<std::mutex> lock(lock_);
  // Only pending transfers time out; transfers in finishing_ keep their status.
  for (auto& p : pending_) {
    p.transfer->status = LIBUSB_TRANSFER_TIMED_OUT;
    done_.push_back(p.transfer);
  }
  pending_.clear();
  activeSince_ = now_;
  changed_.notify_all();
}

void ChipModel::StallWrites(bool stalled) {
  std::lock_guard<std::mutex> lock(lock_);
  writesStalled_ = stalled;
  changed_.notify_all();
}

int ChipModel::TransfersInFlight() {
  std::lock_guard<std::mutex> lock(lock_);
  return static_cast<int>(pending_.size() + finishing_.size() + done_.size()) + delivering_;
}

bool ChipModel::WaitSubmitted(int count, std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(lock_);
  return changed_.wait_for(lock, bound, [this, count] {
    return !halted_ && pending_.size() + finishing_.size() + done_.size() + delivering_ >= static_cast<size_t>(count);
  });
}

size_t ChipModel::Buffered() {
  std::lock_guard<std::mutex> lock(lock_);
  return rx_.size();
}

int ChipModel::Completions() {
  std::lock_guard<std::mutex> lock(lock_);
  return completions_;
}

int ChipModel::FailedTransfers() {
  std::lock_guard<std::mutex> lock(lock_);
  return failedTransfers_;
}

int ChipModel::LastTransferTimeoutMs() {
  std::lock_guard<std::mutex> lock(lock_);
  return lastTimeoutMs_;
}

bool ChipModel::Halted() {
  std::lock_guard<std::mutex> lock(lock_);
  return halted_;
}

int ChipModel::HaltsCleared() {
  std::lock_guard<std::mutex> lock(lock_);
  return haltsCleared_;
}

int ChipModel::SubmittedAtClearHalt() {
  std::lock_guard<std::mutex> lock(lock_);
  return submittedAtClearHalt_;
}

int ChipModel::StrayCancels() {
  std::lock_guard<std::mutex> lock(lock_);
  return strayCancels_;
}

// When the oldest transfer takes its next packet: at once when a full one is
// waiting, else when the latency timer runs out (data or not).
ChipModel::Duration ChipModel::NextPacketLocked() const {
  if (pending_.empty() || unplugged_ || halted_) return kNever;
  // With a 62-byte payload, 62 buffered bytes make a packet due now; 10 bytes, or none, make it
  // due at lastPacket_ + latency, e.g. 100 ms + 16 ms = 116 ms. An empty buffer then gives a
  // status-only packet.
  const Duration ready = rx_.size() >= static_cast<size_t>(payload_) ? now_ : lastPacket_ + latency_;
  return std::max({ready, activeSince_, now_});
}

ChipModel::Duration ChipModel::NextEventLocked() const {
  Duration next = NextPacketLocked();
  // finishing_ is kept in due order, so its front is the earliest completion.
  if (!finishing_.empty()) next = std::min(next, finishing_.front().due);
  for (const auto& p : pending_) {
    // A timeout of 0 means the transfer never times out.
    if (p.transfer->timeout > 0) next = std::min(next, p.submitted + std::chrono::milliseconds(p.transfer->timeout));
  }
  return next;
}

// Completions leave in order: one never overtakes another.
void ChipModel::FinishLocked(libusb_transfer* t, libusb_transfer_status status, Duration due) {
  t->status = status;
  // If the last finishing transfer is due at 5 ms, a new one due at 3 ms is moved to 5 ms.
  if (!finishing_.empty()) due = std::max(due, finishing_.back().due);
  finishing_.push_back({due, t});
}

void ChipModel::FailPacketLocked(Fault fault) {
  libusb_transfer* t = pending_.front().transfer;
  switch (fault) {
    case Fault::Error:
      FinishLocked(t, LIBUSB_TRANSFER_ERROR, now_ + usbTime_);
      pending_.pop_front();
      ++failedTransfers_;
      break;
    case Fault::Overflow: {
      // Part of the packet fitted: its status bytes and half its data.
      const int take = static_cast<int>(std::min<size_t>(payload_, rx_.size())) / 2;
      unsigned char* out = t->buffer + t->actual_length;
      out[0] = kModemStatus;
      out[1] = kLineStatus;
      std::copy(rx_.begin(), rx_.begin() + take, out + kStatusBytes);
      t->actual_length += kStatusBytes + take;
      FinishLocked(t, LIBUSB_TRANSFER_OVERFLOW, now_ + usbTime_);
      pending_.pop_front();
      ++failedTransfers_;
      break;
    }
    case Fault::Stall: {
      halted_ = true;
      int behind = 0;
      for (auto& p : pending_) {
        // The k-th pending transfer completes k USB times from now.
        FinishLocked(p.transfer, LIBUSB_TRANSFER_STALL, now_ + usbTime_ * ++behind);
        ++failedTransfers_;
      }
      pending_.clear();
      break;
    }
  }
  // The packet was not acknowledged: it stays in the chip (and so does the
  // latency timer), for the next transfer.
  activeSince_ = now_;
}

void ChipModel::SendPacketLocked() {
  // passing_ is used up only while faults remain; with faultsLeft_ at 0 every packet goes through.
  if (faultsLeft_ > 0 && passing_ > 0) {
    --passing_;
  } else if (faultsLeft_ > 0) {
    --faultsLeft_;
    FailPacketLocked(fault_);
    return;
  }
  libusb_transfer* t = pending_.front().transfer;
  const int take = static_cast<int>(std::min<size_t>(payload_, rx_.size()));
  unsigned char* out = t->buffer + t->actual_length;
  out[0] = kModemStatus;
  out[1] = kLineStatus;
  std::copy(rx_.begin(), rx_.begin() + take, out + kStatusBytes);
  rx_.erase(rx_.begin(), rx_.begin() + take);
  t->actual_length += kStatusBytes + take;
  lastPacket_ = now_;
  const bool shortPacket = take < payload_;
  // The transfer ends on a short packet or when less than a full packet of room is left: a
  // 256-byte transfer with 64-byte packets ends after its fourth full packet, and an empty buffer
  // ends it with a 2-byte packet.
  if (shortPacket || t->length - t->actual_length < packetSize_) {
    FinishLocked(t, LIBUSB_TRANSFER_COMPLETED, now_ + usbTime_);
    pending_.pop_front();
    activeSince_ = now_;
  }
}

// Each step reaches the next event and handles it in this order: completions that are due, then
// time-outs, then at most one packet.
void ChipModel::RunLocked(std::unique_lock<std::mutex>& lock, Duration until) {
  for (;;) {
    const Duration next = NextEventLocked();
    if (next > until) break;
    now_ = std::max(now_, next);
    while (!finishing_.empty() && finishing_.front().due <= now_) {
      done_.push_back(finishing_.front().transfer);
      finishing_.pop_front();
    }
    for (auto it = pending_.begin(); it != pending_.end();) {
      const auto timeout = std::chrono::milliseconds(it->transfer->timeout);
      if (it->transfer->timeout == 0 || it->submitted + timeout > now_) {
        ++it;
        continue;
      }
      if (it == pending_.begin()) activeSince_ = now_;
      it->transfer->status = LIBUSB_TRANSFER_TIMED_OUT;
      done_.push_back(it->transfer);
      it = pending_.erase(it);
    }
    if (NextPacketLocked() <= now_) SendPacketLocked();
    if (!done_.empty()) changed_.notify_all();
    // The wait releases the lock, so the host can take the completions and submit again before the
    // chip goes on.
    if (clock_ == Clock::Virtual) SettleLocked(lock, std::chrono::seconds(10));
  }
  // now_ ends at until even if no event happened there.
  now_ = std::max(now_, until);
}

// Virtual clock: the host takes each completion (and submits again) before
// the chip runs on.
void ChipModel::SettleLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds bound) {
  changed_.wait_for(lock, bound, [this] { return (done_.empty() && delivering_ == 0) || quit_; });
}

void ChipModel::PumpLoop() {
  std::unique_lock<std::mutex> lock(lock_);
  while (!quit_) {
    RunLocked(lock, SteadyNow());
    const Duration next = NextEventLocked();
    if (next == kNever) {
      // With no event due, the loop checks again every 50 ms, or sooner when a change wakes it.
      changed_.wait_for(lock, std::chrono::milliseconds(50));
      continue;
    }
    const auto due = start_ + next;
    // The lock is held until shortly before the event; the final part is spun without it, so the
    // host can still submit.
    if (due - std::chrono::steady_clock::now() > kSpin) {
      changed_.wait_until(lock, due - kSpin);
      continue;  // woken early by a change, or close to the time: look again
    }
    lock.unlock();
    while (std::chrono::steady_clock::now() < due) std::this_thread::yield();
    lock.lock();
  }
}

}  // namespace qelgui::emu
