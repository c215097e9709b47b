// Frames as a box puts them on the wire, built here apart from the link's
// frame code, so that tests check the link's bytes against an independent
// computation.
#pragma once

#include <cstdint>
#include <vector>

namespace qelgui::testing {

// The link's FCS-16 bit by bit (reflected 0x8408), from 0xFFFF, not
// complemented: the check value of the E2P's CAN and life-cycle area.
inline uint16_t BitwiseFcs(const std::vector<uint8_t>& bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

// The CRC-16/X-25 of PPP framing: the same, complemented.
inline uint16_t Crc16X25(const std::vector<uint8_t>& bytes) { return static_cast<uint16_t>(~BitwiseFcs(bytes)); }

// The wire bytes of one frame carrying message: flag, the message and its
// FCS (low byte first) with 7E and 7D escaped, flag.
inline std::vector<uint8_t> WireFrame(const std::vector<uint8_t>& message) {
  std::vector<uint8_t> body = message;
  const uint16_t fcs = Crc16X25(message);
  body.push_back(static_cast<uint8_t>(fcs & 0xFF));
  body.push_back(static_cast<uint8_t>(fcs >> 8));
  std::vector<uint8_t> wire = {0x7E};
  for (uint8_t b : body) {
    if (b == 0x7E || b == 0x7D) {
      wire.push_back(0x7D);
      wire.push_back(static_cast<uint8_t>(b ^ 0x20));
    } else {
      wire.push_back(b);
    }
  }
  wire.push_back(0x7E);
  return wire;
}

}  // namespace qelgui::testing
