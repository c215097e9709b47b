/*
 * Wraps each box command as one request and answer on that command's RequestContext, exchanged
 * through req_transact_with while the context's transaction mutex is held. Run stores the minimum
 * answer length in answerTakes, sends the payload and hands the answer to a lambda that copies
 * fields out. Answer data starts at byte 2, after the type and command bytes, and multi-byte
 * fields are little-endian.
 */
#include "device/switchlib/commands.h"

#include <cstring>

#include "platform/clock.h"

using qelgui::platform::CalendarNow;
using qelgui::platform::CalendarTime;

namespace {

uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One fixed command: sends data on the command's context and, when an answer
// of at least minAnswer bytes arrived, lets take() read it under the
// transaction lock. An answer too short to hold what take() reads is a failure.
template <typename Take>
int Run(ReqId id, const uint8_t* data, uint32_t length, size_t minAnswer, Take take) {
  RequestContext& ctx = request_context(id);
  std::lock_guard<std::mutex> transaction(ctx.transaction);
  ctx.answerTakes = minAnswer;  // a shorter answer does not complete the request
  // Any non-OK result of the exchange is reported as kReqTimeout, and so is an answer shorter than
  // minAnswer.
  if (req_transact_with(ctx, data, length) != kReqOk || ctx.answerLength < minAnswer) return kReqTimeout;
  take(ctx.answer, ctx.answerLength);
  return kReqOk;
}

int Run(ReqId id, const uint8_t* data = nullptr, uint32_t length = 0) {
  // Two bytes, type and command; nothing beyond them is read.
  return Run(id, data, length, 2, [](const uint8_t*, size_t) {});
}

int RunByte(ReqId id, uint8_t value) { return Run(id, &value, 1); }

int ReadVersionBytes(ReqId id, uint8_t out[4], bool reversed) {
  return Run(id, nullptr, 0, 6, [&](const uint8_t* a, size_t) {
    // Answer bytes 2 to 5; reversed, 01 02 03 04 gives out 04 03 02 01.
    for (int i = 0; i < 4; ++i) out[reversed ? 3 - i : i] = a[2 + i];
  });
}

}  // namespace

int can_trace_start() { return Run(ReqId::CanTraceStart); }
int can_trace_stop() { return Run(ReqId::CanTraceStop); }
int can_hw_reset() { return Run(ReqId::CanHwReset); }
int can_cfg_apply() { return Run(ReqId::CanCfgApply); }

int can_bit_timing_set(BitTimingRecord record) {
  return Run(ReqId::CanBitTimingSet, record.bytes, sizeof record.bytes);
}

int can_bit_timing_get(BitTimingRecord* record) {
  // With a record the answer must hold 2 + 11 = 13 bytes; a null record accepts a bare 2-byte
  // answer and copies nothing.
  return Run(ReqId::CanBitTimingGet, nullptr, 0, record != nullptr ? 2 + sizeof record->bytes : 2,
             [&](const uint8_t* a, size_t) {
               if (record != nullptr) std::memcpy(record->bytes, a + 2, sizeof record->bytes);
             });
}

int can_filter_set(CanFilterBlock block) { return Run(ReqId::CanFilterSet, block.bytes, sizeof block.bytes); }

int can_filter_get(CanFilterBlock* block) {
  // 2 + 34 = 36 bytes are needed when block is given.
  return Run(ReqId::CanFilterGet, nullptr, 0, block != nullptr ? 2 + sizeof block->bytes : 2,
             [&](const uint8_t* a, size_t) {
               if (block != nullptr) std::memcpy(block->bytes, a + 2, sizeof block->bytes);
             });
}

int lc_sleep_get(uint32_t* timeMs, uint8_t* specificIds) {
  // 7 = 2 + four time bytes + one ID byte; specificIds is filled only when timeMs is also given.
  return Run(ReqId::LcSleepGet, nullptr, 0, timeMs != nullptr ? 7 : 2, [&](const uint8_t* a, size_t) {
    if (timeMs == nullptr) return;
    *timeMs = GetLe32(a + 2);
    if (specificIds != nullptr) *specificIds = a[6];
  });
}

int lc_sleep_set(uint32_t timeMs, uint8_t specificIds) {
  uint8_t data[5];
  PutLe32(data, timeMs);
  data[4] = specificIds;
  return Run(ReqId::LcSleepSet, data, sizeof data);
}

int lc_wake_src_set(uint8_t source) { return RunByte(ReqId::LcWakeSrcSet, source); }

int lc_wake_src_get(uint8_t* source) {
  // source must not be null: it is written whenever the exchange succeeds.
  return Run(ReqId::LcWakeSrcGet, nullptr, 0, 3, [&](const uint8_t* a, size_t) { *source = a[2]; });
}

int can_mode_set(uint8_t mode) { return RunByte(ReqId::CanModeSet, mode); }

int can_mode_get(uint8_t* mode) {
  return Run(ReqId::CanModeGet, nullptr, 0, 3, [&](const uint8_t* a, size_t) { *mode = a[2]; });
}

int lc_pulse_set(uint32_t widthMs, uint32_t thresholdMs) {
  uint8_t data[8];
  PutLe32(data, widthMs);
  PutLe32(data + 4, thresholdMs);
  return Run(ReqId::LcPulseSet, data, sizeof data);
}

int lc_pulse_get(uint32_t* widthMs, uint32_t* thresholdMs) {
  return Run(ReqId::LcPulseGet, nullptr, 0, 10, [&](const uint8_t* a, size_t) {
    *widthMs = GetLe32(a + 2);
    *thresholdMs = GetLe32(a + 6);
  });
}

int eth_power_set(uint8_t off) {
  // Any value other than 0 or 1 returns -1 before the context is touched.
  if (off > 1) return -1;
  // 50 10 (on) and 50 1F (off) share one context; the command byte says which.
  RequestContext& ctx = request_context(ReqId::EthPower);
  std::lock_guard<std::mutex> transaction(ctx.transaction);
  ctx.request[1] = off == 0 ? 0x10 : 0x1F;
  ctx.payloadLength = 0;
  ctx.answerTakes = 2;
  // Returns req_transact's own result, not mapped to kReqTimeout as Run does, and reads no answer
  // bytes.
  return req_transact(ctx);
}

int mdio_read(uint8_t phy, uint8_t reg, uint16_t* value) {
  const uint8_t data[4] = {phy, reg, 0, 0};
  // The value sits in answer bytes 4 and 5, low byte first.
  return Run(ReqId::MdioRead, data, sizeof data, 6, [&](const uint8_t* a, size_t) {
    *value = static_cast<uint16_t>(a[4] | a[5] << 8);
  });
}

int mdio_write(uint8_t phy, uint8_t reg, uint16_t value) {
  const uint8_t data[4] = {phy, reg, static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  return Run(ReqId::MdioWrite, data, sizeof data);
}

int smi_read(uint8_t reg, uint8_t* value) {
  const uint8_t data[2] = {reg, 0};
  // The value is answer byte 3; byte 2 is not read.
  return Run(ReqId::SmiRead, data, sizeof data, 4, [&](const uint8_t* a, size_t) { *value = a[3]; });
}

int smi_write(uint8_t reg, uint8_t value) {
  const uint8_t data[2] = {reg, value};
  return Run(ReqId::SmiWrite, data, sizeof data);
}

int fw_version_get(uint8_t version[4]) { return ReadVersionBytes(ReqId::FwVersion, version, false); }
// Firmware version bytes keep answer order; build date and bootloader version are reversed.
int fw_build_date_get(uint8_t date[4]) { return ReadVersionBytes(ReqId::BuildDate, date, true); }
int bl_version_get(uint8_t version[4]) { return ReadVersionBytes(ReqId::BlVersion, version, true); }

int tr_system_get(char name[31]) {
  return Run(ReqId::SystemName, nullptr, 0, 2, [&](const uint8_t* a, size_t length) {
    size_t n = 0;
    // At most 30 characters, stopping at a zero byte or the answer's end; name needs room for 31
    // with the terminator, and a 2-byte answer gives an empty string.
    while (n < 30 && 2 + n < length && a[2 + n] != 0) {
      name[n] = static_cast<char>(a[2 + n]);
      ++n;
    }
    name[n] = '\0';
  });
}

int ping_turnaround(uint32_t* microseconds) {
  const CalendarTime sent = CalendarNow();
  uint8_t data[8];
  PutLe32(data, static_cast<uint32_t>(sent.seconds));
  // The send time goes out as seconds, then milliseconds times 1000 as microseconds.
  PutLe32(data + 4, static_cast<uint32_t>(sent.milliseconds) * 1000u);
  return Run(ReqId::Ping, data, sizeof data, 10, [&](const uint8_t* a, size_t) {
    const CalendarTime now = CalendarNow();
    const uint32_t echoedSeconds = GetLe32(a + 2);
    // Example: sent at 100 s + 900000 us, now 101 s 50 ms: 1 * 1000000 - 900000 + 50000 = 150000
    // us. When both share a second, 0 - 900000 wraps and adding 950000 brings it back to 50000.
    const uint32_t echoedMicros = GetLe32(a + 6);
    *microseconds = (static_cast<uint32_t>(now.seconds) - echoedSeconds) * 1000000u - echoedMicros +
                    static_cast<uint32_t>(now.milliseconds) * 1000u;
  });
}

// Any nonzero set selects BootFlagSet.
int boot_flag_set(uint8_t set) { return Run(set != 0 ? ReqId::BootFlagSet : ReqId::BootFlagClear); }

int wup_cmd(uint8_t subCommand) {
  int line = -1;
  // Run's result is dropped; line stays -1 when the exchange fails or the answer is shorter than 3
  // bytes, and otherwise takes answer byte 2.
  Run(ReqId::Wup, &subCommand, 1, 3, [&](const uint8_t* a, size_t) { line = a[2]; });
  return line;
}
