// The wire time of the VLAN table read, computed apart from the link's own
// request code: the frames of one group read, request and answer, as the
// frame layer encodes them, at 10 bits per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/switchlib/hdlc.h"
#include "device/switchlib/tables.h"
#include "emulator/emulator.h"

namespace vlanwire {

constexpr double kBaud = 230400.0;
constexpr double kBitsPerByte = 10.0;  // start, 8 data, stop

inline size_t EncodedSize(const std::vector<uint8_t>& message) {
  std::vector<uint8_t> wire(hdlc_max_encoded(message.size()));
  return hdlc_encode(message.data(), static_cast<uint8_t>(message.size()), wire.data());
}

// Wire bytes of one group read: the request and the box's answer of 9 bytes.
inline size_t GroupWireBytes(uint16_t group, const std::vector<uint8_t>& groupBytes) {
  const std::vector<uint8_t> request = {0xF2, 0x04, 0x04, 0x00, 0x09, 0x00, 0x01,
                                        static_cast<uint8_t>(group & 0xFF), static_cast<uint8_t>(group >> 8), 0x07};
  std::vector<uint8_t> answer = {0xF3, 0x04};
  answer.insert(answer.end(), groupBytes.begin(), groupBytes.end());
  answer.resize(2 + kTableAnswerSize, 0);
  return EncodedSize(request) + EncodedSize(answer);
}

// Fills the box's 1024 groups: some VLANs set, a few of them with bytes that
// need escaping. Returns the wire time of reading them all, in seconds.
inline double FillVlanTable(qelgui::emu::Box& box) {
  size_t wireBytes = 0;
  for (uint16_t g = 0; g < 1024; ++g) {
    std::vector<uint8_t> bytes(7, 0);
    if (g % 8 == 0) bytes = {0x7E, 0x1D, 0x7D, 0x03, 0x00, 0x00, 0x00};
    box.Switch().SetVlanGroup(g, bytes);
    wireBytes += GroupWireBytes(g, bytes);
  }
  return static_cast<double>(wireBytes) * kBitsPerByte / kBaud;
}

}  // namespace vlanwire
