/*
 * Emulates the box behind its USB serial converter: the handle calls mirror a converter driver and
 * return platform::FtStatus codes, all under lock_, which the scheduler callbacks take themselves.
 * Write hands host bytes to FeedByte, which gives them to the firmware's frame receiver (OnFrame,
 * faults, FirmwareModel::Answer, QueueAnswer) or to the BootLoaderModel. Emit puts output straight
 * into rx_ or, with line timing, into in-flight chunks that Settle releases as their wire time
 * passes. plugEpoch_ fails handles opened before an unplug, mcuEpoch_ drops answers of an earlier
 * run and traceSession_ stops old trace timers.
 */
#include "emulator/box.h"

#include <algorithm>
#include <cstring>

#include "emulator/wire.h"
#include "platform/clock.h"

namespace qelgui::emu {
namespace {

constexpr uint32_t kFirmwareBaud = 230400;
constexpr uint32_t kBootLoaderBaud = 19200;
// CBUS0 held low at least this long resets the micro-controller; a shorter pulse lets it run on.
constexpr auto kResetHold = std::chrono::milliseconds(200);
constexpr auto kTraceInterval = std::chrono::milliseconds(100);
constexpr auto kScriptInterval = std::chrono::milliseconds(10);
constexpr int64_t kBitsNs = 10'000'000'000LL;  // 10 bits per byte (start, 8 data, stop) in ns

// Wire time of count bytes at baud.
std::chrono::nanoseconds WireTime(size_t count, uint32_t baud) {
  // Truncating division: one byte takes 43402 ns at 230400 Bd and 520833 ns at 19200 Bd.
  return std::chrono::nanoseconds(static_cast<int64_t>(count) * kBitsNs / baud);
}

}  // namespace

// What the faults that match one request do to it.
struct BoxImpl::Effects {
  bool silence = false, unplug = false, drop = false, corruptFcs = false, abort = false, overlong = false;
  // -1 means no such effect; QueueAnswer gets the larger of delayMs and stallMs, so -1 for both
  // sends the answer at once.
  int delayMs = -1;
  int stallMs = -1;
  int truncate = -1;
  int wrongCommand = -1;
  int garbage = -1;
  int e2pCount = -1;
};

BoxImpl::BoxImpl(const BoxConfig& config, Scheduler& scheduler, std::function<void()> plugNotice)
    : config_(config),
      scheduler_(scheduler),
      plugNotice_(std::move(plugNotice)),
      bootFlag_(config.bootFlag),
      e2p_(kE2pSize, 0xFF),
      firmware_(e2p_, switch_),
      bootLoader_(config.bootloaderIdent, config.bootloaderXoff) {
  firmware_.SetVersions(config);
  // Power-on at construction does not count as a reset; the boot flag from the config decides what
  // runs.
  std::lock_guard<std::mutex> lock(lock_);
  StartMcu(false);
}

BoxImpl::~BoxImpl() = default;

// ---------------------------------------------------------------- converter

template <typename Op>
platform::FtStatus BoxImpl::WithOpen(HandleObject* h, Op op) {
  std::lock_guard<std::mutex> lock(lock_);
  // Calls on a closed handle are counted (ClosedHandleCalls); a handle opened before an unplug
  // gets an I/O error even after a replug, so the host must close and reopen it.
  if (!h->open) {
    ++closedHandleCalls_;
    return platform::kFtInvalidHandle;
  }
  if (!plugged_ || h->plugEpoch != plugEpoch_) return platform::kFtIoError;
  return op();
}

bool BoxImpl::Plugged() const {
  std::lock_guard<std::mutex> lock(lock_);
  return plugged_;
}

bool BoxImpl::IsOpen() const {
  std::lock_guard<std::mutex> lock(lock_);
  return open_ != nullptr;
}

bool BoxImpl::OpenHandle(HandleObject* handle) {
  std::lock_guard<std::mutex> lock(lock_);
  // A second open fails until the first one is closed.
  if (!plugged_ || open_ != nullptr) return false;
  open_ = handle;
  handle->open = true;
  handle->plugEpoch = plugEpoch_;
  // A new open starts from default host settings and empty queues, and both line directions count
  // as free from now.
  host_ = HostSettings{};
  rx_.clear();
  inFlight_.clear();
  toHostFree_ = toBoxFree_ = SteadyClock::now();
  return true;
}

bool BoxImpl::HandleOpen(const HandleObject* handle) const {
  std::lock_guard<std::mutex> lock(lock_);
  return handle->open;
}

platform::FtStatus BoxImpl::Close(HandleObject* h) {
  std::lock_guard<std::mutex> lock(lock_);
  if (!h->open) {
    ++closedHandleCalls_;
    return platform::kFtInvalidHandle;
  }
  h->open = false;
  // The closed handle gets no further event signals.
  h->event = nullptr;
  h->eventMask = 0;
  if (open_ == h) {  // else a handle of an earlier plug: the converter has forgotten it
    open_ = nullptr;
    rx_.clear();
    inFlight_.clear();
  }
  return platform::kFtOk;
}

platform::FtStatus BoxImpl::Read(HandleObject* h, uint8_t* buffer, uint32_t count, uint32_t* read) {
  if (read == nullptr || (buffer == nullptr && count > 0)) return platform::kFtInvalidParameter;
  return WithOpen(h, [&] {
    // Settle first, so the read sees every byte whose stop bit has arrived by now.
    Settle(SteadyClock::now());
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, rx_.size()));
    std::copy(rx_.begin(), rx_.begin() + n, buffer);
    rx_.erase(rx_.begin(), rx_.begin() + n);
    *read = n;
    // The boot loader's late answer is released only once the host has read everything before it,
    // e.g. the "-" after an end record's "*".
    if (!laterToHost_.empty() && rx_.empty()) {
      Emit(std::vector<uint8_t>(laterToHost_.begin(), laterToHost_.end()), SteadyClock::now());
      laterToHost_.clear();
    }
    return platform::kFtOk;
  });
}

platform::FtStatus BoxImpl::Write(HandleObject* h, const uint8_t* bytes, uint32_t count, uint32_t* written) {
  if (written == nullptr || (bytes == nullptr && count > 0)) return platform::kFtInvalidParameter;
  return WithOpen(h, [&] {
    // raw_ logs every byte written, including those the box never sees.
    raw_.insert(raw_.end(), bytes, bytes + count);
    *written = count;  // the converter takes everything; what the box misses is lost on the line
    const TimePoint now = SteadyClock::now();
    if (!config_.lineTiming) {
      // LinePasses is checked for each byte because a byte can change it: after "g" the box runs
      // at 230400 Bd, so the rest of a 19200 Bd write is lost.
      for (uint32_t i = 0; i < count && LinePasses(); ++i) FeedByte(bytes[i], now);
      return platform::kFtOk;
    }
    // The bytes queue behind those still going out; the box sees each one
    // when its stop bit has arrived.
    const uint32_t baud = host_.baud;
    // Example at 230400 Bd: a 10-byte write takes 434027 ns; a second write right after it starts
    // when the first ends, and its first byte reaches the box 43402 ns later.
    const TimePoint start = std::max(now, toBoxFree_);
    toBoxFree_ = start + WireTime(count, baud);
    for (uint32_t i = 0; i < count && LinePasses(); ++i) FeedByte(bytes[i], start + WireTime(i + 1, baud));
    return platform::kFtOk;
  });
}

platform::FtStatus BoxImpl::Status(HandleObject* h, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events) {
  return WithOpen(h, [&] {
    const TimePoint now = SteadyClock::now();
    Settle(now);
    if (rxBytes != nullptr) *rxBytes = static_cast<uint32_t>(rx_.size());
    if (txBytes != nullptr) {
      *txBytes = 0;
      // txBytes is the time still queued toward the box, in bytes rounded up: 434027 ns at 230400
      // Bd gives 10.
      if (config_.lineTiming && toBoxFree_ > now && host_.baud > 0) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(toBoxFree_ - now).count();
        *txBytes = static_cast<uint32_t>((ns * static_cast<int64_t>(host_.baud) + kBitsNs - 1) / kBitsNs);
      }
    }
    // No event bits are ever reported.
    if (events != nullptr) *events = 0;
    return platform::kFtOk;
  });
}

platform::FtStatus BoxImpl::Purge(HandleObject* h, uint32_t mask) {
  return WithOpen(h, [&] {
    ++host_.purges;
    if (mask & platform::kFtPurgeRx) {
      rx_.clear();
      // An Rx purge also drops bytes still on the wire, and the to-host line is free from now.
      inFlight_.clear();
      toHostFree_ = SteadyClock::now();
    }
    // A Tx purge only frees the line; bytes already handed to the box at Write time stay
    // delivered.
    if (mask & platform::kFtPurgeTx) toBoxFree_ = std::min(toBoxFree_, SteadyClock::now());
    return platform::kFtOk;
  });
}

platform::FtStatus BoxImpl::SetEventNotification(HandleObject* h, uint32_t mask, platform::AutoResetEvent* event) {
  return WithOpen(h, [&] {
    h->eventMask = mask;
    h->event = event;
    // host_ keeps a copy of the mask, readable through Host().
    host_.eventMask = mask;
    return platform::kFtOk;
  });
}

platform::FtStatus BoxImpl::SetBitMode(HandleObject* h, uint8_t pins, uint8_t mode) {
  return WithOpen(h, [&] {
    // With the fault cbusWriteFails a CBUS write fails, and neither the mode nor the pins change.
    if (mode == platform::kFtBitModeCbus && bootLoader_.Faults().cbusWriteFails) return platform::kFtIoError;
    host_.bitMode = mode;
    // Other modes are recorded but leave the pins alone.
    if (mode != platform::kFtBitModeCbus) return platform::kFtOk;
    const uint8_t old = cbus_;
    cbus_ = pins;
    // The pulse is timed on the host's clock (a test's clock may stand in).
    const uint32_t nowMs = platform::TickMs();
    if ((old & 1) != 0 && (pins & 1) == 0) {
      // CBUS0 drives the micro-controller's reset line (active low).
      cbusLowSinceMs_ = nowMs;
      // A second falling edge while held keeps the state from before the first one.
      if (mcu_ != Mcu::Held) heldFrom_ = mcu_;
      mcu_ = Mcu::Held;
    } else if ((old & 1) == 0 && (pins & 1) != 0 && mcu_ == Mcu::Held) {
      // Unsigned subtraction survives a tick wrap. Example: low at 1000 ms and high at 1150 ms is
      // 150 ms, under 200, so the run goes on; high at 1200 ms resets.
      if (nowMs - cbusLowSinceMs_ >= static_cast<uint32_t>(kResetHold.count())) {
        StartMcu(true);
      } else {
        mcu_ = heldFrom_;  // too short for a reset: it runs on where it was,
        SendReadyAnswers();  // owing every answer that came due meanwhile
      }
    }
    return platform::kFtOk;
  });
}

platform::FtStatus BoxImpl::GetBitMode(HandleObject* h, uint8_t* pins) {
  if (pins == nullptr) return platform::kFtInvalidParameter;
  // Returns the pins last written, not a reading of the lines.
  return WithOpen(h, [&] {
    *pins = cbus_;
    return platform::kFtOk;
  });
}

platform::FtStatus BoxImpl::Configure(HandleObject* h, const std::function<void(HostSettings&)>& f) {
  return WithOpen(h, [&] {
    // The caller sets the baud and other host settings directly; nothing here checks them.
    f(host_);
    return platform::kFtOk;
  });
}

void BoxImpl::Unplug() {
  std::lock_guard<std::mutex> lock(lock_);
  UnplugLocked();
}

void BoxImpl::UnplugLocked() {
  // A second unplug changes nothing.
  if (!plugged_) return;
  plugged_ = false;
  ++plugEpoch_;
  // A host waiting for modem-status events learns of the unplug through its event.
  if (open_ != nullptr && open_->event != nullptr && (open_->eventMask & platform::kFtEventModemStatus) != 0) {
    open_->event->Set();
  }
  open_ = nullptr;  // the handle stays allocated and open until closed, but fails
  rx_.clear();
  inFlight_.clear();
  // The MCU epoch and trace session move on, so queued answers and trace timers of this run come
  // to nothing.
  mcu_ = Mcu::Off;
  ++mcuEpoch_;
  ++traceSession_;
  firmware_.tracing = false;
}

void BoxImpl::Replug() {
  std::lock_guard<std::mutex> lock(lock_);
  if (plugged_) return;
  plugged_ = true;
  host_ = HostSettings{};
  // All CBUS pins high, so CBUS0 does not hold the reset line after the replug.
  cbus_ = 0xFF;
  StartMcu(true);  // power-on
}

int BoxImpl::ClosedHandleCalls() const {
  std::lock_guard<std::mutex> lock(lock_);
  return closedHandleCalls_;
}

void BoxImpl::Describe(platform::FtDeviceNode& node) const {
  std::lock_guard<std::mutex> lock(lock_);
  // The node is zeroed first, so copying at most size - 1 characters leaves each string
  // terminated.
  node = platform::FtDeviceNode{};
  node.flags = open_ != nullptr ? 1u : 0u;  // bit 0: opened
  node.type = 5;                            // a converter of the box's kind
  node.id = config_.id;
  std::strncpy(node.serialNumber, config_.serialNumber.c_str(), sizeof node.serialNumber - 1);
  std::strncpy(node.description, config_.description.c_str(), sizeof node.description - 1);
  // The handle is null while no handle is open.
  node.handle = reinterpret_cast<platform::FtHandle>(open_);
}

// ---------------------------------------------------------------- line

uint32_t BoxImpl::BoxBaud() const {
  switch (mcu_) {
    case Mcu::Firmware:
      return kFirmwareBaud;
    case Mcu::BootLoader:
      return kBootLoaderBaud;
    // Off or held in reset: no rate, so no byte passes either way.
    default:
      return 0;
  }
}

// Bytes pass between host and box only while the box runs and both ends use
// the same rate.
bool BoxImpl::LinePasses() const { return plugged_ && open_ != nullptr && BoxBaud() != 0 && host_.baud == BoxBaud(); }

void BoxImpl::Emit(const std::vector<uint8_t>& bytes, TimePoint notBefore) {
  // Output sent while the line does not pass is lost, not kept for later.
  if (bytes.empty() || !LinePasses()) return;
  if (!config_.lineTiming) {
    rx_.insert(rx_.end(), bytes.begin(), bytes.end());
    SignalRx();
    return;
  }
  InFlight f;
  f.bytes = bytes;
  f.baud = BoxBaud();
  // A chunk starts once both notBefore and the previous chunk's last byte allow. Example: three
  // bytes at 19200 Bd starting at t end at t + 1562500 ns.
  f.start = std::max(notBefore, toHostFree_);
  toHostFree_ = f.start + WireTime(bytes.size(), f.baud);
  inFlight_.push_back(std::move(f));
  // One notice when the last byte has arrived; reads see every byte that
  // has arrived before that.
  scheduler_.At(toHostFree_, [this] { BytesDue(); });
}

// Frames the message and sends it now.
void BoxImpl::EmitMessage(const std::vector<uint8_t>& message) { Emit(EncodeFrame(message), SteadyClock::now()); }

void BoxImpl::Settle(TimePoint now) {
  while (!inFlight_.empty()) {
    InFlight& f = inFlight_.front();
    // A chunk that has not begun yet holds back every chunk behind it.
    if (now <= f.start) return;
    // Byte i has arrived at start + WireTime(i + 1); the estimate by division
    // is corrected for the rounding of those times.
    const auto elapsed = std::min(std::chrono::duration_cast<std::chrono::nanoseconds>(now - f.start),
                                  WireTime(f.bytes.size(), f.baud));
    // Clamping elapsed to the chunk's whole time keeps elapsed * baud small. Example at 230400 Bd
    // with 86805 ns elapsed: the division gives 1, but WireTime(2) is 86805, so the loop raises
    // arrived to 2.
    size_t arrived = std::min(f.bytes.size(), static_cast<size_t>(elapsed.count() * f.baud / kBitsNs));
    while (arrived < f.bytes.size() && WireTime(arrived + 1, f.baud) <= elapsed) ++arrived;
    while (arrived > 0 && WireTime(arrived, f.baud) > elapsed) --arrived;
    if (arrived > f.delivered) {
      rx_.insert(rx_.end(), f.bytes.begin() + f.delivered, f.bytes.begin() + arrived);
      f.delivered = arrived;
    }
    // A chunk still arriving stops the loop; only a chunk that has fully arrived leaves inFlight_.
    if (f.delivered < f.bytes.size()) return;
    inFlight_.pop_front();
  }
}

void BoxImpl::SignalRx() {
  // Only when the host asked for receive-character events and there is something to read.
  if (open_ != nullptr && open_->event != nullptr && (open_->eventMask & platform::kFtEventRxChar) != 0 &&
      !rx_.empty()) {
    open_->event->Set();
  }
}

void BoxImpl::BytesDue() {
  // A scheduler callback, so it takes the lock itself.
  std::lock_guard<std::mutex> lock(lock_);
  Settle(SteadyClock::now());
  SignalRx();
}

// ---------------------------------------------------------------- box side

void BoxImpl::FeedByte(uint8_t byte, TimePoint at) {
  if (mcu_ == Mcu::Firmware) {
    // frameTime_ carries the byte's time into OnFrame, since the frame sink gets only this
    // pointer.
    frameTime_ = at;
    receiver_.Feed(byte, &BoxImpl::FrameSink, this);
    return;
  }
  if (mcu_ == Mcu::BootLoader) {
    // silent_ mutes the boot loader too, until ClearFaults.
    if (silent_) return;
    std::string out;
    const bool startFirmware = bootLoader_.Feed(byte, out, laterToHost_);
    // The answer goes out before StartFirmware, while the box still runs at the boot loader's
    // rate; after the switch the rates differ and "g+" would be lost.
    if (!out.empty()) Emit(std::vector<uint8_t>(out.begin(), out.end()), at);
    if (startFirmware) StartFirmware();
  }
}

void BoxImpl::FrameSink(void* context, const uint8_t* message, uint8_t length) {
  BoxImpl* self = static_cast<BoxImpl*>(context);
  self->OnFrame(message, length, self->frameTime_);
}

BoxImpl::Effects BoxImpl::MatchFaults(const uint8_t* message, size_t length) {
  Effects e;
  // OnFrame has already checked that length is at least 2.
  const int type = message[0], command = message[1];
  const bool e2pRequest = type == 0xF0 && (command == 0x08 || command == 0x09);
  // Every matching fault applies and their effects combine; of two faults of the same kind, the
  // later one in the list wins. A type or command of -1 matches any.
  for (Fault& f : faults_) {
    if (f.times == 0) continue;
    if ((f.type >= 0 && f.type != type) || (f.command >= 0 && f.command != command)) continue;
    // Fault data is compared after the two header bytes, at dataOffset; a message too short to
    // hold it does not match.
    if (!f.data.empty() &&
        (length < 2 + f.dataOffset + f.data.size() ||
         !std::equal(f.data.begin(), f.data.end(), message + 2 + f.dataOffset)))
      continue;
    // E2pCount matches only the EEPROM requests F0 08 and F0 09.
    if (f.kind == Fault::E2pCount && !e2pRequest) continue;
    // A negative count never runs out; other counts go down and are removed once they reach 0.
    if (f.times > 0) --f.times;
    switch (f.kind) {
      case Fault::Drop: e.drop = true; break;
      case Fault::Delay: e.delayMs = std::max(f.delayMs, 0); break;
      case Fault::CorruptFcs: e.corruptFcs = true; break;
      case Fault::Truncate: e.truncate = static_cast<int>(f.length); break;
      case Fault::WrongCommand: e.wrongCommand = f.value; break;
      case Fault::Garbage: e.garbage = static_cast<int>(f.length); break;
      case Fault::Abort: e.abort = true; break;
      case Fault::Overlong: e.overlong = true; break;
      case Fault::E2pCount: e.e2pCount = f.value; break;
      case Fault::Unplug: e.unplug = true; break;
      case Fault::Silence: e.silence = true; break;
      case Fault::Stall: e.stallMs = std::max(f.delayMs, 0); break;
    }
  }
  faults_.erase(std::remove_if(faults_.begin(), faults_.end(), [](const Fault& f) { return f.times == 0; }),
                faults_.end());
  return e;
}

void BoxImpl::OnFrame(const uint8_t* message, size_t length, TimePoint at) {
  // Every frame is logged, including short ones and ping echoes.
  received_.push_back(LoggedMessage{std::vector<uint8_t>(message, message + length)});
  if (length < 2) return;
  if (message[0] == 0xF1 && message[1] == 0x04) {  // the tool's echo of our ping
    // Only a ten-byte echo of the pending ping's data counts.
    if (pingPending_ && length == 10 && std::memcmp(message + 2, pingData_, 8) == 0) pingEchoed_ = true;
    return;
  }
  // Once silent, the firmware answers nothing more until ClearFaults.
  if (silent_) return;
  const Effects e = MatchFaults(message, length);
  if (e.silence) {
    silent_ = true;
    return;
  }
  if (e.unplug) {
    UnplugLocked();
    scheduler_.At(SteadyClock::now(), plugNotice_);  // the listener may call the driver: not from here
    return;
  }
  if (e.drop) return;

  std::vector<uint8_t> answer;
  const bool wasTracing = firmware_.tracing;
  // When the firmware model gives no answer nothing goes out, and the faults matched above are
  // used up anyway.
  if (!firmware_.Answer(message, length, e.e2pCount, bootFlag_, answer)) return;
  // The trace timer starts when this request turned tracing on.
  if (!wasTracing && firmware_.tracing) StartTrace(at);

  if (e.wrongCommand >= 0) answer[1] = static_cast<uint8_t>(e.wrongCommand);
  if (e.truncate >= 0) answer.resize(std::min(answer.size(), static_cast<size_t>(e.truncate)));
  const std::vector<uint8_t> frame = e.corruptFcs ? EncodeFrameBadFcs(answer) : EncodeFrame(answer);
  std::vector<uint8_t> wire;
  // Wire order: garbage, then an overlong frame, then the answer (with Abort, an aborted copy and
  // then the whole frame).
  if (e.garbage >= 0) wire = GarbageBytes(static_cast<size_t>(e.garbage), garbageSeed_);
  if (e.overlong) {
    const std::vector<uint8_t> overlong = OverlongFrame();
    wire.insert(wire.end(), overlong.begin(), overlong.end());
  }
  const std::vector<uint8_t> body = e.abort ? AbortedThenWhole(frame) : frame;
  wire.insert(wire.end(), body.begin(), body.end());

  // Delay and Stall both make the answer late; the longer one counts.
  QueueAnswer(std::move(wire), at, std::max(e.stallMs, e.delayMs));
}

// The firmware hands its answers to its one serial line in the order of
// their requests: a late answer (Delay, Stall) holds back every answer after
// it, whenever its timer runs. Without a late answer ahead, an answer goes
// out at once.
void BoxImpl::QueueAnswer(std::vector<uint8_t> wire, TimePoint at, int lateMs) {
  SendReadyAnswers();  // drops what a restart left
  // With no late answer queued, an answer goes straight out; otherwise it joins the queue, so the
  // order of requests is kept.
  if (lateMs < 0 && answers_.empty()) {
    Emit(wire, at);
    return;
  }
  Answer a;
  // The number, not the position, identifies the answer for its timer, since the queue's head
  // moves.
  a.number = answersQueued_++;
  a.epoch = mcuEpoch_;
  a.wire = std::move(wire);
  a.notBefore = at + std::chrono::milliseconds(std::max(lateMs, 0));
  a.ready = lateMs < 0;
  answers_.push_back(std::move(a));
  if (lateMs >= 0) {
    const uint64_t number = answers_.back().number;
    // Only late answers get a timer; an on-time answer waits only for the late ones ahead of it.
    scheduler_.At(answers_.back().notBefore, [this, number] { AnswerDue(number); });
  }
}

void BoxImpl::AnswerDue(uint64_t number) {
  std::lock_guard<std::mutex> lock(lock_);
  // A number whose answer has already been dropped matches nothing.
  for (Answer& a : answers_) {
    if (a.number == number) a.ready = true;
  }
  SendReadyAnswers();
}

// Sends the ready answers at the head of the queue. Answers of an earlier
// run of the micro-controller are dropped (a reset forgets them). While it is
// held in reset they wait: a pulse too short for a reset lets the same run
// go on, and it still owes them; a reset starts another run.
void BoxImpl::SendReadyAnswers() {
  while (!answers_.empty()) {
    Answer& a = answers_.front();
    if (a.epoch == mcuEpoch_) {
      // The first answer that is not ready, or a micro-controller not running firmware, holds back
      // the whole queue.
      if (!a.ready || mcu_ != Mcu::Firmware) return;
      // An answer that came due while the box was held goes out now.
      Emit(a.wire, std::max(a.notBefore, SteadyClock::now()));
    }
    answers_.pop_front();
  }
}

// Power-on, reset (CBUS0 or button) or replug: the boot flag decides.
void BoxImpl::StartMcu(bool counted) {
  // counted is false only at construction.
  if (counted) ++resetCount_;
  ++mcuEpoch_;
  ++traceSession_;
  // The frame receiver and the boot loader lose any partial line, and a pending late boot loader
  // answer is dropped.
  receiver_.Reset();
  bootLoader_.Start();
  laterToHost_.clear();
  firmware_.tracing = false;
  // The ignoreBootFlag fault makes the boot flag count for nothing; a held reset button still
  // selects the boot loader.
  if ((bootFlag_ && !bootLoader_.Faults().ignoreBootFlag) || resetButtonHeld_) {
    mcu_ = Mcu::BootLoader;
  } else {
    StartFirmware();
  }
}

void BoxImpl::StartFirmware() {
  // The firmware's start begins a run of its own, so answers queued before it are dropped.
  ++mcuEpoch_;
  receiver_.Reset();
  const BootFaults& faults = bootLoader_.Faults();
  // noFirmwareAfterStart acts only when the boot loader starts the firmware.
  if (mcu_ == Mcu::BootLoader && faults.noFirmwareAfterStart) {
    mcu_ = Mcu::Off;  // nothing runs until the next reset
    return;
  }
  // The firmware reports the version its image carries.
  uint8_t version[4];
  if (mcu_ == Mcu::BootLoader && faults.versionAfterStart) {
    firmware_.SetFirmwareVersion(faults.startVersion);
  } else if (BootLoaderModel::FindFirmwareVersion(bootLoader_.Image(), version)) {
    firmware_.SetFirmwareVersion(version);
  }
  firmware_.Start();
  mcu_ = Mcu::Firmware;
}

void BoxImpl::StartTrace(TimePoint now) {
  const uint64_t session = ++traceSession_;
  traceStart_ = now;
  traceCount_ = 0;
  // A new session makes the ticks of any earlier trace return without rescheduling.
  const TimePoint due = now + (traceScripted_ ? kScriptInterval : kTraceInterval);
  scheduler_.At(due, [this, session, due] { TraceTick(session, due); });
}

void BoxImpl::TraceTick(uint64_t session, TimePoint due) {
  std::lock_guard<std::mutex> lock(lock_);
  // A stale or switched-off trace ends here, and no further tick is scheduled.
  if (session != traceSession_ || !firmware_.tracing) return;
  if (traceScripted_) {
    if (traceCount_ >= traceScript_.size()) return;  // the script has ended
    // While held in reset, a scripted message is skipped but still counted.
    if (mcu_ == Mcu::Firmware) EmitMessage(traceScript_[traceCount_]);
    ++traceCount_;
  } else if (mcu_ == Mcu::Firmware) {  // held in reset: silent, but the trace runs on after a short pulse
    // Timestamps come from the due times, not the clock: 100, 200, 300 ms after the start. While
    // held in reset the count does not advance.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - traceStart_).count();
    EmitMessage(FirmwareModel::CanTraceMessage(traceCount_++, static_cast<int32_t>(ms)));
  }
  // The next tick is timed from this due time, so late callbacks do not make the interval drift.
  const TimePoint next = due + (traceScripted_ ? kScriptInterval : kTraceInterval);
  scheduler_.At(next, [this, session, next] { TraceTick(session, next); });
}

// ---------------------------------------------------------------- Box API

void BoxImpl::AddFault(const Fault& fault) {
  std::lock_guard<std::mutex> lock(lock_);
  // A fault with times 0 would never match, so it is not stored.
  if (fault.times != 0) faults_.push_back(fault);
}

void BoxImpl::ClearFaults() {
  std::lock_guard<std::mutex> lock(lock_);
  faults_.clear();
  // Clearing faults also ends a silence set by the Silence fault.
  silent_ = false;
}

std::vector<LoggedMessage> BoxImpl::Received() const {
  std::lock_guard<std::mutex> lock(lock_);
  return received_;
}

void BoxImpl::ClearReceived() {
  std::lock_guard<std::mutex> lock(lock_);
  received_.clear();
}

std::vector<uint8_t> BoxImpl::RawFromHost() const {
  std::lock_guard<std::mutex> lock(lock_);
  return raw_;
}

void BoxImpl::SendPing() {
  std::lock_guard<std::mutex> lock(lock_);
  ++pingCount_;
  // The data changes with each ping: for the first ping, byte 0 is 0x9D ^ 0x5A = 0xC7 and byte 1
  // is 0xD8 ^ 0x5A = 0x82.
  for (int i = 0; i < 8; ++i) pingData_[i] = static_cast<uint8_t>((pingCount_ * 0x9Du + i * 0x3Bu) ^ 0x5A);
  pingPending_ = true;
  // OnFrame sets pingEchoed_ when the tool sends this data back.
  pingEchoed_ = false;
  std::vector<uint8_t> message(2 + 8);
  message[0] = 0xF0;
  message[1] = 0x04;
  std::memcpy(message.data() + 2, pingData_, 8);
  EmitMessage(message);
}

bool BoxImpl::PingEchoed() const {
  std::lock_guard<std::mutex> lock(lock_);
  return pingEchoed_;
}

void BoxImpl::SendStatus(const uint8_t flags[4], uint8_t command) {
  std::lock_guard<std::mutex> lock(lock_);
  EmitMessage({0x70, command, flags[0], flags[1], flags[2], flags[3]});
}

void BoxImpl::SendDebugText(const std::string& text) {
  std::lock_guard<std::mutex> lock(lock_);
  // Text past kMaxLinkMessage - 2 bytes is cut, so the message with its two header bytes fits.
  const size_t n = std::min<size_t>(text.size(), kMaxLinkMessage - 2);
  std::vector<uint8_t> message(2 + n);
  message[0] = 0xF1;
  message[1] = 0x03;
  std::copy(text.begin(), text.begin() + n, message.begin() + 2);
  EmitMessage(message);
}

void BoxImpl::SendMessage(const std::vector<uint8_t>& message) {
  std::lock_guard<std::mutex> lock(lock_);
  EmitMessage(message);
}

void BoxImpl::SendBytes(const std::vector<uint8_t>& raw) {
  std::lock_guard<std::mutex> lock(lock_);
  // Raw bytes, not framed.
  Emit(raw, SteadyClock::now());
}

void BoxImpl::SetFirmwareVersion(const uint8_t version[4]) {
  std::lock_guard<std::mutex> lock(lock_);
  firmware_.SetFirmwareVersion(version);
}

uint16_t BoxImpl::MdioRegister(uint8_t phy, uint8_t reg) const {
  std::lock_guard<std::mutex> lock(lock_);
  return switch_.MdioRead(phy, reg);
}

void BoxImpl::SetMdioRegister(uint8_t phy, uint8_t reg, uint16_t value) {
  std::lock_guard<std::mutex> lock(lock_);
  switch_.MdioWrite(phy, reg, value);
}

bool BoxImpl::CanTraceOn() const {
  std::lock_guard<std::mutex> lock(lock_);
  return firmware_.tracing;
}

void BoxImpl::SetTraceScript(const std::vector<std::vector<uint8_t>>& messages) {
  std::lock_guard<std::mutex> lock(lock_);
  traceScripted_ = true;
  traceScript_ = messages;
}

bool BoxImpl::BootFlag() const {
  std::lock_guard<std::mutex> lock(lock_);
  return bootFlag_;
}

bool BoxImpl::InBootLoader() const {
  std::lock_guard<std::mutex> lock(lock_);
  return mcu_ == Mcu::BootLoader;
}

bool BoxImpl::HeldInReset() const {
  std::lock_guard<std::mutex> lock(lock_);
  return mcu_ == Mcu::Held;
}

int BoxImpl::ResetCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return resetCount_;
}

uint8_t BoxImpl::CbusPins() const {
  std::lock_guard<std::mutex> lock(lock_);
  return cbus_;
}

bool BoxImpl::EthPowerOff() const {
  std::lock_guard<std::mutex> lock(lock_);
  return firmware_.ethPowerOff;
}

HostSettings BoxImpl::Host() const {
  std::lock_guard<std::mutex> lock(lock_);
  return host_;
}

CanSettings BoxImpl::Can() const {
  std::lock_guard<std::mutex> lock(lock_);
  return firmware_.can;
}

void BoxImpl::SetCan(const CanSettings& settings) {
  std::lock_guard<std::mutex> lock(lock_);
  firmware_.can = settings;
}

bool BoxImpl::WakeLine() const {
  std::lock_guard<std::mutex> lock(lock_);
  return firmware_.wakeLine;
}

void BoxImpl::SetBootFlag(bool set) {
  std::lock_guard<std::mutex> lock(lock_);
  bootFlag_ = set;
}

void BoxImpl::PressReset() {
  std::lock_guard<std::mutex> lock(lock_);
  if (plugged_ && mcu_ != Mcu::Held) StartMcu(true);  // CBUS0 low keeps it in reset anyway
}

void BoxImpl::HoldResetButton(bool held) {
  std::lock_guard<std::mutex> lock(lock_);
  // Only pushing the button resets; releasing it does nothing until the next reset, which then
  // runs the firmware if the boot flag allows.
  const bool pushed = held && !resetButtonHeld_;
  resetButtonHeld_ = held;
  if (pushed && plugged_ && mcu_ != Mcu::Held) StartMcu(true);
}

void BoxImpl::SetBootFaults(const BootFaults& faults) {
  std::lock_guard<std::mutex> lock(lock_);
  bootLoader_.SetFaults(faults);
}

std::vector<uint8_t> BoxImpl::FlashedImage() const {
  std::lock_guard<std::mutex> lock(lock_);
  return bootLoader_.Image();
}

int BoxImpl::FlashedRecordCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return bootLoader_.RecordCount();
}

bool BoxImpl::Programming() const {
  std::lock_guard<std::mutex> lock(lock_);
  return bootLoader_.Programming();
}

}  // namespace qelgui::emu
