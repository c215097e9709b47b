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
        const int write = writes_++;
        if (failWrites_ || write == dropWrite_) return std::nullopt;
        for (size_t i = 0; i < count; ++i) e2p_[address + i] = r[5 + i];
        if (static_cast<int>(address) == loseAnswerAt_) return std::nullopt;
        const size_t reported = write == shortWrite_ ? count - 1 : count;
        return Bytes{0xF1, 0x08, r[2], r[3], static_cast<uint8_t>(reported)};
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

  // The E2P write requests the box got, in order, as sent.
  std::vector<Bytes> Writes() const {
    std::vector<Bytes> out;
    for (const Bytes& r : box_.Requests())
      if (r.size() >= 2 && r[0] == 0xF0 && r[1] == 0x08) out.push_back(r);
    return out;
  }
  void Put(size_t address, const Bytes& bytes) {
    std::lock_guard<std::mutex> lock(lock_);
    std::copy(bytes.begin(), bytes.end(), e2p_.begin() + static_cast<long>(address));
  }

  std::mutex lock_;  // guards what follows
  Bytes e2p_;
  bool failWrites_ = false;
  int loseAnswerAt_ = -1;  // the write there is done, but its answer is lost
  int writes_ = 0;         // E2P writes so far
  int dropWrite_ = -1;     // this write (0 on) is neither done nor answered
  int shortWrite_ = -1;    // this write is done, but its answer reports a byte fewer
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
  ASSERT_EQ(e2p_cfg_write(default_phy_list(0x18), kPhy1Area.first, kPhy1Area.last), AreaWrite::Written);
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
  EXPECT_EQ(e2p_cfg_write(listOf(210), kSwitchArea.first, kSwitchArea.last), AreaWrite::Refused);
  EXPECT_EQ(At(0x200, 1), Bytes{0xFF});
  EXPECT_TRUE(box_.Requests().empty());
  EXPECT_EQ(e2p_cfg_write(listOf(209), kSwitchArea.first, kSwitchArea.last), AreaWrite::Written);
  EXPECT_EQ(At(0x200 + 1048, 3), (Bytes{0x13, 0xEE, 0xCC}));
  EXPECT_EQ(At(0x61F, 1), Bytes{0xFF});
}

TEST_F(E2pCfgTest, ListWithoutHeadOrEndIsRefused) {
  std::vector<RegisterRecord> noHead{MakeRegisterRecord(kOpOr, 6, 1, 1), MakeEndRecord()};
  std::vector<RegisterRecord> noEnd{MakeHeadRecord(), MakeRegisterRecord(kOpOr, 6, 1, 1)};
  // A head the box would not read its records behind (stored length 4).
  std::vector<RegisterRecord> longHead{MakeHeadRecord(), MakeEndRecord()};
  longHead[0].bytes[0] = 0x04;
  EXPECT_EQ(e2p_cfg_write(noHead, kSwitchArea.first, kSwitchArea.last), AreaWrite::Refused);
  EXPECT_EQ(e2p_cfg_write(noEnd, kSwitchArea.first, kSwitchArea.last), AreaWrite::Refused);
  EXPECT_EQ(e2p_cfg_write(longHead, kSwitchArea.first, kSwitchArea.last), AreaWrite::Refused);
  EXPECT_TRUE(box_.Requests().empty());
}

TEST_F(E2pCfgTest, ASilentBoxGetsOneWriteAndTheAreaIsUnchanged) {
  ShortSecond second;  // every write times out
  failWrites_ = true;
  EXPECT_EQ(e2p_cfg_write(default_switch_list(), kSwitchArea.first, kSwitchArea.last), AreaWrite::Unchanged);
  EXPECT_EQ(Writes().size(), 1u);
  EXPECT_EQ(cfg_write_defaults(), -1);
  EXPECT_EQ(Writes().size(), 2u) << "the default configuration stops at its first list";
}

// A list over an older one of the same shape: ZOLT2's PVID 291 (0x123)
// stored, 3483 (0xD9B) to be stored, its high nibble in register 0x43.
const Bytes kOlderImage = {0x03, 0xBB, 0xCC, 0x35, 0x06, 0x44, 0x23, 0x00, 0x55,
                           0x06, 0x43, 0x01, 0x00, 0x13, 0xEE, 0xCC, 0xA5};
const std::vector<RegisterRecord> kNewerList = {MakeHeadRecord(), MakeRegisterRecord(kOpWrite, 0x06, 0x44, 0x009B),
                                                MakeRegisterRecord(kOpOr, 0x06, 0x43, 0x000D), MakeEndRecord()};

TEST_F(E2pCfgTest, TheHeadIsMadeInvalidFirstAndWrittenLast) {
  Put(0x200, kOlderImage);
  ASSERT_EQ(e2p_cfg_write(kNewerList, kSwitchArea.first, kSwitchArea.last), AreaWrite::Written);
  EXPECT_EQ(Writes(), (std::vector<Bytes>{
                          {0xF0, 0x08, 0x00, 0x02, 0x03, 0xFF, 0xFF, 0xFF},
                          {0xF0, 0x08, 0x03, 0x02, 0x05, 0x35, 0x06, 0x44, 0x9B, 0x00},
                          {0xF0, 0x08, 0x08, 0x02, 0x05, 0x55, 0x06, 0x43, 0x0D, 0x00},
                          {0xF0, 0x08, 0x0D, 0x02, 0x03, 0x13, 0xEE, 0xCC},
                          {0xF0, 0x08, 0x00, 0x02, 0x03, 0x03, 0xBB, 0xCC},
                      }));
  // The bytes a whole write leaves are those of the list, nothing else.
  EXPECT_EQ(At(0x200, 17), (Bytes{0x03, 0xBB, 0xCC, 0x35, 0x06, 0x44, 0x9B, 0x00, 0x55, 0x06, 0x43, 0x0D, 0x00, 0x13,
                                  0xEE, 0xCC, 0xA5}));
}

// Cut at each of the five writes, by a write neither done nor answered, or
// by one the box reports as shorter than sent: the area is either as it was
// or holds no head, and nothing is sent after the cut.
TEST_F(E2pCfgTest, AWriteCutShortLeavesTheAreaAsItWasOrWithoutAHead) {
  const Bytes noHead = {0xFF, 0xFF, 0xFF};
  const Bytes older = kOlderImage;
  auto with = [](Bytes image, size_t at, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(at));
    return image;
  };
  const Bytes pvidLow = {0x35, 0x06, 0x44, 0x9B, 0x00}, pvidHigh = {0x55, 0x06, 0x43, 0x0D, 0x00};
  struct Cut {
    int write;
    bool dropped;  // else answered with a byte fewer than sent, but done
    AreaWrite result;
    Bytes image;   // 0x200 .. 0x210
  };
  const Cut cuts[] = {
      {0, true, AreaWrite::Unchanged, older},
      {1, true, AreaWrite::Cut, with(older, 0, noHead)},
      {2, true, AreaWrite::Cut, with(with(older, 0, noHead), 3, pvidLow)},
      {3, true, AreaWrite::Cut, with(with(with(older, 0, noHead), 3, pvidLow), 8, pvidHigh)},
      {4, true, AreaWrite::Cut, with(with(with(older, 0, noHead), 3, pvidLow), 8, pvidHigh)},
      {0, false, AreaWrite::Cut, with(older, 0, noHead)},
      {2, false, AreaWrite::Cut, with(with(with(older, 0, noHead), 3, pvidLow), 8, pvidHigh)},
      // The head went in, but the box said otherwise: the new list whole.
      {4, false, AreaWrite::Cut, with(with(older, 3, pvidLow), 8, pvidHigh)},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(::testing::Message() << "write " << c.write << (c.dropped ? " dropped" : " short"));
    const size_t before = Writes().size();
    {
      std::lock_guard<std::mutex> lock(lock_);
      std::copy(kOlderImage.begin(), kOlderImage.end(), e2p_.begin() + 0x200);
      writes_ = 0;
      dropWrite_ = c.dropped ? c.write : -1;
      shortWrite_ = c.dropped ? -1 : c.write;
    }
    EXPECT_EQ(e2p_cfg_write(kNewerList, kSwitchArea.first, kSwitchArea.last), c.result);
    EXPECT_EQ(At(0x200, 17), c.image);
    EXPECT_EQ(Writes().size() - before, static_cast<size_t>(c.write) + 1) << "nothing is sent after the cut";
    // Nothing the box would run: the list reader finds no head.
    RegisterRecord records[8];
    size_t count = 0;
    if (c.result == AreaWrite::Cut && c.image[0] != 0x03) {
      EXPECT_EQ(e2p_cfg_read(records, 8, kSwitchArea.first, kSwitchArea.last, &count), -1);
    }
  }
}

TEST_F(E2pCfgTest, TheDefaultConfigurationStopsAtTheFirstListNotWritten) {
  // A longer list stands in the PHY 0x18 area; the answer to the write of the
  // new list's eleventh record is lost (the write itself is done).
  std::vector<RegisterRecord> older{MakeHeadRecord()};
  for (int i = 0; i < 45; ++i) older.push_back(MakeRegisterRecord(kOpOr, 0x18, 0x10, 0x0BAD));
  older.push_back(MakeEndRecord());
  ASSERT_EQ(e2p_cfg_write(older, kPhy1Area.first, kPhy1Area.last), AreaWrite::Written);
  {
    std::lock_guard<std::mutex> lock(lock_);
    loseAnswerAt_ = kPhy1Area.first + 3 + 10 * 5;
  }
  EXPECT_EQ(cfg_write_defaults(), -1);
  // The switch list went in whole; the PHY 0x18 area holds no list (not the
  // defaults in front of the older list's rest), and the PHY 0x19 area was
  // not written.
  RegisterRecord records[100];
  size_t count = 0;
  EXPECT_EQ(e2p_cfg_read(records, 100, kSwitchArea.first, kSwitchArea.last, &count), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(e2p_cfg_read(records, 100, kPhy1Area.first, kPhy1Area.last, &count), -1);
  EXPECT_EQ(At(kPhy1Area.first, 3), (Bytes{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(At(kPhy2Area.first, 1), Bytes{0xFF});
  for (const Bytes& w : Writes()) EXPECT_LT(w[2] | w[3] << 8, kPhy2Area.first);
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

// The seven writes of the area (11, 15, 15, 4, 15, 1 bytes, the check value),
// cut at one of them: the area as it was, or without its new check value.
TEST_F(E2pCfgTest, TheCanAreaCutShortKeepsItsOlderCheckValue) {
  struct Cut {
    int write;
    bool dropped;
    int result;
    AreaWrite how;
  };
  const Cut cuts[] = {
      {-1, true, 0, AreaWrite::Written}, {0, true, -1, AreaWrite::Unchanged}, {0, false, -1, AreaWrite::Cut},
      {1, true, -1, AreaWrite::Cut},     {5, true, -1, AreaWrite::Cut},       {6, true, -1, AreaWrite::Cut},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(::testing::Message() << "write " << c.write << (c.dropped ? " dropped" : " short"));
    const Bytes older(63, 0x11);  // 0x800 .. 0x83E, its check value 11 11
    Put(0x800, older);
    {
      std::lock_guard<std::mutex> lock(lock_);
      writes_ = 0;
      dropWrite_ = c.dropped ? c.write : -1;
      shortWrite_ = c.dropped ? -1 : c.write;
    }
    const size_t before = Writes().size();
    AreaWrite how = AreaWrite::Refused;
    EXPECT_EQ(e2p_lc_cfg_write({}, {}, {}, &how), c.result);
    EXPECT_EQ(how, c.how);
    EXPECT_EQ(Writes().size() - before, c.write < 0 ? 7u : static_cast<size_t>(c.write) + 1);
    const Bytes check = At(0x83D, 2);
    if (c.how == AreaWrite::Written) {
      EXPECT_EQ(check, (Bytes{0x0D, 0x76}));
    } else {
      EXPECT_EQ(check, (Bytes{0x11, 0x11}));
    }
    if (c.how == AreaWrite::Unchanged) {
      EXPECT_EQ(At(0x800, 63), older);
    }
  }
}

}  // namespace
}  // namespace qelgui::testing
