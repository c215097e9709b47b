/*
 * Builds CAN trace messages as byte vectors. Each starts with a seven-byte head: 6F 4D, the kind,
 * then the time stamp in little-endian order. A frame adds four identifier bytes, a length code
 * and its data.
 */
#include "emulator/can_trace_script.h"

#include <algorithm>

namespace qelgui::emu {
namespace {

std::vector<uint8_t> Head(uint8_t kind, int32_t timestampMs) {
  const auto stamp = static_cast<uint32_t>(timestampMs);
  return {0x6F, 0x4D, kind, static_cast<uint8_t>(stamp), static_cast<uint8_t>(stamp >> 8),
          static_cast<uint8_t>(stamp >> 16), static_cast<uint8_t>(stamp >> 24)};
}

}  // namespace

std::vector<uint8_t> CanFrameTrace(int32_t timestampMs, uint32_t id, bool extended,
                                   const std::vector<uint8_t>& data, int dlc) {
  std::vector<uint8_t> m = Head(0, timestampMs);
  if (extended) {
    id &= 0x1FFFFFFFu;
    m.push_back(static_cast<uint8_t>(id >> 21));
    // SIDL holds identifier bits 20..18 in its top three bits, 0x08 as the extended flag and bits
    // 17..16 at the bottom; e.g. id 0x1FFFFFFF gives 0xEB.
    m.push_back(static_cast<uint8_t>(((id >> 18) & 7u) << 5 | 0x08u | ((id >> 16) & 3u)));
    m.push_back(static_cast<uint8_t>(id >> 8));
    m.push_back(static_cast<uint8_t>(id));
  } else {
    id &= 0x7FFu;
    m.push_back(static_cast<uint8_t>(id >> 3));
    m.push_back(static_cast<uint8_t>((id & 7u) << 5));
    m.push_back(0);
    m.push_back(0);
  }
  const size_t sent = std::min<size_t>(data.size(), 8);
  // A negative dlc takes the count of bytes sent; either way only the low four bits are kept.
  m.push_back(static_cast<uint8_t>((dlc >= 0 ? dlc : static_cast<int>(sent)) & 0x0F));
  m.insert(m.end(), data.begin(), data.begin() + sent);
  return m;
}

std::vector<uint8_t> MessageErrorTrace(int32_t timestampMs) { return Head(1, timestampMs); }

std::vector<uint8_t> CanErrorTrace(int32_t timestampMs, uint8_t errorCode) {
  std::vector<uint8_t> m = Head(2, timestampMs);
  m[6] = errorCode;
  return m;
}

}  // namespace qelgui::emu
