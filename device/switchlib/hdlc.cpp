/*
 * Encodes frames with flags, escapes and a complemented FCS-16 from a compile-time table, and
 * sends each under one lock through whichever output hook is set. A receiver state machine strips
 * escapes, keeps the running check and hands each good frame, without its check bytes, to a sink;
 * the process-wide receiver forwards to hdlc_frame_in.
 */
#include "device/switchlib/hdlc.h"

#include <mutex>

HdlcByteOut hdlc_byte_out = nullptr;
HdlcFrameIn hdlc_frame_in = nullptr;
HdlcWireOut hdlc_wire_out = nullptr;

namespace {

// RFC 1662 FCS-16 table: polynomial 0x8408 in reflected form.
constexpr uint16_t MakeEntry(uint16_t b) {
  uint16_t v = b;
  for (int i = 0; i < 8; ++i) v = (v & 1) ? static_cast<uint16_t>((v >> 1) ^ 0x8408) : static_cast<uint16_t>(v >> 1);
  return v;
}
struct FcsTable {
  uint16_t entry[256];
  constexpr FcsTable() : entry() {
    for (int i = 0; i < 256; ++i) entry[i] = MakeEntry(static_cast<uint16_t>(i));
  }
};
constexpr FcsTable kFcsTable;
// Known entries of the standard table guard the constexpr build.
static_assert(kFcsTable.entry[1] == 0x1189 && kFcsTable.entry[255] == 0x0F78, "FCS-16 table");

inline uint16_t FcsStep(uint16_t fcs, uint8_t b) {
  return static_cast<uint16_t>((fcs >> 8) ^ kFcsTable.entry[(fcs ^ b) & 0xFF]);
}

// A flag or escape byte becomes 7D followed by the byte XOR 0x20, so 7E goes out as 7D 5E; out
// needs room for two bytes.
inline size_t PutEscaped(uint8_t b, uint8_t* out) {
  if (b == kHdlcFlag || b == kHdlcEscape) {
    out[0] = kHdlcEscape;
    out[1] = static_cast<uint8_t>(b ^ 0x20);
    return 2;
  }
  out[0] = b;
  return 1;
}

std::mutex senderLock;  // held from the opening to the closing flag of one frame
HdlcReceiver linkReceiver;

void DeliverToHook(void*, const uint8_t* message, uint8_t length) {
  if (hdlc_frame_in != nullptr) hdlc_frame_in(message, length);
}

}  // namespace

uint16_t fcs16_update(uint16_t fcs, const uint8_t* data, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i) fcs = FcsStep(fcs, data[i]);
  return fcs;
}

size_t hdlc_encode(const uint8_t* message, uint8_t length, uint8_t* out) {
  size_t n = 0;
  uint16_t fcs = kFcsInit;
  out[n++] = kHdlcFlag;
  for (uint8_t i = 0; i < length; ++i) {
    fcs = FcsStep(fcs, message[i]);
    n += PutEscaped(message[i], out + n);
  }
  // The check covers the unescaped message, is complemented and goes out low byte first, escaped
  // like data; an empty message encodes as 7E 00 00 7E.
  fcs = static_cast<uint16_t>(~fcs);
  n += PutEscaped(static_cast<uint8_t>(fcs & 0xFF), out + n);
  n += PutEscaped(static_cast<uint8_t>(fcs >> 8), out + n);
  out[n++] = kHdlcFlag;
  return n;
}

bool hdlc_tx_frame(const uint8_t* message, uint8_t length) {
  // Sized for a 255-byte message; encoding happens before the lock, so only the writes are
  // serialized.
  uint8_t wire[hdlc_max_encoded(255)];
  const size_t n = hdlc_encode(message, length, wire);
  std::lock_guard<std::mutex> lock(senderLock);
  if (hdlc_wire_out != nullptr) return hdlc_wire_out(wire, n);
  // With neither hook set the frame is not sent, yet it is reported as taken.
  if (hdlc_byte_out == nullptr) return true;
  for (size_t i = 0; i < n; ++i) hdlc_byte_out(wire[i]);
  return true;
}

void hdlc_rx_byte(uint8_t byte) { linkReceiver.Feed(byte, DeliverToHook, nullptr); }

void hdlc_rx_reset() { linkReceiver.Reset(); }

void HdlcReceiver::Reset() {
  held_ = 0;
  fcs_ = kFcsInit;
  escape_ = false;
  overlong_ = false;
}

bool HdlcReceiver::Feed(uint8_t byte, Sink sink, void* context) {
  if (byte == kHdlcFlag) {
    bool delivered = false;
    if (escape_) {
      escape_ = false;  // 7D 7E: abort the frame in progress
    } else if (held_ >= 2 && fcs_ == kFcsGood && !overlong_) {
      sink(context, buffer_, static_cast<uint8_t>(held_ - 2));
      delivered = true;
    }
    held_ = 0;
    fcs_ = kFcsInit;
    overlong_ = false;
    return delivered;
  }
  if (escape_) {
    escape_ = false;
    byte ^= 0x20;
  } else if (byte == kHdlcEscape) {
    escape_ = true;
    return false;
  }
  if (held_ >= kHdlcBufferSize) {
    // Overlong: start over with the check spoiled. The running check could
    // still come out good by chance at the closing flag, so the frame is
    // also marked never to be delivered.
    held_ = 0;
    fcs_ = static_cast<uint16_t>(~fcs_);
    overlong_ = true;
    return false;
  }
  buffer_[held_++] = byte;
  fcs_ = FcsStep(fcs_, byte);
  return false;
}
