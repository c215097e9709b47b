/*
 * Sits between the tool and the emulated driver and damages whole frames in both directions. Write
 * sends each outgoing byte through ToBox before forwarding it. Pull takes every byte the inner
 * driver has queued, sends it through ToTool and keeps the result in pending_, and Read and
 * GetStatus answer from pending_. Decide picks one fate per frame from rate_ and Data applies it
 * byte by byte. While watching is on, each byte handed to the tool is fed to an HDLC receiver that
 * timestamps every good frame. All of this state is shared under lock_.
 */
#include "tests/soak/line_faults.h"

namespace qelgui::soak {
namespace {
constexpr uint8_t kFlag = 0x7E, kEscape = 0x7D;
}  // namespace

// The names follow the order of LineFault; any kind outside the range gets "?".
const char* LineFaultName(int kind) {
  static const char* const names[] = {"dropped", "corrupted", "cut short", "garbage"};
  return kind >= 0 && kind < kLineFaultKinds ? names[kind] : "?";
}

LineFaultDriver::LineFaultDriver(platform::FtdiDriver& inner, uint32_t seed) : ForwardingDriver(inner), random_(seed) {}

void LineFaultDriver::SetRate(double rate) {
  std::lock_guard<std::mutex> lock(lock_);
  rate_ = rate;
}

std::vector<int> LineFaultDriver::Counts(int direction) const {
  std::lock_guard<std::mutex> lock(lock_);
  // 0 selects the stream to the box; any other value selects the stream to the tool.
  const Stream& s = direction == 0 ? toBox_ : toTool_;
  return std::vector<int>(s.counts, s.counts + kLineFaultKinds);
}

void LineFaultDriver::Watch(bool on) {
  std::lock_guard<std::mutex> lock(lock_);
  // The receiver is reset and kept frames dropped both when turning on and when turning off.
  watching_ = on;
  watch_.Reset();
  read_.clear();
}

std::vector<LineFaultDriver::ReadFrame> LineFaultDriver::TakeRead() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<ReadFrame> out;
  out.swap(read_);
  return out;
}

// Called from watch_.Feed inside Read while lock_ is already held, so read_ is only changed under
// the lock.
void LineFaultDriver::Watched(void* self, const uint8_t* message, uint8_t length) {
  static_cast<LineFaultDriver*>(self)->read_.push_back(
      ReadFrame{std::vector<uint8_t>(message, message + length), std::chrono::steady_clock::now()});
}

void LineFaultDriver::Garbage(std::vector<uint8_t>& out) {
  // Emits 1 to 16 bytes. Any flag or escape is replaced by 0x55 so the garbage can neither end
  // early nor escape the closing flag.
  const int n = 1 + static_cast<int>(random_() % 16);
  for (int i = 0; i < n; ++i) {
    uint8_t b = static_cast<uint8_t>(random_());
    if (b == kFlag || b == kEscape) b = 0x55;
    out.push_back(b);
  }
  out.push_back(kFlag);  // the garbage ends as a frame of its own, which fails its check
}

int LineFaultDriver::Decide(Stream& s) {
  // The per-frame progress is reset whether or not a fault is chosen.
  s.dataBytes = 0;
  s.changed = false;
  // A rate of 0 or below never draws; with rate 0.1 roughly one frame in ten gets a fate. A count
  // is taken when the fate is chosen, even if the frame is never finished.
  if (rate_ <= 0 || std::uniform_real_distribution<double>(0, 1)(random_) >= rate_) return -1;
  const int fate = static_cast<int>(random_() % kLineFaultKinds);
  ++s.counts[fate];
  // A cut frame keeps 0 to 5 data bytes.
  s.cutAt = random_() % 6;
  return fate;
}

void LineFaultDriver::Put(Stream& s, uint8_t byte, std::vector<uint8_t>& out) {
  out.push_back(byte);
  // The last byte is remembered so a cut does not add a second escape after one already sent.
  s.lastOut = byte;
}

// A data byte of the frame in progress, under its fate.
void LineFaultDriver::Data(Stream& s, uint8_t byte, std::vector<uint8_t>& out) {
  ++s.dataBytes;
  switch (s.fate) {
    case kLineDrop:
      return;
    case kLineCut:
      // With cutAt 2, the first two data bytes pass and every later one is dropped.
      if (s.dataBytes > s.cutAt) return;
      break;
    case kLineCorrupt:
      // One byte changed, never into a flag or an escape: the check catches it.
      if (!s.changed && byte != kEscape) {
        // The lowest bit whose flip gives neither a flag nor an escape is chosen. For example,
        // 0x7F would become 0x7E or 0x7D with bit 0 or bit 1, so bit 2 gives 0x7B. An escape byte
        // itself is passed through and the change falls on a later byte.
        for (uint8_t bit = 1; bit != 0; bit = static_cast<uint8_t>(bit << 1)) {
          const uint8_t b = byte ^ bit;
          if (b != kFlag && b != kEscape) {
            byte = b;
            break;
          }
        }
        s.changed = true;
      }
      break;
    default:
      break;
  }
  Put(s, byte, out);
}

// To the box every frame has an opening and a closing flag of its own.
void LineFaultDriver::ToBox(uint8_t byte, std::vector<uint8_t>& out) {
  Stream& s = toBox_;
  // Outside a frame, bytes other than a flag pass unchanged and no fate is drawn for them.
  if (!s.inFrame) {
    if (byte != kFlag) {
      Put(s, byte, out);
      return;
    }
    s.inFrame = true;
    // The fate is fixed at the opening flag. A dropped frame loses its opening flag too, and
    // garbage goes in before it.
    s.fate = Decide(s);
    if (s.fate == kLineGarbage) Garbage(out);
    if (s.fate != kLineDrop) Put(s, byte, out);
    return;
  }
  if (byte != kFlag) {
    Data(s, byte, out);
    return;
  }
  s.inFrame = false;
  if (s.fate == kLineDrop) return;
  // A dropped frame also loses its closing flag. A cut frame ends with 7D 7E unless the last byte
  // sent was already an escape.
  if (s.fate == kLineCut && s.lastOut != kEscape) Put(s, kEscape, out);  // 7D 7E: an abort
  Put(s, byte, out);
  s.fate = -1;
}

// From the box: frames, flags between them, and whatever the box's own
// faults put out; the fate is decided at a frame's first data byte.
void LineFaultDriver::ToTool(uint8_t byte, std::vector<uint8_t>& out) {
  Stream& s = toTool_;
  // Every flag closes any open frame and always passes, even for a dropped frame, so a drop in
  // this direction removes only the data bytes.
  if (byte == kFlag) {
    if (s.inFrame && s.fate == kLineCut && s.lastOut != kEscape) Put(s, kEscape, out);
    s.inFrame = false;
    s.fate = -1;
    Put(s, byte, out);
    return;
  }
  if (!s.inFrame) {
    s.inFrame = true;
    s.fate = Decide(s);
    if (s.fate == kLineGarbage) {
      // Garbage and a flag before the frame's first byte: a frame of its own,
      // and the flag opens this frame again.
      Garbage(out);
      // Garbage ends in a flag pushed directly, so lastOut is set to match as if that flag had
      // gone through Put.
      s.lastOut = kFlag;
    }
  }
  Data(s, byte, out);
}

platform::FtStatus LineFaultDriver::Write(platform::FtHandle h, const uint8_t* bytes, uint32_t count,
                                          uint32_t* written) {
  std::vector<uint8_t> out;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // The frame state is changed under the lock; the forwarding happens after the lock is
    // released.
    for (uint32_t i = 0; i < count; ++i) ToBox(bytes[i], out);
  }
  uint32_t n = 0;
  const platform::FtStatus status = ForwardingDriver::Write(h, out.data(), static_cast<uint32_t>(out.size()), &n);
  // The damaged stream differs in length from the caller's bytes, so on success the caller's full
  // count is reported as written.
  if (written != nullptr) *written = status == platform::kFtOk ? count : 0;
  return status;
}

// Moves what the box sent through the line into pending_.
platform::FtStatus LineFaultDriver::Pull(platform::FtHandle h) {
  uint32_t rx = 0;
  platform::FtStatus status = ForwardingDriver::GetQueueStatus(h, &rx);
  // Only what the inner queue reports is read, and nothing is read when it reports none.
  if (status != platform::kFtOk || rx == 0) return status;
  std::vector<uint8_t> in(rx), out;
  uint32_t n = 0;
  status = ForwardingDriver::Read(h, in.data(), rx, &n);
  if (status != platform::kFtOk) return status;
  out.reserve(n + 32);
  std::lock_guard<std::mutex> lock(lock_);
  for (uint32_t i = 0; i < n; ++i) ToTool(in[i], out);
  pending_.insert(pending_.end(), out.begin(), out.end());
  return status;
}

platform::FtStatus LineFaultDriver::GetStatus(platform::FtHandle h, uint32_t* rx, uint32_t* tx, uint32_t* events) {
  // The inner receive count is not asked for, because the tool must see the damaged bytes waiting
  // in pending_ instead.
  const platform::FtStatus status = ForwardingDriver::GetStatus(h, nullptr, tx, events);
  if (status != platform::kFtOk) return status;
  const platform::FtStatus pulled = Pull(h);
  if (pulled != platform::kFtOk) return pulled;
  std::lock_guard<std::mutex> lock(lock_);
  if (rx != nullptr) *rx = static_cast<uint32_t>(pending_.size());
  return status;
}

platform::FtStatus LineFaultDriver::GetQueueStatus(platform::FtHandle h, uint32_t* rx) {
  // A null count is rejected before any pull.
  if (rx == nullptr) return platform::kFtInvalidParameter;
  return GetStatus(h, rx, nullptr, nullptr);
}

platform::FtStatus LineFaultDriver::Read(platform::FtHandle h, uint8_t* buffer, uint32_t count, uint32_t* read) {
  // Pulling first lets each call see the newest bytes from the box.
  const platform::FtStatus pulled = Pull(h);
  if (pulled != platform::kFtOk) return pulled;
  std::lock_guard<std::mutex> lock(lock_);
  const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(pending_.size()));
  std::copy(pending_.begin(), pending_.begin() + n, buffer);
  pending_.erase(pending_.begin(), pending_.begin() + n);
  // Only the bytes actually handed to the tool are fed to the receiver, so a frame's time is when
  // the tool read its last byte.
  if (watching_) {
    for (uint32_t i = 0; i < n; ++i) watch_.Feed(buffer[i], &LineFaultDriver::Watched, this);
  }
  *read = n;
  return platform::kFtOk;
}

platform::FtStatus LineFaultDriver::Close(platform::FtHandle h) {
  {
    // Bytes not yet read are dropped and both streams leave their frame, so a new handle starts at
    // a frame boundary. The fault counts are kept.
    std::lock_guard<std::mutex> lock(lock_);
    pending_.clear();
    watch_.Reset();
    for (Stream* s : {&toBox_, &toTool_}) {
      s->inFrame = false;
      s->fate = -1;
    }
  }
  return ForwardingDriver::Close(h);
}

}  // namespace qelgui::soak
