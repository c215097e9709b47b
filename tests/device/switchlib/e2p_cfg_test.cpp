#include "device/switchlib/e2p_cfg.h"

#include <gtest/gtest.h>

#include <mutex>

#include "device/switchlib/request.h"
#include "tests/device/switchlib/fake_box.h"
#include "tests/support/link_fixture.h"

namespace qelgui::testing {
namespace {

using namespace std::chrono_literals;

// A box with 4 KiB of E2P behind the E2P read and write commands.
class E2pCfgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    req_set_second_for_testing(kLongSecond);
    e2p_.assign(4096, 0xFF);
    box_.SetHandler([this](const Bytes& r) -> std::optional<Bytes> {
      std::lock_guard<std::mutex> lock(lock_);
      const size_t address = r[2] | r[3] << 8;
      const size_t count = r[4];
      if (r[1] == 0x08) {
        if (failWrites_) return std::nullopt;
        for (size_t i = 0; i < count; ++i) e2p_[address + i] = r[5 + i];
        if (static_cast<int>(address) == loseAnswerAt_) return std::nullopt;
        return Bytes{0xF1, 0x08, r[2], r[3], static_cast<uint8_t>(count)};
      }
      Bytes answer{0xF1, 0x09, r[2], r[3], static_cast<uint8_t>(count)};
      answer.insert(answer.end(), e2p_.begin() + address, e2p_.begin() + address + count);
      return answer;
    });
  }
  void TearDown() override { req_set_second_for_testing(1000ms); }
  Bytes At(size_t address, size_t n) {
    std::lock_guard<std::mutex> lock(lock_);
    return Bytes(e2p_.begin() + address, e2p_.begin() + address + n);
  }

  std::mutex lock_;  // guards e2p_, failWrites_ and loseAnswerAt_
  Bytes e2p_;
  bool failWrites_ = false;
  int loseAnswerAt_ = -1;  // the write there is done, but its answer is lost
  FakeBox box_;
};

TEST_F(E2pCfgTest, DefaultConfigurationImage) {
  ASSERT_EQ(cfg_write_defaults(), 0);
  EXPECT_EQ(At(0x200, 12), (Bytes{0x03, 0xBB, 0xCC, 0x55, 0x06, 0xDF, 0x40, 0x00, 0x13, 0xEE, 0xCC, 0xFF}));
  // PHY 0x18 list: 3 + 40 * 5 + 3 = 206 bytes, 0x620 .. 0x6ED.
  EXPECT_EQ(At(0x620, 8), (Bytes{0x03, 0xBB, 0xCC, 0x35, 0x18, 0x17, 0x93, 0x0F}));
  EXPECT_EQ(At(0x6EB, 4), (Bytes{0x13, 0xEE, 0xCC, 0xFF}));
  EXPECT_EQ(At(0x710 + 3, 5), (Bytes{0x35, 0x19, 0x17, 0x93, 0x0F}));
  EXPECT_EQ(At(0x710 + 3 + 39 * 5, 5), (Bytes{0x35, 0x19, 0x1C, 0x63, 0xB8}));
}

TEST_F(E2pCfgTest, ListRoundTripsThroughRead) {
  ASSERT_EQ(e2p_cfg_write(default_phy_list(0x18), kPhy1Area.first, kPhy1Area.last), 0);
  RegisterRecord records[100];
  size_t count = 0;
  ASSERT_EQ(e2p_cfg_read(records, 100, kPhy1Area.first, kPhy1Area.last, &count), 0);
  ASSERT_EQ(count, 42u);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(Bytes(records[i].bytes, records[i].bytes + 13),
              Bytes(default_phy_list(0x18)[i].bytes, default_phy_list(0x18)[i].bytes + 13))
        << i;
  }
}

TEST_F(E2pCfgTest, ListThatDoesNotFitIsNotWrittenAtAll) {
  // The switch area holds 1055 bytes; the last byte (0x61F) is never written.
  auto listOf = [](size_t records) {
    std::vector<RegisterRecord> list{MakeHeadRecord()};
    for (size_t i = 0; i < records; ++i) list.push_back(MakeRegisterRecord(kOpOr, 0x06, 0x10, 1));
    list.push_back(MakeEndRecord());
    return list;
  };
  // 3 + 209 * 5 + 3 = 1051 fits; 3 + 210 * 5 + 3 = 1056 does not.
  EXPECT_EQ(e2p_cfg_write(listOf(210), kSwitchArea.first, kSwitchArea.last), -1);
  EXPECT_EQ(At(0x200, 1), Bytes{0xFF});
  EXPECT_EQ(e2p_cfg_write(listOf(209), kSwitchArea.first, kSwitchArea.last), 0);
  EXPECT_EQ(At(0x200 + 1048, 3), (Bytes{0x13, 0xEE, 0xCC}));
  EXPECT_EQ(At(0x61F, 1), Bytes{0xFF});
}

TEST_F(E2pCfgTest, ListWithoutHeadOrEndIsRefused) {
  std::vector<RegisterRecord> noHead{MakeRegisterRecord(kOpOr, 6, 1, 1), MakeEndRecord()};
  std::vector<RegisterRecord> noEnd{MakeHeadRecord(), MakeRegisterRecord(kOpOr, 6, 1, 1)};
  EXPECT_EQ(e2p_cfg_write(noHead, kSwitchArea.first, kSwitchArea.last), -1);
  EXPECT_EQ(e2p_cfg_write(noEnd, kSwitchArea.first, kSwitchArea.last), -1);
  EXPECT_TRUE(box_.Requests().empty());
}

TEST_F(E2pCfgTest, FailedWriteIsReported) {
  ShortSecond second;  // every write times out
  failWrites_ = true;
  EXPECT_EQ(e2p_cfg_write(default_switch_list(), kSwitchArea.first, kSwitchArea.last), -1);
}

TEST_F(E2pCfgTest, AFailedWriteDoesNotLeaveTheOlderListBehindTheNewOne) {
  // The area holds a longer list; the new one is shorter, and the answer to
  // one of its writes is lost. Its end record must still be written, or the
  // box reads the older list's records after the new ones.
  std::vector<RegisterRecord> older{MakeHeadRecord()};
  for (int i = 0; i < 45; ++i) older.push_back(MakeRegisterRecord(kOpOr, 0x18, 0x10, 0x0BAD));
  older.push_back(MakeEndRecord());
  ASSERT_EQ(e2p_cfg_write(older, kPhy1Area.first, kPhy1Area.last), 0);

  {
    std::lock_guard<std::mutex> lock(lock_);
    loseAnswerAt_ = kPhy1Area.first + 3 + 10 * 5;  // the eleventh record
  }
  EXPECT_EQ(cfg_write_defaults(), -1);
  RegisterRecord records[100];
  size_t count = 0;
  ASSERT_EQ(e2p_cfg_read(records, 100, kPhy1Area.first, kPhy1Area.last, &count), 0);
  ASSERT_EQ(count, default_phy_list(0x18).size());
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(Bytes(records[i].bytes, records[i].bytes + 13),
              Bytes(default_phy_list(0x18)[i].bytes, default_phy_list(0x18)[i].bytes + 13))
        << i;
  }
}

TEST_F(E2pCfgTest, ReadStopsOnBadAreasAndBoundsItsRecords) {
  RegisterRecord records[8];
  size_t count = 0;
  // Erased area: no head.
  EXPECT_EQ(e2p_cfg_read(records, 8, kSwitchArea.first, kSwitchArea.last, &count), -1);
  // Head, then a record of stored length 0: the list ends there.
  {
    std::lock_guard<std::mutex> lock(lock_);
    const Bytes image{0x03, 0xBB, 0xCC, 0x50, 0x06};
    std::copy(image.begin(), image.end(), e2p_.begin() + 0x200);
  }
  EXPECT_EQ(e2p_cfg_read(records, 8, kSwitchArea.first, kSwitchArea.last, &count), 0);
  EXPECT_EQ(count, 1u);
  // Head and endless records: no more than the capacity.
  {
    std::lock_guard<std::mutex> lock(lock_);
    for (size_t a = 0x203; a < 0x300; a += 5) {
      const Bytes r{0x55, 0x06, 0x10, 0x01, 0x00};
      std::copy(r.begin(), r.end(), e2p_.begin() + a);
    }
  }
  EXPECT_EQ(e2p_cfg_read(records, 8, kSwitchArea.first, kSwitchArea.last, &count), 0);
  EXPECT_EQ(count, 8u);
}

TEST_F(E2pCfgTest, CanAndLifeCycleAreaWithCheckValue) {
  BitTimingRecord timing;
  CanFilterBlock filters;
  LifeCycleBlock lc;
  EXPECT_EQ(lc_check_value(timing, filters, lc), 0x760D);
  ASSERT_EQ(e2p_lc_cfg_write(timing, filters, lc), 0);
  EXPECT_EQ(At(0x800, 61), Bytes(61, 0));
  EXPECT_EQ(At(0x83D, 3), (Bytes{0x0D, 0x76, 0xFF}));
  // Pieces: 11, then 15 + 15 + 4, then 15 + 1, then the 2-byte check value.
  std::vector<size_t> pieces;
  for (const auto& r : box_.Requests()) pieces.push_back(r[4]);
  EXPECT_EQ(pieces, (std::vector<size_t>{11, 15, 15, 4, 15, 1, 2}));
}

TEST_F(E2pCfgTest, FailedBlockStopsBeforeTheCheckValue) {
  ShortSecond second;
  failWrites_ = true;
  EXPECT_EQ(e2p_lc_cfg_write({}, {}, {}), -1);
  EXPECT_EQ(box_.Requests().size(), 1u);
}

}  // namespace
}  // namespace qelgui::testing
