// The CAN and life-cycle blocks that travel between the CAN page, the box
// and its E2P unchanged.
#pragma once

#include <cstdint>

struct BitTimingRecord {
  uint8_t bytes[11] = {};
};
struct CanFilterBlock {
  uint8_t bytes[34] = {};
};
struct LifeCycleBlock {
  uint8_t bytes[16] = {};
};
static_assert(sizeof(BitTimingRecord) == 11 && sizeof(CanFilterBlock) == 34 && sizeof(LifeCycleBlock) == 16,
              "E2P block sizes are fixed by the box");

// Wake sources and wake-up line sub-commands.
constexpr uint8_t kWakeSourceCan = 1;
constexpr uint8_t kWakeSourceEthOn = 2;
constexpr uint8_t kWakeSourceBoth = 3;
constexpr uint8_t kWupOn = 0;
constexpr uint8_t kWupOff = 1;
constexpr uint8_t kWupTrigger = 2;
constexpr uint8_t kWupGet = 3;
