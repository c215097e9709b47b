/*
 * Checks the command wrappers against a FakeBox that answers every request with a canned reply.
 * Each case sets the reply, calls a wrapper, and expects exactly one new request with the given
 * bytes, a kReqOk result and the decoded out values. Further tests cover the wake-up line's byte
 * result, an eth_power_set argument refused before sending, timeouts and short answers leaving out
 * values alone, and the ping turnaround. SetUp lengthens the request second and TearDown restores
 * 1000 ms; ShortSecond shortens it only where a timeout is expected.
 */
#include "device/switchlib/commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/device/switchlib/fake_box.h"
#include "tests/support/link_fixture.h"

namespace qelgui::testing {
namespace {

using namespace std::chrono_literals;

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { req_set_second_for_testing(kLongSecond); }
  void TearDown() override { req_set_second_for_testing(1000ms); }
  // The reply is captured by value and returned for any request, whatever its bytes.
  void Answer(Bytes answer) {
    box_.SetHandler([answer](const Bytes&) { return std::optional<Bytes>(answer); });
  }
  FakeBox box_;
};

// Each command: what it sends, what the box answers, and what the caller gets.
struct CommandCase {
  const char* name;
  std::function<int()> call;
  Bytes request;
  Bytes answer;
  // A null check means the case only verifies the request bytes and the kReqOk result.
  std::function<void()> check;
};

// The cases show several rules. Multi-byte values travel little-endian, so 0xBEEF is sent as EF BE
// and the answer 34 12 reads as 0x1234. The build date and boot loader version come back
// byte-reversed while the firmware version is copied in order. A 40-character system name is cut
// to 30 characters in the 31-byte buffer.
TEST_F(CommandsTest, RequestsAndAnswersOfEveryCommand) {
  uint16_t mdio = 0;
  uint8_t smi = 0, source = 0, mode = 0;
  uint8_t version[4] = {}, date[4] = {}, bl[4] = {};
  char name[31] = {};
  uint32_t sleepMs = 0, width = 0, threshold = 0;
  uint8_t specific = 0;
  BitTimingRecord timing;
  // Distinct bytes 1 to 11 show that the set request carries every timing byte in its place.
  for (int i = 0; i < 11; ++i) timing.bytes[i] = static_cast<uint8_t>(i + 1);
  CanFilterBlock filters;
  filters.bytes[0] = 0xAA;
  filters.bytes[33] = 0xBB;
  BitTimingRecord timingOut;
  CanFilterBlock filtersOut;
  // The last out byte proves the whole answer was copied: timingOut.bytes[10] must be 0x30 + 10 =
  // 0x3A, and filtersOut.bytes[33] must be 33.
  Bytes timingAnswer{0x6F, 0x42};
  for (int i = 0; i < 11; ++i) timingAnswer.push_back(static_cast<uint8_t>(0x30 + i));
  Bytes filterAnswer{0x6F, 0x48};
  for (int i = 0; i < 34; ++i) filterAnswer.push_back(static_cast<uint8_t>(i));
  Bytes timingRequest{0xF0, 0x41};
  timingRequest.insert(timingRequest.end(), timing.bytes, timing.bytes + 11);
  Bytes filterRequest{0xF0, 0x47};
  filterRequest.insert(filterRequest.end(), filters.bytes, filters.bytes + 34);
  const std::string longName(40, 'n');
  Bytes nameAnswer{0x6F, 0x82};
  nameAnswer.insert(nameAnswer.end(), longName.begin(), longName.end());

  const CommandCase cases[] = {
      {"mdio_read", [&] { return mdio_read(0x18, 0x01, &mdio); }, {0xF0, 0x02, 0x18, 0x01, 0, 0},
       {0xF1, 0x02, 0x18, 0x01, 0x34, 0x12}, [&] { EXPECT_EQ(mdio, 0x1234); }},
      {"mdio_write", [] { return mdio_write(0x06, 0x3C, 0xBEEF); }, {0xF0, 0x01, 0x06, 0x3C, 0xEF, 0xBE},
       {0xF1, 0x01}, nullptr},
      {"smi_read", [&] { return smi_read(0x22, &smi); }, {0xF0, 0x06, 0x22, 0}, {0xF1, 0x06, 0x22, 0x5A},
       [&] { EXPECT_EQ(smi, 0x5A); }},
      {"smi_write", [] { return smi_write(0x22, 0x81); }, {0xF0, 0x05, 0x22, 0x81}, {0xF1, 0x05}, nullptr},
      {"fw_version_get", [&] { return fw_version_get(version); }, {0x60, 0x80}, {0x6F, 0x80, 0, 0, 9, 0x50},
       [&] { EXPECT_EQ(Bytes(version, version + 4), (Bytes{0, 0, 9, 0x50})); }},
      {"fw_build_date_get", [&] { return fw_build_date_get(date); }, {0x60, 0x81}, {0x6F, 0x81, 1, 2, 3, 4},
       [&] { EXPECT_EQ(Bytes(date, date + 4), (Bytes{4, 3, 2, 1})); }},
      {"bl_version_get", [&] { return bl_version_get(bl); }, {0x60, 0x83}, {0x6F, 0x83, 1, 2, 3, 4},
       [&] { EXPECT_EQ(Bytes(bl, bl + 4), (Bytes{4, 3, 2, 1})); }},
      {"tr_system_get", [&] { return tr_system_get(name); }, {0x60, 0x82}, nameAnswer,
       [&] { EXPECT_EQ(std::string(name), std::string(30, 'n')); }},
      {"can_trace_start", [] { return can_trace_start(); }, {0xF0, 0x49}, {0xF1, 0x49}, nullptr},
      {"can_trace_stop", [] { return can_trace_stop(); }, {0xF0, 0x4A}, {0xF1, 0x4A}, nullptr},
      {"can_hw_reset", [] { return can_hw_reset(); }, {0xF0, 0x50}, {0xF1, 0x50}, nullptr},
      {"can_cfg_apply", [] { return can_cfg_apply(); }, {0xF0, 0x51}, {0xF1, 0x51}, nullptr},
      {"can_bit_timing_set", [&] { return can_bit_timing_set(timing); }, timingRequest, {0xF1, 0x41}, nullptr},
      {"can_bit_timing_get", [&] { return can_bit_timing_get(&timingOut); }, {0xF0, 0x42}, timingAnswer,
       [&] { EXPECT_EQ(timingOut.bytes[10], 0x3A); }},
      {"can_filter_set", [&] { return can_filter_set(filters); }, filterRequest, {0xF1, 0x47}, nullptr},
      {"can_filter_get", [&] { return can_filter_get(&filtersOut); }, {0xF0, 0x48}, filterAnswer,
       [&] { EXPECT_EQ(filtersOut.bytes[33], 33); }},
      {"lc_sleep_get", [&] { return lc_sleep_get(&sleepMs, &specific); }, {0xF0, 0x52},
       {0xF1, 0x52, 0x10, 0x27, 0, 0, 1}, [&] { EXPECT_EQ(sleepMs, 10000u); EXPECT_EQ(specific, 1); }},
      {"lc_sleep_set", [] { return lc_sleep_set(10000, 1); }, {0xF0, 0x53, 0x10, 0x27, 0, 0, 1}, {0xF1, 0x53},
       nullptr},
      {"lc_wake_src_set", [] { return lc_wake_src_set(3); }, {0xF0, 0x62, 3}, {0xF1, 0x62}, nullptr},
      {"lc_wake_src_get", [&] { return lc_wake_src_get(&source); }, {0x60, 0x62}, {0x6F, 0x62, 2},
       [&] { EXPECT_EQ(source, 2); }},
      {"can_mode_set", [] { return can_mode_set(4); }, {0xF0, 0x4B, 4}, {0xF1, 0x4B}, nullptr},
      {"can_mode_get", [&] { return can_mode_get(&mode); }, {0xF0, 0x4C}, {0xF1, 0x4C, 7},
       [&] { EXPECT_EQ(mode, 7); }},
      {"lc_pulse_set", [] { return lc_pulse_set(100, 0x01020304); }, {0xF0, 0x61, 100, 0, 0, 0, 4, 3, 2, 1},
       {0xF1, 0x61}, nullptr},
      {"lc_pulse_get", [&] { return lc_pulse_get(&width, &threshold); }, {0xF0, 0x60},
       {0xF1, 0x60, 50, 0, 0, 0, 0, 1, 0, 0}, [&] { EXPECT_EQ(width, 50u); EXPECT_EQ(threshold, 256u); }},
      {"eth_power_set on", [] { return eth_power_set(0); }, {0x50, 0x10}, {0x5F, 0x10}, nullptr},
      {"eth_power_set off", [] { return eth_power_set(1); }, {0x50, 0x1F}, {0x5F, 0x1F}, nullptr},
      {"boot_flag_set", [] { return boot_flag_set(1); }, {0x50, 0x20}, {0x5F, 0x20}, nullptr},
      {"boot_flag clear", [] { return boot_flag_set(0); }, {0x50, 0x2F}, {0x5F, 0x2F}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests accumulate over the cases, so the count before the call is what proves that exactly
    // one request was sent.
    const size_t before = box_.Requests().size();
    Answer(c.answer);
    EXPECT_EQ(c.call(), kReqOk);
    const auto requests = box_.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back(), c.request);
    if (c.check) c.check();
  }
}

// wup_cmd returns the answer's third byte, and the request carries kWupGet as its third byte (3).
// With no handler there is no answer, so it returns -1.
TEST_F(CommandsTest, WakeUpLineReturnsTheAnswerByteOrMinusOne) {
  Answer({0x5F, 0x30, 0x01});
  EXPECT_EQ(wup_cmd(kWupGet), 1);
  EXPECT_EQ(box_.Requests().back(), (Bytes{0x50, 0x30, 3}));
  box_.SetHandler(nullptr);
  ShortSecond second;
  EXPECT_EQ(wup_cmd(kWupGet), -1);
}

// Only 0 and 1 are accepted by eth_power_set; any other value returns -1 without a request
// reaching the box.
TEST_F(CommandsTest, PowerSetRefusesOtherArgumentsWithoutSending) {
  EXPECT_EQ(eth_power_set(2), -1);
  EXPECT_TRUE(box_.Requests().empty());
}

// Answers missing their value bytes count as kReqTimeout just like no answer: the mdio answer
// lacks both value bytes, the version answer has one of four, and the pulse answer has three of
// eight.
TEST_F(CommandsTest, NoAnswerOrShortAnswerLeavesOutValuesAlone) {
  ShortSecond second;  // every call here times out
  uint16_t mdio = 0x7777;
  uint8_t version[4] = {9, 9, 9, 9};
  uint32_t width = 5, threshold = 6;
  EXPECT_EQ(mdio_read(0x18, 1, &mdio), kReqTimeout);
  Answer({0xF1, 0x02, 0x18});
  EXPECT_EQ(mdio_read(0x18, 1, &mdio), kReqTimeout);
  Answer({0x6F, 0x80, 1});
  EXPECT_EQ(fw_version_get(version), kReqTimeout);
  Answer({0xF1, 0x60, 1, 2, 3});
  EXPECT_EQ(lc_pulse_get(&width, &threshold), kReqTimeout);
  EXPECT_EQ(mdio, 0x7777);
  EXPECT_EQ(version[0], 9);
  EXPECT_EQ(width, 5u);
}

// The handler waits 20 ms and echoes the request with 0xF1 in front. The turnaround must come out
// at 15 ms or more and under a second, measured from the time carried in the 10-byte request.
TEST_F(CommandsTest, PingTurnaroundIsMeasuredFromTheEchoedTime) {
  box_.SetHandler([](const Bytes& r) -> std::optional<Bytes> {
    std::this_thread::sleep_for(20ms);
    Bytes echo = r;
    echo[0] = 0xF1;
    return echo;
  });
  uint32_t us = 0;
  ASSERT_EQ(ping_turnaround(&us), kReqOk);
  EXPECT_GE(us, 15000u);
  EXPECT_LT(us, 1000000u);
  EXPECT_EQ(box_.Requests().back().size(), 10u);
}

}  // namespace
}  // namespace qelgui::testing
