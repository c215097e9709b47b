// The E2P configuration image: register-patch record lists in three areas and
// the CAN and life-cycle area with its check value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/switchlib/can_types.h"

constexpr size_t kRecordSize = 13;

struct RegisterRecord {
  uint8_t bytes[kRecordSize] = {};

  uint8_t operation() const { return bytes[0] >> 4; }
  uint8_t storedLength() const { return bytes[0] & 0x0F; }
  bool isHead() const { return bytes[0] >> 4 == 0 && bytes[1] == 0xBB && bytes[2] == 0xCC; }
  bool isEnd() const { return bytes[0] >> 4 == 1 && bytes[1] == 0xEE && bytes[2] == 0xCC; }
};

enum RecordOp : uint8_t { kOpHead = 0, kOpEnd = 1, kOpWrite = 3, kOpAnd = 4, kOpOr = 5, kOpTable = 6 };

RegisterRecord MakeHeadRecord();
RegisterRecord MakeEndRecord();
// Operations 3, 4, 5: device, register, 16-bit operand.
RegisterRecord MakeRegisterRecord(RecordOp op, uint8_t device, uint8_t reg, uint16_t operand);
// Operation 6: table id, entry index, entrySize (at most 9) data bytes.
RegisterRecord MakeTableRecord(uint8_t tableId, uint16_t index, const uint8_t* data, size_t entrySize);

// The records that make one value persistent, per list.
struct RegisterRecordLists {
  std::vector<RegisterRecord> switchRecords;
  std::vector<RegisterRecord> phy1Records;  // PHY 0x18
  std::vector<RegisterRecord> phy2Records;  // PHY 0x19
};

// Areas (first and last address, inclusive).
struct E2pArea {
  uint16_t first;
  uint16_t last;
};
constexpr E2pArea kSwitchArea{0x200, 0x61F};
constexpr E2pArea kPhy1Area{0x620, 0x70F};
constexpr E2pArea kPhy2Area{0x710, 0x7FF};
constexpr uint16_t kLcBitTimingAddress = 0x800;
constexpr uint16_t kLcFilterAddress = 0x80B;
constexpr uint16_t kLcBlockAddress = 0x82D;
constexpr uint16_t kLcCheckAddress = 0x83D;

// Bytes a list of records takes in the E2P (the sum of the stored lengths).
size_t e2p_cfg_size(const RegisterRecord* list, size_t count);

// How far the write of one E2P area came.
enum class AreaWrite {
  Written,    // whole; a list with its head record written last
  Refused,    // nothing sent: a list without head or end, or one that does not fit
  Unchanged,  // its first write was not taken (no answer, or nothing written): the area is as it was
  Cut,        // cut short after its first write changed it: a list area holds no list the box
              // runs (its head is invalid), the CAN and life-cycle area no good check value
};

// Writes a list that starts with a head record and ends with an end record.
// The limit is the area's last address, which is never written. A list that
// does not fit is not written at all. The head is made invalid first and
// written last, and the first write the box does not take (no answer, or a
// count other than the bytes sent) ends the list: a write cut short leaves
// the area either as it was or holding no list the box runs.
AreaWrite e2p_cfg_write(const RegisterRecord* list, size_t count, uint16_t start, uint16_t limit);
AreaWrite e2p_cfg_write(const std::vector<RegisterRecord>& list, uint16_t start, uint16_t limit);

// Reads a list back into at most capacity records. Returns 0 and sets *count,
// or -1 when the area does not begin with a head record. Stops at the end
// record, at the limit, at capacity, on a failed read and on a stored length
// of 0 or above 13.
int e2p_cfg_read(RegisterRecord* buffer, size_t capacity, uint16_t start, uint16_t limit, size_t* count);

// The built-in default lists (head, records, end).
const std::vector<RegisterRecord>& default_switch_list();
const std::vector<RegisterRecord>& default_phy_list(uint8_t phy);  // 0x18 or 0x19

// Writes the three default lists, in area order; 0, or -1 at the first list
// not written whole (the areas after it are not written).
int cfg_write_defaults();

// Check value over the three CAN and life-cycle blocks.
uint16_t lc_check_value(const BitTimingRecord& bitTiming, const CanFilterBlock& filters,
                        const LifeCycleBlock& lifeCycle);
// Writes the CAN and life-cycle area, its check value last; 0, or -1 at the
// first write the box does not take. `how`, when given, tells how far it came
// (Written, Unchanged or Cut).
int e2p_lc_cfg_write(const BitTimingRecord& bitTiming, const CanFilterBlock& filters,
                     const LifeCycleBlock& lifeCycle, AreaWrite* how = nullptr);
