// The CAN and life-cycle records field by field: building them from the
// page's values, the speed presets, and reading the numbers typed into the
// page. Every record is built and read byte by byte, never through a
// struct's memory layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "device/switchlib/can_types.h"

// Byte positions in a BitTimingRecord.
enum BitTimingByte : size_t {
  kBtSjw = 0,        // synchronisation jump width - 1
  kBtBrp = 1,        // baud-rate prescaler ("BRP-1")
  kBtBtlMode = 2,    // 1: phase segment 2 from its own field
  kBtSam = 3,        // 1: three samples per bit
  kBtPhaseSeg1 = 4,  // phase segment 1 - 1
  kBtPropSeg = 5,    // propagation delay - 1
  kBtWakFil = 6,     // 1: wake-up filter on
  kBtPhaseSeg2 = 7,  // phase segment 2 - 1
  kBtCnf1 = 8,
  kBtCnf2 = 9,
  kBtCnf3 = 10,
};
constexpr size_t kBitTimingFields = 8;  // bytes 0-7; the CNF bytes follow

// The largest prescaler the six BRP bits of CNF1 hold.
constexpr uint8_t kMaxBrp = 63;

struct BitTimingFields {
  uint8_t sjw = 0, brp = 0, btlMode = 0, sam = 0, phaseSeg1 = 0, propSeg = 0, wakFil = 0, phaseSeg2 = 0;
};

// The record with its three CNF bytes computed from the fields. Each field
// is cut to the bits it has in its CNF byte, so that no field spills into
// its neighbour's bits (a prescaler above 63 into the SJW bits).
BitTimingRecord BuildBitTiming(const BitTimingFields& fields);

// The six speed presets "100", "125", "250", "320", "500", "1000" kbit/s;
// their CNF bytes are 0.
constexpr int kBitTimingPresetCount = 6;
extern const BitTimingRecord BitTimingPresets[kBitTimingPresetCount];
constexpr int kPreset500 = 4;
// True when the two records' timing fields (bytes 0-7) are equal; their CNF
// bytes are not compared.
bool SameBitTimingFields(const BitTimingRecord& a, const BitTimingRecord& b);
// The first preset whose bytes 0-7 equal the record's, or
// kBitTimingPresetCount ("Advanced settings") when none does.
int MatchBitTimingPreset(const BitTimingRecord& record);

// Byte offsets in a CanFilterBlock; the 32-bit fields are little-endian.
enum CanFilterOffset : size_t {
  kRxMode0 = 0,
  kRxMask0 = 1,
  kRxFilter0 = 5,
  kRxFilter1 = 9,
  kRxMode1 = 13,
  kRxMask1 = 14,
  kRxFilter2 = 18,
  kRxFilter3 = 22,
  kRxFilter4 = 26,
  kRxFilter5 = 30,
};
// ID types of a receive section.
constexpr uint8_t kRxStandardIds = 1;
constexpr uint8_t kRxExtendedIds = 2;
constexpr uint8_t kRxAnyMessage = 3;

// The block "Apply Settings" sends. Without specific IDs both sections take
// any message and every mask and filter is 0; with them both sections take
// the mask and the two filters, and filters 4 and 5 are 0.
CanFilterBlock BuildCanFilterBlock(bool specificIds, uint8_t idType, uint32_t mask, uint32_t filter1,
                                   uint32_t filter2);
uint32_t CanFilterField(const CanFilterBlock& block, CanFilterOffset offset);

// The life-cycle block of the E2P.
struct LifeCycleValues {
  uint8_t wakeSource = 0;
  uint32_t timeToSleep = 0;  // ms
  uint8_t specificIds = 0;
  uint32_t pulseWidth = 0;      // ms
  uint32_t pulseThreshold = 0;  // ms
  uint8_t spare = 0;
  uint8_t canMode = 0;
};
LifeCycleBlock BuildLifeCycleBlock(const LifeCycleValues& values);

// Reads a number typed into the page as a signed 32-bit number in base 10
// or 16: leading blanks and a sign are allowed, in base 16 also a 0x or 0X
// prefix; reading stops at the first character that is no digit of the
// base; no digit gives 0; values beyond the signed 32-bit range are clamped
// to 0x7FFFFFFF or -0x80000000. The result is the 32-bit two's-complement
// pattern ("FFFFFFFF" gives 0x7FFFFFFF, "-1" gives 0xFFFFFFFF).
uint32_t ReadNumberField(const std::string& text, int base);
