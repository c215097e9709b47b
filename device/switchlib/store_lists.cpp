/*
 * Builds and writes the three register-patch lists of one store: the switch list, PHY 0x18 and PHY
 * 0x19. store_lists_begin gives each list its head record and its fixed defaults,
 * store_lists_append adds what pages contribute, and store_lists_end closes each list with an end
 * record. Calling them in that order keeps the head first and the end last. store_lists_write
 * checks all three sizes before it writes anything, then writes each list to its area in turn.
 */
#include "device/switchlib/store_lists.h"

namespace {

// Expects defaults to hold at least its own head and end records. The range begin+1 .. end-1 then
// copies only the records between them, so the head pushed by store_lists_begin stays the list's
// first record.
void AppendDefaults(std::vector<RegisterRecord>& list, const std::vector<RegisterRecord>& defaults) {
  // The default list without its own head and end records.
  list.insert(list.end(), defaults.begin() + 1, defaults.end() - 1);
}

// Pairs a list with the area it is written to. It holds a reference, so it lives only inside the
// call that builds it from a StoreLists.
struct Target {
  const std::vector<RegisterRecord>& list;
  E2pArea area;
};

}  // namespace

StoreLists store_lists_begin() {
  StoreLists lists;
  // Heads go in before the defaults so each list starts with its head record.
  for (auto* list : {&lists.switchList, &lists.phy1List, &lists.phy2List}) list->push_back(MakeHeadRecord());
  AppendDefaults(lists.switchList, default_switch_list());
  AppendDefaults(lists.phy1List, default_phy_list(0x18));
  AppendDefaults(lists.phy2List, default_phy_list(0x19));
  return lists;
}

void store_lists_append(StoreLists& lists, const RegisterRecordLists& records) {
  lists.switchList.insert(lists.switchList.end(), records.switchRecords.begin(), records.switchRecords.end());
  lists.phy1List.insert(lists.phy1List.end(), records.phy1Records.begin(), records.phy1Records.end());
  lists.phy2List.insert(lists.phy2List.end(), records.phy2Records.begin(), records.phy2Records.end());
}

void store_lists_end(StoreLists& lists) {
  for (auto* list : {&lists.switchList, &lists.phy1List, &lists.phy2List}) list->push_back(MakeEndRecord());
}

int store_lists_overfull(const StoreLists& lists) {
  // The array index is the value store_lists_overfull returns: 0 switch, 1 PHY 0x18, 2 PHY 0x19.
  const Target targets[] = {{lists.switchList, kSwitchArea}, {lists.phy1List, kPhy1Area}, {lists.phy2List, kPhy2Area}};
  for (int i = 0; i < 3; ++i) {
    // The area's last byte is never written.
    const size_t room = static_cast<size_t>(targets[i].area.last - targets[i].area.first);
    // The first list that does not fit is returned, and the lists after it are not checked.
    if (e2p_cfg_size(targets[i].list.data(), targets[i].list.size()) > room) return i;
  }
  return -1;
}

StoreWrite store_lists_write(const StoreLists& lists) {
  StoreWrite out;
  // All three are checked before any write, so a TooLarge result leaves every area as Unchanged,
  // its default value in StoreWrite.
  if (store_lists_overfull(lists) >= 0) {
    out.result = StoreResult::TooLarge;
    return out;
  }
  const Target targets[] = {{lists.switchList, kSwitchArea}, {lists.phy1List, kPhy1Area}, {lists.phy2List, kPhy2Area}};
  for (int i = 0; i < 3; ++i) {
    out.areas[i] = e2p_cfg_write(targets[i].list, targets[i].area.first, targets[i].area.last);
    if (out.areas[i] != AreaWrite::Written) {
      // Refused cannot happen after the check above; either way the box
      // took less than the list, and the next areas are left as they are.
      if (out.areas[i] == AreaWrite::Refused) out.areas[i] = AreaWrite::Unchanged;
      out.result = StoreResult::WriteFailed;
      // The areas after this one keep the Unchanged default they were given when out was built.
      break;
    }
  }
  return out;
}
