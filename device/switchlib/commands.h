// The fixed device commands: one function each, own context, 1 s time-out.
// Results: kReqOk (0) or kReqTimeout (22) unless noted; out values are
// written only on 0.
#pragma once

#include <cstdint>

#include "device/switchlib/can_types.h"
#include "device/switchlib/request.h"

int can_trace_start();
int can_trace_stop();
int can_hw_reset();
int can_cfg_apply();
int can_bit_timing_set(BitTimingRecord record);
int can_bit_timing_get(BitTimingRecord* record);  // record may be null
int can_filter_set(CanFilterBlock block);
int can_filter_get(CanFilterBlock* block);  // block may be null
int lc_sleep_get(uint32_t* timeMs, uint8_t* specificIds);  // both only when timeMs is given
int lc_sleep_set(uint32_t timeMs, uint8_t specificIds);
int lc_wake_src_set(uint8_t source);
int lc_wake_src_get(uint8_t* source);
int can_mode_set(uint8_t mode);
int can_mode_get(uint8_t* mode);
int lc_pulse_set(uint32_t widthMs, uint32_t thresholdMs);
int lc_pulse_get(uint32_t* widthMs, uint32_t* thresholdMs);
int eth_power_set(uint8_t off);  // 0 power on, 1 power off; -1 for anything else
int mdio_read(uint8_t phy, uint8_t reg, uint16_t* value);
int mdio_write(uint8_t phy, uint8_t reg, uint16_t value);
int smi_read(uint8_t reg, uint8_t* value);
int smi_write(uint8_t reg, uint8_t value);
int fw_version_get(uint8_t version[4]);
int fw_build_date_get(uint8_t date[4]);
int bl_version_get(uint8_t version[4]);
int tr_system_get(char name[31]);
int ping_turnaround(uint32_t* microseconds);
int boot_flag_set(uint8_t set);
int wup_cmd(uint8_t subCommand);  // the answer's byte (0..255), -1 without answer
