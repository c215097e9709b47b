// The CAN and life-cycle records byte by byte: presets and their matching,
// the CNF bytes, the filter block, the life-cycle block, reading the page's
// number fields, and the E2P write of the area with its check value.
#include "device/switchlib/can_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "device/switchlib/e2p_cfg.h"
#include "device/switchlib/request.h"
#include "tests/device/switchlib/fake_box.h"
#include "tests/support/link_fixture.h"
#include "tests/support/wire_frame.h"

namespace qelgui::testing {
namespace {

using namespace std::chrono_literals;

// Of copies a record's whole byte array into Bytes; the tests use it for the 11-byte timing
// record, the 34-byte filter block and the 16-byte life-cycle block.
template <typename Record>
Bytes Of(const Record& r) {
  return Bytes(r.bytes, r.bytes + sizeof r.bytes);
}

// Record copies at most 11 bytes into a default timing record. A shorter input leaves the
// remaining bytes at their defaults, and anything past byte 10 is dropped, so an empty input gives
// the default record.
BitTimingRecord Record(const Bytes& bytes) {
  BitTimingRecord r;
  for (size_t i = 0; i < bytes.size() && i < 11; ++i) r.bytes[i] = bytes[i];
  return r;
}

// Each preset's bytes 8 to 10 are zero in the table, and each preset must match its own index;
// kPreset500 is pinned to index 4 because callers pick it by that constant.
TEST(CanRecordsTest, PresetsInSpeedOrderWithZeroCnfBytes) {
  const Bytes want[6] = {
      {0x00, 0x04, 0x00, 0x00, 0x07, 0x02, 0x00, 0x07, 0, 0, 0},  // 100
      {0x00, 0x03, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0, 0, 0},  // 125
      {0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0, 0, 0},  // 250
      {0x00, 0x00, 0x00, 0x00, 0x07, 0x07, 0x00, 0x07, 0, 0, 0},  // 320
      {0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x00, 0x02, 0, 0, 0},  // 500
      {0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x02, 0, 0, 0},  // 1000
  };
  for (int i = 0; i < kBitTimingPresetCount; ++i) {
    EXPECT_EQ(Of(BitTimingPresets[i]), want[i]) << i;
    EXPECT_EQ(MatchBitTimingPreset(BitTimingPresets[i]), i);
  }
  EXPECT_EQ(kPreset500, 4);
}

// Only bytes 0 to 7 take part in matching, so CNF bytes read back from a box (0x00 0x91 0x02 here)
// do not stop a match. A change in byte 1 or byte 3 gives kBitTimingPresetCount, meaning no
// preset. The all-zero record matches nothing because every preset has a nonzero byte 4.
TEST(CanRecordsTest, PresetMatchingLooksAtBytesZeroToSeven) {
  struct Case {
    const char* name;
    Bytes record;
    int preset;
  } const cases[] = {
      {"250 with its CNF bytes", {0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0x01, 0x38, 0x05}, 2},
      {"250 with any CNF bytes", {0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0xFF, 0xFF, 0xFF}, 2},
      {"250 with sampling", {0x00, 0x01, 0x00, 0x01, 0x07, 0x00, 0x00, 0x05}, kBitTimingPresetCount},
      {"brp 20", {0x00, 20, 0x01, 0x00, 0x02, 0x00, 0x00, 0x02}, kBitTimingPresetCount},
      {"all zero", {}, kBitTimingPresetCount},
      {"1000 read from a box", {0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x91, 0x02}, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchBitTimingPreset(Record(c.record)), c.preset) << c.name;
}

// The expected CNF bytes imply this packing. CNF1 is sjw in bits 6 and 7 with brp in bits 0 to 5.
// CNF2 is btlMode in bit 7, sam in bit 6, phaseSeg1 in bits 3 to 5 and propSeg in bits 0 to 2.
// CNF3 is wakFil in bit 6 with phaseSeg2 in bits 0 to 2. For example, prescaler 40 with SJW 1
// gives 0x40 | 0x28 = 0x68.
TEST(CanRecordsTest, CnfBytesFromTheFields) {
  struct Case {
    const char* name;
    BitTimingFields fields;  // sjw brp btl sam ps1 prop wak ps2
    Bytes cnf;
  } const cases[] = {
      {"250, listen only", {0, 1, 0, 0, 7, 0, 0, 5}, {0x01, 0x38, 0x05}},
      {"250 with sampling", {0, 1, 0, 1, 7, 0, 0, 5}, {0x01, 0x78, 0x05}},
      {"every field at its top", {3, 63, 1, 1, 7, 7, 1, 7}, {0xFF, 0xFF, 0x47}},
      {"prescaler 40", {1, 40, 0, 0, 0, 0, 0, 1}, {0x68, 0x00, 0x01}},
      // Fields past their bits are cut: a prescaler of 64 leaves the SJW bits alone.
      {"prescaler 64", {0, 64, 0, 0, 0, 0, 0, 1}, {0x00, 0x00, 0x01}},
      {"prescaler 255 with SJW 1", {1, 255, 0, 0, 0, 0, 0, 1}, {0x7F, 0x00, 0x01}},
      {"segments past 7", {4, 0, 2, 2, 8, 9, 2, 15}, {0x00, 0x01, 0x07}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Bytes 0 to 7 must hold the fields exactly as given, even when the CNF bytes had to mask
    // them; "segments past 7" checks 8, 9 and 15 stored unchanged.
    const BitTimingRecord r = BuildBitTiming(c.fields);
    const BitTimingFields& f = c.fields;
    EXPECT_EQ(Bytes(r.bytes, r.bytes + 8), (Bytes{f.sjw, f.brp, f.btlMode, f.sam, f.phaseSeg1, f.propSeg, f.wakFil,
                                                  f.phaseSeg2}));
    EXPECT_EQ(Bytes(r.bytes + 8, r.bytes + 11), c.cnf);
  }
}

// The expected blocks show two identical 13-byte groups at offsets 0 and 13, each a mode byte
// followed by a mask and two filters as 4-byte little-endian values, with bytes 26 to 33 left
// zero. With specific false, the mode is 3 and mask and filters are zeroed whatever was passed.
TEST(CanRecordsTest, FilterBlocks) {
  const Bytes any = [] {
    Bytes b(34, 0);
    b[0] = 3;
    b[13] = 3;
    return b;
  }();
  struct Case {
    const char* name;
    CanFilterBlock block;
    Bytes want;
  } const cases[] = {
      {"any message, whatever the fields hold", BuildCanFilterBlock(false, 1, 0x7FF, 0x123, 0x456), any},
      {"specific extended IDs",
       BuildCanFilterBlock(true, kRxExtendedIds, 0x1FFFFFFF, 0x123, 0),
       {0x02, 0xFF, 0xFF, 0xFF, 0x1F, 0x23, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF,
        0x1F, 0x23, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"specific standard IDs",
       BuildCanFilterBlock(true, kRxStandardIds, 0x7F0, 0x100, 0x7FF),
       {0x01, 0xF0, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xFF, 0x07, 0x00, 0x00, 0x01, 0xF0, 0x07, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0xFF, 0x07, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"specific, neither ID type",
       BuildCanFilterBlock(true, kRxAnyMessage, 0xFFFFFFFF, 1, 2),
       {0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0xFF, 0xFF, 0xFF,
        0xFF, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Of(c.block), c.want) << c.name;

  // Because the second group repeats the first, kRxFilter3 reads the same value as kRxFilter1,
  // while kRxFilter5 lands in the zero tail and reads 0.
  const CanFilterBlock b = BuildCanFilterBlock(true, kRxExtendedIds, 0xFFFFFFFF, 0x12345678, 0x9ABCDEF0);
  EXPECT_EQ(CanFilterField(b, kRxMode0), 2u);
  EXPECT_EQ(CanFilterField(b, kRxMask0), 0xFFFFFFFFu);
  EXPECT_EQ(CanFilterField(b, kRxFilter0), 0x12345678u);
  EXPECT_EQ(CanFilterField(b, kRxFilter1), 0x9ABCDEF0u);
  EXPECT_EQ(CanFilterField(b, kRxFilter3), 0x9ABCDEF0u);
  EXPECT_EQ(CanFilterField(b, kRxFilter5), 0u);
}

// The layout is the wake source byte, timeToSleep as 4 bytes little-endian, the specificIds byte,
// pulse width and threshold as 4 bytes each little-endian, then spare and canMode. Default values
// build 16 zero bytes.
TEST(CanRecordsTest, LifeCycleBlockFieldByField) {
  LifeCycleValues v;
  v.wakeSource = 3;
  v.timeToSleep = 0x11223344;
  v.specificIds = 1;
  v.pulseWidth = 0x55667788;
  v.pulseThreshold = 0xFFFFFFFF;
  v.spare = 0;
  v.canMode = 0x60;
  EXPECT_EQ(Of(BuildLifeCycleBlock(v)), (Bytes{0x03, 0x44, 0x33, 0x22, 0x11, 0x01, 0x88, 0x77, 0x66, 0x55, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0x00, 0x60}));
  EXPECT_EQ(Of(BuildLifeCycleBlock({})), Bytes(16, 0));
}

// The text is read as a signed 32-bit number and returned as its bit pattern; values outside the
// signed range clamp to its ends. For example, "-80000001" clamps to the most negative value,
// 0x80000000, and "4294967295" in base 10 clamps to 0x7FFFFFFF. Leading blanks and a sign are
// accepted, but a blank between the sign and the digits yields 0.
TEST(CanRecordsTest, NumberFieldsReadAsSigned32BitNumbers) {
  struct Case {
    const char* text;
    int base;
    uint32_t value;
  } const cases[] = {
      {"FFFFFFFF", 16, 0x7FFFFFFF},   // past the signed range: clamped
      {"-1", 16, 0xFFFFFFFF},         // the two's-complement pattern
      {"1FFFFFFF", 16, 0x1FFFFFFF},
      {"0x123", 16, 0x123},
      {"0X1aB", 16, 0x1AB},
      {"  \t+7ff", 16, 0x7FF},
      {"-0x10", 16, 0xFFFFFFF0},
      {"7FFFFFFF", 16, 0x7FFFFFFF},
      {"80000000", 16, 0x7FFFFFFF},
      {"-80000000", 16, 0x80000000},
      {"-80000001", 16, 0x80000000},
      {"123456789ABCDEF0123456789", 16, 0x7FFFFFFF},
      {"-123456789ABCDEF0123456789", 16, 0x80000000},
      {"12g4", 16, 0x12},             // stops at the first non-digit
      {"0x", 16, 0},                  // a prefix without digits is the digit 0
      {"0xg", 16, 0},
      {"", 16, 0},
      {"xyz", 16, 0},
      {"- 5", 16, 0},
      {"5000", 10, 5000},
      {"-1", 10, 0xFFFFFFFF},
      {"2147483647", 10, 0x7FFFFFFF},
      {"2147483648", 10, 0x7FFFFFFF},
      {"4294967295", 10, 0x7FFFFFFF},
      {"-2147483648", 10, 0x80000000},
      {"-2147483649", 10, 0x80000000},
      {"12ab", 10, 12},
      {"0x10", 10, 0},                // no prefix in base 10
      {"ff", 10, 0},
      {" 100 ms", 10, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadNumberField(c.text, c.base), c.value) << '"' << c.text << "\" base " << c.base;
  }
}

// A box with 4 KiB of E2P behind the E2P write command; writes at or above
// failFrom go unanswered.
class LcAreaTest : public ::testing::Test {
 protected:
  // A long request second keeps the fake box's answers from timing out. Requests are read as
  // command byte r[1], a little-endian address in r[2..3], a count in r[4] and data from r[5].
  // Only command 0x08 below failFrom_ is stored and answered, echoing the address and count.
  void SetUp() override {
    req_set_second_for_testing(kLongSecond);
    e2p_.assign(4096, 0xFF);
    box_.SetHandler([this](const Bytes& r) -> std::optional<Bytes> {
      // The handler and the At and FailFrom helpers all take lock_ before touching e2p_ or
      // failFrom_.
      std::lock_guard<std::mutex> lock(lock_);
      const size_t address = r[2] | r[3] << 8;
      const size_t count = r[4];
      // Only a request's start address is compared, so a piece that begins below failFrom_ but
      // runs past it is still written and answered.
      if (r[1] != 0x08 || address >= failFrom_) return std::nullopt;
      for (size_t i = 0; i < count; ++i) e2p_[address + i] = r[5 + i];
      return Bytes{0xF1, 0x08, r[2], r[3], static_cast<uint8_t>(count)};
    });
  }
  // Restores the 1000 ms request second so later tests run with the normal timing.
  void TearDown() override { req_set_second_for_testing(1000ms); }
  // The address plus n must stay within the 4096 bytes of e2p_.
  Bytes At(size_t address, size_t n) {
    std::lock_guard<std::mutex> lock(lock_);
    return Bytes(e2p_.begin() + address, e2p_.begin() + address + n);
  }
  void FailFrom(size_t address) {
    std::lock_guard<std::mutex> lock(lock_);
    failFrom_ = address;
  }
  // Addresses of the write requests, in order.
  std::vector<size_t> WriteAddresses() const {
    std::vector<size_t> out;
    // Every request in this fixture is an E2P write, so bytes 2 and 3 are read as its
    // little-endian start address.
    for (const Bytes& r : box_.Requests()) out.push_back(r[2] | r[3] << 8);
    return out;
  }

  std::mutex lock_;  // guards e2p_ and failFrom_
  Bytes e2p_;
  // 0x10000 lies beyond any 16-bit address, so by default no write goes unanswered.
  size_t failFrom_ = 0x10000;
  FakeBox box_;
};

// The default check value equals BitwiseFcs over 61 zero bytes, which shows the check covers the
// 61 area bytes (11 + 34 + 16) and nothing else.
TEST_F(LcAreaTest, TheAreaAndItsCheckValueByteForByte) {
  // All zero: the check value 0x760D, stored low byte first.
  EXPECT_EQ(lc_check_value({}, {}, {}), 0x760D);
  EXPECT_EQ(BitwiseFcs(Bytes(61, 0)), 0x760D);

  LifeCycleValues v;
  v.wakeSource = 2;
  v.timeToSleep = 0xFFFFFFFF;
  v.specificIds = 1;
  v.pulseWidth = 250;
  v.pulseThreshold = 0x7E7D;  // bytes the link escapes
  v.canMode = 0x60;
  const BitTimingRecord timing = BuildBitTiming({0, 1, 0, 1, 7, 0, 0, 5});
  const CanFilterBlock filters = BuildCanFilterBlock(true, kRxExtendedIds, 0x1FFFFFFF, 0x7E, 0x7D);
  const LifeCycleBlock lc = BuildLifeCycleBlock(v);
  // The area in write order is timing, then filters, then life-cycle; 11 + 34 + 16 = 61 bytes,
  // from 0x800 to 0x83C.
  Bytes area = Of(timing);
  for (const Bytes& part : {Of(filters), Of(lc)}) area.insert(area.end(), part.begin(), part.end());
  ASSERT_EQ(area.size(), 61u);
  const uint16_t check = BitwiseFcs(area);

  // The expected image is the area at 0x800, the check value at 0x83D and 0x83E, and 0x83F left at
  // its erased 0xFF.
  ASSERT_EQ(e2p_lc_cfg_write(timing, filters, lc), 0);
  Bytes want = area;
  want.push_back(static_cast<uint8_t>(check & 0xFF));
  want.push_back(static_cast<uint8_t>(check >> 8));
  want.push_back(0xFF);  // 0x83F stays
  EXPECT_EQ(At(0x800, 64), want);
  // The check value goes last, after the three records.
  const std::vector<size_t> addresses = WriteAddresses();
  ASSERT_FALSE(addresses.empty());
  EXPECT_EQ(addresses.back(), 0x83Du);
  // Every write before the last starts below 0x83D, so none of the records is written after the
  // check value.
  for (size_t i = 0; i + 1 < addresses.size(); ++i) EXPECT_LT(addresses[i], 0x83Du);
}

// Each failFrom is the start of a piece: the timing at 0x800, the filters at 0x80B (0x800 + 11),
// the filters' second 15-byte piece, the life-cycle block at 0x82D (0x80B + 34), and the check
// value at 0x83D. Everything below the cut is written, and the check value stays erased.
TEST_F(LcAreaTest, AFailedWriteStopsThereAndLeavesTheCheckValueUnwritten) {
  struct Case {
    const char* name;
    size_t failFrom;
    size_t writtenUpTo;  // the area is written below this address
  } const cases[] = {
      {"bit timing", 0x800, 0x800},
      {"filter block", 0x80B, 0x80B},
      {"filter block, second piece", 0x80B + 15, 0x80B + 15},
      {"life-cycle block", 0x82D, 0x82D},
      {"check value", 0x83D, 0x83D},
  };
  const Bytes area(61, 0x11);
  BitTimingRecord timing;
  CanFilterBlock filters;
  LifeCycleBlock lc;
  // Filling the records with 0x11 makes written bytes distinguishable from erased 0xFF.
  std::fill(std::begin(timing.bytes), std::end(timing.bytes), 0x11);
  std::fill(std::begin(filters.bytes), std::end(filters.bytes), 0x11);
  std::fill(std::begin(lc.bytes), std::end(lc.bytes), 0x11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> lock(lock_);
      // The image is erased again for each case, so bytes written by an earlier case cannot pass a
      // later check.
      std::fill(e2p_.begin(), e2p_.end(), 0xFF);
    }
    FailFrom(c.failFrom);
    EXPECT_EQ(e2p_lc_cfg_write(timing, filters, lc), -1);
    // In the "bit timing" case this compares zero bytes, since nothing may be written below 0x800.
    EXPECT_EQ(At(0x800, c.writtenUpTo - 0x800), Bytes(c.writtenUpTo - 0x800, 0x11));
    EXPECT_EQ(At(0x83D, 2), (Bytes{0xFF, 0xFF}));
  }
}

}  // namespace
}  // namespace qelgui::testing
