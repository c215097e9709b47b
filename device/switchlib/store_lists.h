// The three register-patch lists of one "Store Settings on device": head,
// the fixed default records, what the pages add, end; checked as a whole
// before anything is written.
#pragma once

#include <vector>

#include "device/switchlib/e2p_cfg.h"

struct StoreLists {
  std::vector<RegisterRecord> switchList;  // area 0x200..0x61F
  std::vector<RegisterRecord> phy1List;    // PHY 0x18, area 0x620..0x70F
  std::vector<RegisterRecord> phy2List;    // PHY 0x19, area 0x710..0x7FF
};

// Head records and the fixed default records of the three areas.
StoreLists store_lists_begin();
// Appends what a page contributes.
void store_lists_append(StoreLists& lists, const RegisterRecordLists& records);
// Appends the end records.
void store_lists_end(StoreLists& lists);

enum class StoreResult {
  Ok,
  TooLarge,     // a list does not fit its area: nothing was written
  WriteFailed,  // a write was not taken (no answer, or a count other than the bytes sent)
};
// The list (0 switch, 1 PHY 0x18, 2 PHY 0x19) that does not fit, or -1.
int store_lists_overfull(const StoreLists& lists);

// What a write of the three lists did, and to each area (switch, PHY 0x18,
// PHY 0x19): Written, Unchanged (not reached, or its first write not taken)
// or Cut (it holds no list the box runs).
struct StoreWrite {
  StoreResult result = StoreResult::Ok;
  AreaWrite areas[3] = {AreaWrite::Unchanged, AreaWrite::Unchanged, AreaWrite::Unchanged};
};
// Writes the three lists, each to its area, after checking that all fit;
// stops at the first list not written whole, so that the areas after it
// keep what they held.
StoreWrite store_lists_write(const StoreLists& lists);
