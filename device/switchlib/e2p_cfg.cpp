#include "device/switchlib/e2p_cfg.h"

#include <algorithm>
#include <cstring>

#include "device/switchlib/hdlc.h"
#include "device/switchlib/request.h"

RegisterRecord MakeHeadRecord() {
  RegisterRecord r;
  r.bytes[0] = 0x03;
  r.bytes[1] = 0xBB;
  r.bytes[2] = 0xCC;
  return r;
}

RegisterRecord MakeEndRecord() {
  RegisterRecord r;
  r.bytes[0] = 0x13;
  r.bytes[1] = 0xEE;
  r.bytes[2] = 0xCC;
  return r;
}

RegisterRecord MakeRegisterRecord(RecordOp op, uint8_t device, uint8_t reg, uint16_t operand) {
  RegisterRecord r;
  r.bytes[0] = static_cast<uint8_t>(op << 4 | 5);
  r.bytes[1] = device;
  r.bytes[2] = reg;
  r.bytes[3] = static_cast<uint8_t>(operand & 0xFF);
  r.bytes[4] = static_cast<uint8_t>(operand >> 8);
  return r;
}

RegisterRecord MakeTableRecord(uint8_t tableId, uint16_t index, const uint8_t* data, size_t entrySize) {
  RegisterRecord r;
  r.bytes[0] = 0x6D;
  r.bytes[1] = tableId;
  r.bytes[2] = static_cast<uint8_t>(index & 0xFF);
  r.bytes[3] = static_cast<uint8_t>(index >> 8);
  std::memcpy(r.bytes + 4, data, std::min<size_t>(entrySize, 9));
  return r;
}

size_t e2p_cfg_size(const RegisterRecord* list, size_t count) {
  size_t size = 0;
  for (size_t i = 0; i < count; ++i) {
    size += list[i].storedLength();
    if (list[i].isEnd()) break;
  }
  return size;
}

namespace {

constexpr uint8_t kHeadLength = 3;  // 03 BB CC: the box reads the records from the fourth byte on

enum class Taken { Whole, Nothing, Part };

// One E2P write, and what the box says it did with it. A write left without
// an answer is taken as not done: the box was not there to do it.
Taken WriteBlock(uint16_t address, const uint8_t* bytes, uint16_t n) {
  uint16_t written = n;
  if (e2p_write(address, bytes, &written) != kReqOk) return Taken::Nothing;
  if (written == n) return Taken::Whole;
  return written == 0 ? Taken::Nothing : Taken::Part;
}

}  // namespace

AreaWrite e2p_cfg_write(const RegisterRecord* list, size_t count, uint16_t start, uint16_t limit) {
  if (count == 0 || !list[0].isHead() || list[0].storedLength() != kHeadLength) return AreaWrite::Refused;
  // The list must be whole (ended) and fit before the limit: a list cut at
  // the limit would lose its end record, and the box would read past it.
  const auto end = std::find_if(list, list + count, [](const RegisterRecord& r) { return r.isEnd(); });
  if (end == list + count) return AreaWrite::Refused;
  const size_t records = static_cast<size_t>(end - list) + 1;
  if (limit < start || e2p_cfg_size(list, records) > static_cast<size_t>(limit - start)) return AreaWrite::Refused;

  // The box runs a list only behind a good head record. The head is made
  // invalid first and written last, and the list ends at the first write the
  // box does not take: a write cut short leaves the area as it was (its
  // first write not taken) or without a list the box runs, never the new
  // records in front of the rest of the list before them. Nothing is gained
  // by going on after a failure: the head stays invalid, and a box that has
  // stopped answering would hold the caller for every record's time-out.
  static const uint8_t kInvalidHead[kHeadLength] = {0xFF, 0xFF, 0xFF};
  switch (WriteBlock(start, kInvalidHead, kHeadLength)) {
    case Taken::Nothing: return AreaWrite::Unchanged;
    case Taken::Part: return AreaWrite::Cut;
    case Taken::Whole: break;
  }
  uint16_t address = static_cast<uint16_t>(start + kHeadLength);
  for (size_t i = 1; i < records; ++i) {
    const uint8_t n = list[i].storedLength();
    if (n >= 2 && n <= kRecordSize && WriteBlock(address, list[i].bytes, n) != Taken::Whole) return AreaWrite::Cut;
    address = static_cast<uint16_t>(address + n);
  }
  return WriteBlock(start, list[0].bytes, kHeadLength) == Taken::Whole ? AreaWrite::Written : AreaWrite::Cut;
}

AreaWrite e2p_cfg_write(const std::vector<RegisterRecord>& list, uint16_t start, uint16_t limit) {
  return e2p_cfg_write(list.data(), list.size(), start, limit);
}

int e2p_cfg_read(RegisterRecord* buffer, size_t capacity, uint16_t start, uint16_t limit, size_t* count) {
  *count = 0;
  uint16_t address = start;
  while (*count < capacity) {
    RegisterRecord& record = buffer[*count];
    record = RegisterRecord{};
    bool whole = false;
    if (address + 1 < limit) {
      uint16_t got = 1;
      if (e2p_read(address, record.bytes, &got) == kReqOk && got == 1) {
        const uint8_t n = record.storedLength();
        if (n >= 1 && n <= kRecordSize && address + n <= limit) {
          uint16_t rest = static_cast<uint16_t>(n - 1);
          whole = rest == 0 || (e2p_read(static_cast<uint16_t>(address + 1), record.bytes + 1, &rest) == kReqOk &&
                                rest == n - 1);
        }
      }
    }
    if (*count == 0 && !(whole && record.isHead())) return -1;
    if (!whole) return 0;  // a failed read or a length that cannot be: the list ends here
    ++*count;
    if (record.isEnd()) return 0;
    address = static_cast<uint16_t>(address + record.storedLength());
    if (address >= limit) return 0;
  }
  return 0;
}

namespace {

std::vector<RegisterRecord> BuildPhyList(uint8_t phy) {
  static constexpr uint16_t kWrites[40][2] = {
      {0x17, 0x0F93}, {0x15, 0x107F}, {0x17, 0x0F90}, {0x15, 0x0001}, {0x00, 0x3000}, {0x00, 0x0200},
      {0x18, 0x0C00}, {0x17, 0x0F90}, {0x15, 0x0000}, {0x00, 0x0100}, {0x17, 0x0001}, {0x15, 0x0027},
      {0x17, 0x000E}, {0x15, 0x9B52}, {0x17, 0x000F}, {0x15, 0xA04D}, {0x17, 0x0F90}, {0x15, 0x0001},
      {0x17, 0x0F92}, {0x15, 0x9225}, {0x17, 0x000A}, {0x15, 0x0323}, {0x00, 0x0208}, {0x17, 0x0FFD},
      {0x15, 0x1C3F}, {0x17, 0x0FFE}, {0x15, 0x1C3F}, {0x17, 0x0F99}, {0x15, 0x7180}, {0x17, 0x0F9A},
      {0x15, 0x34C0}, {0x18, 0xF167}, {0x17, 0x0F0E}, {0x15, 0x0800}, {0x17, 0x0F9F}, {0x15, 0x0000},
      {0x1C, 0xAC81}, {0x1C, 0x8A03}, {0x1C, 0xB4E5}, {0x1C, 0xB863},
  };
  std::vector<RegisterRecord> list{MakeHeadRecord()};
  for (const auto& w : kWrites) {
    list.push_back(MakeRegisterRecord(kOpWrite, phy, static_cast<uint8_t>(w[0]), w[1]));
  }
  list.push_back(MakeEndRecord());
  return list;
}

}  // namespace

const std::vector<RegisterRecord>& default_switch_list() {
  static const std::vector<RegisterRecord> list{MakeHeadRecord(), MakeRegisterRecord(kOpOr, 0x06, 0xDF, 0x0040),
                                                MakeEndRecord()};
  return list;
}

const std::vector<RegisterRecord>& default_phy_list(uint8_t phy) {
  static const std::vector<RegisterRecord> phy1 = BuildPhyList(0x18);
  static const std::vector<RegisterRecord> phy2 = BuildPhyList(0x19);
  return phy == 0x19 ? phy2 : phy1;
}

int cfg_write_defaults() {
  // In area order, up to the first list not written whole.
  if (e2p_cfg_write(default_switch_list(), kSwitchArea.first, kSwitchArea.last) != AreaWrite::Written) return -1;
  if (e2p_cfg_write(default_phy_list(0x18), kPhy1Area.first, kPhy1Area.last) != AreaWrite::Written) return -1;
  if (e2p_cfg_write(default_phy_list(0x19), kPhy2Area.first, kPhy2Area.last) != AreaWrite::Written) return -1;
  return 0;
}

uint16_t lc_check_value(const BitTimingRecord& bitTiming, const CanFilterBlock& filters,
                        const LifeCycleBlock& lifeCycle) {
  uint16_t fcs = fcs16_update(kFcsInit, bitTiming.bytes, sizeof bitTiming.bytes);
  fcs = fcs16_update(fcs, filters.bytes, sizeof filters.bytes);
  return fcs16_update(fcs, lifeCycle.bytes, sizeof lifeCycle.bytes);
}

int e2p_lc_cfg_write(const BitTimingRecord& bitTiming, const CanFilterBlock& filters,
                     const LifeCycleBlock& lifeCycle, AreaWrite* how) {
  AreaWrite unused;
  AreaWrite& result = how ? *how : unused;
  // The box loads the area at its start only behind a good check value,
  // written last: an area cut short after its first write is ignored, and
  // the box takes its defaults. The bit timing (11 bytes) is one write.
  result = AreaWrite::Unchanged;
  switch (WriteBlock(kLcBitTimingAddress, bitTiming.bytes, sizeof bitTiming.bytes)) {
    case Taken::Nothing: return -1;
    case Taken::Part: result = AreaWrite::Cut; return -1;
    case Taken::Whole: break;
  }
  result = AreaWrite::Cut;
  if (e2p_write_chunked(filters.bytes, kLcFilterAddress, sizeof filters.bytes) != 0) return -1;
  if (e2p_write_chunked(lifeCycle.bytes, kLcBlockAddress, sizeof lifeCycle.bytes) != 0) return -1;
  const uint16_t check = lc_check_value(bitTiming, filters, lifeCycle);
  const uint8_t bytes[2] = {static_cast<uint8_t>(check & 0xFF), static_cast<uint8_t>(check >> 8)};
  if (WriteBlock(kLcCheckAddress, bytes, sizeof bytes) != Taken::Whole) return -1;
  result = AreaWrite::Written;
  return 0;
}
