/*
 * Tests storing three register lists (the switch list, the PHY 0x18 list and the PHY 0x19 list)
 * into their areas of the emulated box's E2P. Each test builds the lists in a fixed order:
 * store_lists_begin, then optionally store_lists_append with a page's records, then
 * store_lists_end. Only after that does it call store_lists_write, which returns an overall result
 * and a per-area state. The tests check the stored byte layout and the refusal to write when a
 * list overflows its area. They also check what each area holds when a write goes unanswered, and
 * that the box runs stored lists when it restarts.
 */
#include "device/switchlib/store_lists.h"

#include <gtest/gtest.h>

#include "device/zolt_device.h"
#include "tests/support/link_fixture.h"

namespace qelgui::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Concatenates each record's first storedLength() bytes, so the result is the exact E2P image of a
// list. Lengths differ: the head takes 3 bytes and a register record takes 5.
Bytes Image(const std::vector<RegisterRecord>& list) {
  Bytes bytes;
  for (const auto& r : list) bytes.insert(bytes.end(), r.bytes, r.bytes + r.storedLength());
  return bytes;
}

class StoreListsTest : public LinkFixture {
 protected:
  // box_ points at the connected emulated box. Every test reads its E2P and sets its faults
  // through it.
  void SetUp() override {
    LinkFixture::SetUp();
    box_ = &ConnectBox();
  }
  Bytes E2p(size_t address, size_t n) {
    const auto& e2p = box_->E2p();
    return Bytes(e2p.begin() + address, e2p.begin() + address + n);
  }
  emu::Box* box_ = nullptr;
};

// The switch list has four entries: head, one default record, the page's record and the end. A
// record is stored as op byte, device, register, then the value low byte first, so kOpOr on
// 0x06/0xCF with 0x0040 becomes 0x55 0x06 0xCF 0x40 0x00. The 17 bytes checked are 3 + 5 + 5 plus
// the end bytes.
TEST_F(StoreListsTest, ListsAreHeadDefaultsPageRecordsEnd) {
  StoreLists lists = store_lists_begin();
  RegisterRecordLists page;
  page.switchRecords.push_back(MakeRegisterRecord(kOpOr, 0x06, 0xCF, 0x0040));
  page.phy2Records.push_back(MakeRegisterRecord(kOpAnd, 0x19, 0x00, 0xFC3F));
  store_lists_append(lists, page);
  store_lists_end(lists);
  ASSERT_EQ(lists.switchList.size(), 4u);
  ASSERT_EQ(lists.phy1List.size(), 42u);
  ASSERT_EQ(lists.phy2List.size(), 43u);
  ASSERT_EQ(store_lists_write(lists).result, StoreResult::Ok);

  EXPECT_EQ(E2p(0x200, 17), (Bytes{0x03, 0xBB, 0xCC, 0x55, 0x06, 0xDF, 0x40, 0x00, 0x55, 0x06, 0xCF, 0x40, 0x00,
                                   0x13, 0xEE, 0xCC, 0xFF}));
  // The page gave PHY 0x18 no record, so its area holds the default PHY list exactly.
  EXPECT_EQ(E2p(0x620, 206), Image(default_phy_list(0x18)));
  const Bytes phy2 = E2p(0x710, 212);
  // Offset 203 is where the PHY 0x19 list's last entries begin. The page's AND record comes first
  // (mask 0xFC3F, stored 0x3F 0xFC), then the end bytes.
  EXPECT_EQ(Bytes(phy2.begin() + 203, phy2.end()), (Bytes{0x45, 0x19, 0x00, 0x3F, 0xFC, 0x13, 0xEE, 0xCC, 0xFF}));
}

TEST_F(StoreListsTest, OverfullListWritesNothing) {
  // The switch area holds 1055 bytes: 1 default and 209 page records fit
  // (3 + 5 + 209 * 5 + 3 = 1056 does not); 208 do.
  for (size_t records : {size_t{209}, size_t{208}}) {
    // The E2P is reset to 0xFF for each case, so a 0xFF at an area's start proves nothing was
    // written there.
    box_->E2p().assign(4096, 0xFF);
    StoreLists lists = store_lists_begin();
    RegisterRecordLists page;
    page.switchRecords.assign(records, MakeRegisterRecord(kOpOr, 0x06, 0x10, 1));
    store_lists_append(lists, page);
    store_lists_end(lists);
    if (records == 209) {
      // 0 is the switch list's place among the three areas.
      EXPECT_EQ(store_lists_overfull(lists), 0);
      EXPECT_EQ(store_lists_write(lists).result, StoreResult::TooLarge);
      EXPECT_EQ(E2p(0x200, 1), Bytes{0xFF});
      EXPECT_EQ(E2p(0x620, 1), Bytes{0xFF}) << "no list is written when one does not fit";
    } else {
      EXPECT_EQ(store_lists_write(lists).result, StoreResult::Ok);
      // With 208 records: 3 + 5 + 208 * 5 = 1048, so the end record starts at 0x200 + 1048 =
      // 0x618.
      EXPECT_EQ(E2p(0x618, 4), (Bytes{0x13, 0xEE, 0xCC, 0xFF}));
    }
  }
}

// The E2P write requests the box got.
size_t E2pWrites(const emu::Box& box) {
  size_t n = 0;
  // The bool adds 1 for each message whose first two bytes are 0xF0 0x08.
  for (const auto& m : box.Received()) n += m.bytes.size() >= 2 && m.bytes[0] == 0xF0 && m.bytes[1] == 0x08;
  return n;
}

// With no page, the lists still hold head, defaults and end. Exactly one E2P write is sent,
// because the store stops at the first unanswered write instead of going on to the other areas.
TEST_F(StoreListsTest, SilentBoxIsAFailureAfterOneWriteAndTheE2pIsUnchanged) {
  StoreLists lists = store_lists_begin();
  store_lists_end(lists);
  const std::vector<uint8_t> before = box_->E2p();
  box_->ClearReceived();
  box_->AddFault({emu::Fault::Drop, 0xF0, 0x08, -1});
  ShortSecond second;  // every write times out
  const StoreWrite written = store_lists_write(lists);
  EXPECT_EQ(written.result, StoreResult::WriteFailed);
  for (AreaWrite area : written.areas) EXPECT_EQ(area, AreaWrite::Unchanged);
  EXPECT_EQ(E2pWrites(*box_), 1u);
  EXPECT_EQ(box_->E2p(), before);
}

// A write not taken in one area: the areas before it hold the new lists, the
// area itself no list, the areas after it what they held.
TEST_F(StoreListsTest, TheStoreStopsAtTheFirstAreaNotWrittenWhole) {
  struct Case {
    const char* name;
    emu::Fault fault;
    AreaWrite areas[3];
  };
  // Matches a single E2P write whose data begins with the given address, low byte first.
  auto dropAt = [](uint16_t address) {
    return emu::Fault{emu::Fault::Drop, 0xF0, 0x08, 1, 0, 0, 0, {static_cast<uint8_t>(address & 0xFF),
                                                                 static_cast<uint8_t>(address >> 8)}};
  };
  // For the PHY 0x18 record case: 0x620 + 3 + 5 * 20 = 0x687, the 21st record after the head.
  // Dropping an area's first write leaves it Unchanged, while a later drop leaves it Cut. In both
  // cases the areas before it are Written.
  const Case cases[] = {
      {"the switch area's first write", dropAt(0x200), {AreaWrite::Unchanged, AreaWrite::Unchanged, AreaWrite::Unchanged}},
      {"the switch area's end record", dropAt(0x208), {AreaWrite::Cut, AreaWrite::Unchanged, AreaWrite::Unchanged}},
      {"the PHY 0x18 area's first write", dropAt(0x620), {AreaWrite::Written, AreaWrite::Unchanged, AreaWrite::Unchanged}},
      {"a PHY 0x18 record", dropAt(0x620 + 3 + 5 * 20), {AreaWrite::Written, AreaWrite::Cut, AreaWrite::Unchanged}},
      {"the PHY 0x19 area's head", {emu::Fault::Drop, 0xF0, 0x08, 1, 0, 0, 0, {0x10, 0x07, 0x03, 0x03}},
       {AreaWrite::Written, AreaWrite::Written, AreaWrite::Cut}},
  };
  StoreLists lists = store_lists_begin();
  store_lists_end(lists);
  // 0x600 bytes of 0xA5 placed from 0x200 cover all three areas through 0x7FF, so an Unchanged
  // area can be compared byte for byte.
  const Bytes pattern(0x600, 0xA5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The areas are repainted for each case because the previous case's writes changed them.
    std::copy(pattern.begin(), pattern.end(), box_->E2p().begin() + 0x200);
    box_->ClearFaults();
    box_->AddFault(c.fault);
    const StoreWrite written = store_lists_write(lists);
    EXPECT_EQ(written.result, StoreResult::WriteFailed);
    const E2pArea areas[3] = {kSwitchArea, kPhy1Area, kPhy2Area};
    const std::vector<RegisterRecord>* images[3] = {&lists.switchList, &lists.phy1List, &lists.phy2List};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(written.areas[i], c.areas[i]);
      const Bytes head = E2p(areas[i].first, 3);
      switch (c.areas[i]) {
        case AreaWrite::Written:
          EXPECT_EQ(E2p(areas[i].first, Image(*images[i]).size()), Image(*images[i]));
          break;
        case AreaWrite::Cut:
          // A cut area must not begin with the head bytes.
          EXPECT_NE(head, (Bytes{0x03, 0xBB, 0xCC}));
          break;
        default:
          EXPECT_EQ(E2p(areas[i].first, areas[i].last + 1u - areas[i].first),
                    Bytes(areas[i].last + 1u - areas[i].first, 0xA5));
      }
    }
  }
}

// ZOLT2's PVID stored as 291 (0x123), then stored as 3483 (0xD9B) with the
// write of its high nibble (register 0x43) not taken: at its next start the
// box must not run the new low byte with the older high nibble (411, 0x19B).
TEST_F(StoreListsTest, AStoreCutShortNeverStartsTheBoxWithAMix) {
  // Bits 11..8 come from the low nibble of register 0x43 and bits 7..0 from register 0x44. For
  // example, 291 = 0x123 stores 0x23 in 0x44 and ORs 0x1 into 0x43.
  auto pvid = [this] {
    return (box_->Switch().Register(0x06, 0x43) & 0x0F) << 8 | (box_->Switch().Register(0x06, 0x44) & 0xFF);
  };
  auto store = [](uint16_t value) {
    StoreLists lists = store_lists_begin();
    RegisterRecordLists page;
    page.switchRecords.push_back(MakeRegisterRecord(kOpWrite, 0x06, 0x44, value & 0xFF));
    page.switchRecords.push_back(MakeRegisterRecord(kOpOr, 0x06, 0x43, (value >> 8) & 0x0F));
    store_lists_append(lists, page);
    store_lists_end(lists);
    return store_lists_write(lists);
  };
  // The reset comes first so that atPowerOn is the PVID the box starts with before this test
  // stores anything.
  box_->PressReset();
  const int atPowerOn = pvid();
  ASSERT_EQ(store(291).result, StoreResult::Ok);
  box_->PressReset();
  ASSERT_EQ(pvid(), 291);

  // Matches the E2P write whose bytes from offset 3 on start with the 0x43 record's op, device and
  // register, so only that record's write is lost.
  emu::Fault notTaken{emu::Fault::Drop, 0xF0, 0x08, 1};
  notTaken.data = {0x55, 0x06, 0x43};
  notTaken.dataOffset = 3;
  box_->AddFault(notTaken);
  const StoreWrite written = store(3483);
  EXPECT_EQ(written.result, StoreResult::WriteFailed);
  EXPECT_EQ(written.areas[0], AreaWrite::Cut);
  box_->PressReset();
  EXPECT_NE(pvid(), 411);
  EXPECT_EQ(pvid(), atPowerOn) << "the switch list is not run";
  // The switch area's head is left erased as 0xFF.
  EXPECT_EQ(E2p(0x200, 3), (Bytes{0xFF, 0xFF, 0xFF}));
}

TEST_F(StoreListsTest, StoredListsAreAppliedWhenTheBoxStarts) {
  StoreLists lists = store_lists_begin();
  RegisterRecordLists page;
  page.switchRecords.push_back(MakeRegisterRecord(kOpOr, 0x06, 0x3C, 0x0080));
  page.phy1Records.push_back(MakeRegisterRecord(kOpOr, 0x18, 0x00, 0x0200));
  store_lists_append(lists, page);
  store_lists_end(lists);
  ASSERT_EQ(store_lists_write(lists).result, StoreResult::Ok);
  // The bit is cleared so that seeing it set after the reset can only come from the stored OR
  // record.
  box_->Switch().SetRegister(0x06, 0x3C, 0x0000);
  ASSERT_EQ(zolt::ZOLTDevice::GetInstance().HardReset(), zolt::kLinkOk);
  // The test waits first for the reset itself, then for the stored list to set the bit.
  ASSERT_TRUE(WaitFor([&] { return box_->ResetCount() == 1; }));
  EXPECT_TRUE(WaitFor([&] { return (box_->Switch().Register(0x06, 0x3C) & 0x80) != 0; }));
  EXPECT_NE(box_->Switch().Register(0x18, 0x00) & 0x0200, 0);
}

}  // namespace
}  // namespace qelgui::testing
