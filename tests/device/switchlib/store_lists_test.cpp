#include "device/switchlib/store_lists.h"

#include <gtest/gtest.h>

#include "device/zolt_device.h"
#include "tests/support/link_fixture.h"

namespace qelgui::testing {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Image(const std::vector<RegisterRecord>& list) {
  Bytes bytes;
  for (const auto& r : list) bytes.insert(bytes.end(), r.bytes, r.bytes + r.storedLength());
  return bytes;
}

class StoreListsTest : public LinkFixture {
 protected:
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
  ASSERT_EQ(store_lists_write(lists), StoreResult::Ok);

  EXPECT_EQ(E2p(0x200, 17), (Bytes{0x03, 0xBB, 0xCC, 0x55, 0x06, 0xDF, 0x40, 0x00, 0x55, 0x06, 0xCF, 0x40, 0x00,
                                   0x13, 0xEE, 0xCC, 0xFF}));
  EXPECT_EQ(E2p(0x620, 206), Image(default_phy_list(0x18)));
  const Bytes phy2 = E2p(0x710, 212);
  EXPECT_EQ(Bytes(phy2.begin() + 203, phy2.end()), (Bytes{0x45, 0x19, 0x00, 0x3F, 0xFC, 0x13, 0xEE, 0xCC, 0xFF}));
}

TEST_F(StoreListsTest, OverfullListWritesNothing) {
  // The switch area holds 1055 bytes: 1 default and 209 page records fit
  // (3 + 5 + 209 * 5 + 3 = 1056 does not); 208 do.
  for (size_t records : {size_t{209}, size_t{208}}) {
    box_->E2p().assign(4096, 0xFF);
    StoreLists lists = store_lists_begin();
    RegisterRecordLists page;
    page.switchRecords.assign(records, MakeRegisterRecord(kOpOr, 0x06, 0x10, 1));
    store_lists_append(lists, page);
    store_lists_end(lists);
    if (records == 209) {
      EXPECT_EQ(store_lists_overfull(lists), 0);
      EXPECT_EQ(store_lists_write(lists), StoreResult::TooLarge);
      EXPECT_EQ(E2p(0x200, 1), Bytes{0xFF});
      EXPECT_EQ(E2p(0x620, 1), Bytes{0xFF}) << "no list is written when one does not fit";
    } else {
      EXPECT_EQ(store_lists_write(lists), StoreResult::Ok);
      EXPECT_EQ(E2p(0x618, 4), (Bytes{0x13, 0xEE, 0xCC, 0xFF}));
    }
  }
}

TEST_F(StoreListsTest, SilentBoxIsAFailure) {
  StoreLists lists = store_lists_begin();
  store_lists_end(lists);
  box_->AddFault({emu::Fault::Drop, 0xF0, 0x08, -1});
  ShortSecond second;  // every write times out
  EXPECT_EQ(store_lists_write(lists), StoreResult::WriteFailed);
}

TEST_F(StoreListsTest, StoredListsAreAppliedWhenTheBoxStarts) {
  StoreLists lists = store_lists_begin();
  RegisterRecordLists page;
  page.switchRecords.push_back(MakeRegisterRecord(kOpOr, 0x06, 0x3C, 0x0080));
  page.phy1Records.push_back(MakeRegisterRecord(kOpOr, 0x18, 0x00, 0x0200));
  store_lists_append(lists, page);
  store_lists_end(lists);
  ASSERT_EQ(store_lists_write(lists), StoreResult::Ok);
  box_->Switch().SetRegister(0x06, 0x3C, 0x0000);
  ASSERT_EQ(zolt::ZOLTDevice::GetInstance().HardReset(), zolt::kLinkOk);
  ASSERT_TRUE(WaitFor([&] { return box_->ResetCount() == 1; }));
  EXPECT_TRUE(WaitFor([&] { return (box_->Switch().Register(0x06, 0x3C) & 0x80) != 0; }));
  EXPECT_NE(box_->Switch().Register(0x18, 0x00) & 0x0200, 0);
}

}  // namespace
}  // namespace qelgui::testing
