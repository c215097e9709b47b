/*
 * Turns the CAN page's values into the fixed-size byte blocks of can_types.h and back, and parses
 * the numbers typed into the page. Every multi-byte field goes through PutLe32 or GetLe32 at a
 * fixed offset, least significant byte first, so no block depends on struct layout or host byte
 * order. Bit-timing records hold eight field bytes plus three CNF bytes packed from them; presets
 * and matching look at the field bytes only.
 */
#include "device/switchlib/can_records.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

// 0x12345678 is written as 78 56 34 12.
void PutLe32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLe32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
         static_cast<uint32_t>(in[3]) << 24;
}

// Only bytes 0 to 7 are filled; the CNF bytes keep the record's zero initialiser.
BitTimingRecord Preset(uint8_t sjw, uint8_t brp, uint8_t btl, uint8_t sam, uint8_t ps1, uint8_t prop, uint8_t wak,
                       uint8_t ps2) {
  BitTimingRecord r;
  const uint8_t fields[kBitTimingFields] = {sjw, brp, btl, sam, ps1, prop, wak, ps2};
  std::memcpy(r.bytes, fields, sizeof fields);
  return r;
}

// Letters map to 10 to 35 and anything else to 99, so a character outside the base fails the digit
// >= base test in ReadNumberField.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

}  // namespace

const BitTimingRecord BitTimingPresets[kBitTimingPresetCount] = {
    Preset(0, 4, 0, 0, 7, 2, 0, 7),  // 100
    Preset(0, 3, 0, 0, 7, 0, 0, 5),  // 125
    Preset(0, 1, 0, 0, 7, 0, 0, 5),  // 250
    Preset(0, 0, 0, 0, 7, 7, 0, 7),  // 320
    Preset(0, 1, 1, 0, 2, 0, 0, 2),  // 500
    Preset(0, 0, 0, 0, 2, 0, 0, 2),  // 1000
};

BitTimingRecord BuildBitTiming(const BitTimingFields& f) {
  BitTimingRecord r;
  uint8_t* b = r.bytes;
  b[kBtSjw] = f.sjw;
  b[kBtBrp] = f.brp;
  b[kBtBtlMode] = f.btlMode;
  b[kBtSam] = f.sam;
  b[kBtPhaseSeg1] = f.phaseSeg1;
  b[kBtPropSeg] = f.propSeg;
  b[kBtWakFil] = f.wakFil;
  b[kBtPhaseSeg2] = f.phaseSeg2;
  // Example, sjw 1 and brp 4: 0x40 | 0x04 gives CNF1 0x44.
  b[kBtCnf1] = static_cast<uint8_t>((f.sjw & 0x03) << 6 | (f.brp & 0x3F));
  // Bit 7 BTL mode, bit 6 SAM, bits 5..3 phase segment 1, bits 2..0 propagation; the 500 preset's
  // fields (1, 0, 2, 0) give 0x90.
  b[kBtCnf2] = static_cast<uint8_t>((f.btlMode & 0x01) << 7 | (f.sam & 0x01) << 6 | (f.phaseSeg1 & 0x07) << 3 |
                                    (f.propSeg & 0x07));
  // Bit 6 wake-up filter and bits 2..0 phase segment 2; the other bits stay 0.
  b[kBtCnf3] = static_cast<uint8_t>((f.wakFil & 0x01) << 6 | (f.phaseSeg2 & 0x07));
  return r;
}

bool SameBitTimingFields(const BitTimingRecord& a, const BitTimingRecord& b) {
  return std::memcmp(a.bytes, b.bytes, kBitTimingFields) == 0;
}

int MatchBitTimingPreset(const BitTimingRecord& record) {
  for (int i = 0; i < kBitTimingPresetCount; ++i) {
    if (SameBitTimingFields(record, BitTimingPresets[i])) return i;
  }
  return kBitTimingPresetCount;
}

CanFilterBlock BuildCanFilterBlock(bool specificIds, uint8_t idType, uint32_t mask, uint32_t filter1,
                                   uint32_t filter2) {
  // Every byte the code below does not write, including filters 4 and 5, stays 0.
  CanFilterBlock block;  // all zero
  uint8_t* b = block.bytes;
  if (!specificIds) {
    b[kRxMode0] = kRxAnyMessage;
    b[kRxMode1] = kRxAnyMessage;
    return block;
  }
  b[kRxMode0] = idType;
  b[kRxMode1] = idType;
  PutLe32(b + kRxMask0, mask);
  PutLe32(b + kRxFilter0, filter1);
  PutLe32(b + kRxFilter1, filter2);
  PutLe32(b + kRxMask1, mask);
  PutLe32(b + kRxFilter2, filter1);
  PutLe32(b + kRxFilter3, filter2);
  return block;
}

uint32_t CanFilterField(const CanFilterBlock& block, CanFilterOffset offset) {
  // The mode fields are single bytes; every other offset reads four little-endian bytes.
  if (offset == kRxMode0 || offset == kRxMode1) return block.bytes[offset];
  return GetLe32(block.bytes + offset);
}

LifeCycleBlock BuildLifeCycleBlock(const LifeCycleValues& v) {
  LifeCycleBlock block;
  uint8_t* b = block.bytes;
  // Layout: byte 0 wake source, 1-4 time to sleep, 5 specific IDs, 6-9 pulse width, 10-13
  // threshold, 14 spare, 15 CAN mode; 16 bytes in all.
  b[0] = v.wakeSource;
  PutLe32(b + 1, v.timeToSleep);
  b[5] = v.specificIds;
  PutLe32(b + 6, v.pulseWidth);
  PutLe32(b + 10, v.pulseThreshold);
  b[14] = v.spare;
  b[15] = v.canMode;
  return block;
}

uint32_t ReadNumberField(const std::string& text, int base) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // A prefix counts only when a hexadecimal digit follows it; "0x" alone
  // reads as the digit 0.
  if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      DigitValue(text[i + 2]) < 16) {
    i += 2;
  }
  // The magnitude, held back from growing once it is past the clamp.
  constexpr uint64_t kLimit = uint64_t{1} << 32;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit >= base) break;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Clamping at 2^32 keeps the uint64 product from overflowing on long input and still lies
    // beyond both ends of the signed 32-bit range, so the clamps below give the same result.
    if (magnitude > kLimit) magnitude = kLimit;
  }
  int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  // Example: "-10" in base 10 gives -10, pattern 0xFFFFFFF6.
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}
