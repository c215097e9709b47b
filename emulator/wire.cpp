/*
 * Builds byte sequences as the box would put them on the line: frames from the shared HDLC
 * encoder, frames with a wrong check value assembled by hand with the same escaping, random
 * filler, a frame too long for a receiver, and a frame interrupted by an abort. GarbageBytes runs
 * each draw through a real HdlcReceiver and keeps only filler that the receiver does not take for
 * a frame.
 */
#include "emulator/wire.h"

#include <algorithm>

#include "device/switchlib/hdlc.h"

namespace qelgui::emu {
namespace {

// A flag or escape byte b goes out as the escape followed by b XOR 0x20, so neither value appears
// raw inside the frame.
void PutEscaped(std::vector<uint8_t>& out, uint8_t b) {
  if (b == kHdlcFlag || b == kHdlcEscape) {
    out.push_back(kHdlcEscape);
    out.push_back(static_cast<uint8_t>(b ^ 0x20));
  } else {
    out.push_back(b);
  }
}

void Sink(void* context, const uint8_t*, uint8_t) { *static_cast<bool*>(context) = true; }

// True when a receiver that has just seen a flag would deliver a frame from
// these bytes followed by a flag.
bool WouldDeliver(const std::vector<uint8_t>& bytes) {
  HdlcReceiver receiver;
  receiver.Reset();
  bool delivered = false;
  receiver.Feed(kHdlcFlag, Sink, &delivered);
  for (uint8_t b : bytes) receiver.Feed(b, Sink, &delivered);
  receiver.Feed(kHdlcFlag, Sink, &delivered);
  return delivered;
}

// Unsigned arithmetic wraps modulo 2^32, and only the top byte is returned.
uint8_t NextRandom(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return static_cast<uint8_t>(seed >> 24);
}

}  // namespace

std::vector<uint8_t> EncodeFrame(const std::vector<uint8_t>& message) {
  const uint8_t length = static_cast<uint8_t>(std::min<size_t>(message.size(), 255));
  std::vector<uint8_t> out(hdlc_max_encoded(length));
  // The buffer is sized for the worst case, then shrunk to the bytes actually written.
  out.resize(hdlc_encode(message.data(), length, out.data()));
  return out;
}

std::vector<uint8_t> EncodeFrameBadFcs(const std::vector<uint8_t>& message) {
  const uint16_t length = static_cast<uint16_t>(std::min<size_t>(message.size(), 255));
  uint16_t fcs = kFcsInit;
  if (length > 0) fcs = fcs16_update(fcs, message.data(), length);
  // The complement gives the FCS that a good frame carries, and the XOR flips its lowest bit; the
  // low byte goes out first.
  fcs = static_cast<uint16_t>(~fcs ^ 0x0001);
  std::vector<uint8_t> out{kHdlcFlag};
  for (uint16_t i = 0; i < length; ++i) PutEscaped(out, message[i]);
  PutEscaped(out, static_cast<uint8_t>(fcs));
  PutEscaped(out, static_cast<uint8_t>(fcs >> 8));
  out.push_back(kHdlcFlag);
  return out;
}

// The seed advances with every byte drawn, rejected ones included, so a given seed always
// reproduces the same sequence.
std::vector<uint8_t> GarbageBytes(size_t length, uint32_t& seed) {
  std::vector<uint8_t> out;
  for (;;) {
    out.clear();
    while (out.size() < length) {
      const uint8_t b = NextRandom(seed);
      if (b != kHdlcFlag && b != kHdlcEscape) out.push_back(b);
    }
    if (!WouldDeliver(out)) return out;  // a chance match of the check: draw again
  }
}

std::vector<uint8_t> OverlongFrame() {
  std::vector<uint8_t> message(68);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(0x30 + i);
  message[0] = 0xF1;
  message[1] = 0x02;
  return EncodeFrame(message);
}

std::vector<uint8_t> AbortedThenWhole(const std::vector<uint8_t>& frame) {
  // Cut after a complete byte: a cut right after an escape would turn the
  // abort into an escaped flag.
  size_t cut = std::max<size_t>(frame.size() / 2, 2);
  while (cut > 1 && frame[cut - 1] == kHdlcEscape) --cut;
  // For a 10-byte frame the cut is 5; if the byte at index 4 is an escape, the cut moves to 4.
  std::vector<uint8_t> out(frame.begin(), frame.begin() + std::min(cut, frame.size()));
  out.push_back(kHdlcEscape);
  out.push_back(kHdlcFlag);
  out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

}  // namespace qelgui::emu
