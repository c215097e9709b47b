// The firmware side of the emulated box: every fixed command answered with
// the type, command and data positions the tool reads; E2P blocks; the
// generic request; the box's own messages; the CAN trace.
#include <gtest/gtest.h>

#include <cstring>

#include "emulator/emulator.h"
#include "tests/emulator/emu_link.h"

namespace qelgui::emu::testing {
namespace {

// Each test gets a box whose system name is set here, so the tr_system_get answer in kExchanges
// can end in that name and a 0; the host end opens it by the config's own serial number.
class FirmwareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = &EmulatedDriver::Install();
    BoxConfig config;
    config.systemName = "Quillon Test Rig";
    box_ = &driver_->AddBox(config);
    // ASSERT inside SetUp ends the test before its body runs, so no test talks to a null handle.
    ASSERT_EQ(host_.Open(config.serialNumber), platform::kFtOk);
  }
  EmulatedDriver* driver_ = nullptr;
  Box* box_ = nullptr;
  HostEnd host_;
};

// One request and the whole decoded answer it must bring; what is streamed with a failed EXPECT so
// the failing row can be found.
struct Exchange {
  const char* what;
  Bytes request;
  Bytes answer;
};

// One sequence: sets come before the gets that read them back.
const Exchange kExchanges[] = {
    {"fw_version_get", {0x60, 0x80}, {0x6F, 0x80, 0x00, 0x00, 0x09, 0x50}},
    {"fw_build_date_get", {0x60, 0x81}, {0x6F, 0x81, 0x14, 0x0E, 0x05, 0x1F}},
    {"bl_version_get", {0x60, 0x83}, {0x6F, 0x83, 0x01, 0x62, 0x02, 0x61}},
    {"tr_system_get", {0x60, 0x82}, {0x6F, 0x82, 'Q', 'u', 'i', 'l', 'l', 'o', 'n', ' ', 'T', 'e', 's', 't', ' ', 'R', 'i', 'g', 0}},
    {"mdio_write", {0xF0, 0x01, 0x18, 0x17, 0x34, 0x12}, {0xF1, 0x01, 0x18, 0x17, 0x34, 0x12}},
    {"mdio_read", {0xF0, 0x02, 0x18, 0x17, 0x00, 0x00}, {0xF1, 0x02, 0x18, 0x17, 0x34, 0x12}},
    {"smi_write", {0xF0, 0x05, 0x20, 0x7E}, {0xF1, 0x05, 0x20, 0x7E}},
    {"smi_read", {0xF0, 0x06, 0x20, 0x00}, {0xF1, 0x06, 0x20, 0x7E}},
    {"ping", {0xF0, 0x04, 1, 2, 3, 4, 5, 6, 7, 8}, {0xF1, 0x04, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"eth_power_set(1)", {0x50, 0x1F}, {0x5F, 0x1F}},
    {"eth_power_set(0)", {0x50, 0x10}, {0x5F, 0x10}},
    {"boot_flag_set(1)", {0x50, 0x20}, {0x5F, 0x20}},
    {"boot_flag_set(0)", {0x50, 0x2F}, {0x5F, 0x2F}},
    {"wup_cmd on", {0x50, 0x30, 0x00}, {0x5F, 0x30, 0x01}},
    {"wup_cmd get", {0x50, 0x30, 0x03}, {0x5F, 0x30, 0x01}},
    {"wup_cmd off", {0x50, 0x30, 0x01}, {0x5F, 0x30, 0x00}},
    {"can_bit_timing_set", {0xF0, 0x41, 0, 3, 0, 0, 7, 0, 0, 5, 3, 0x38, 5}, {0xF1, 0x41}},
    {"can_bit_timing_get", {0xF0, 0x42}, {0x6F, 0x42, 0, 3, 0, 0, 7, 0, 0, 5, 3, 0x38, 5}},
    {"can_filter_set",
     {0xF0, 0x47, 1, 0xFF, 7, 0, 0, 0x23, 1, 0, 0, 0x45, 1, 0, 0, 1, 0xFF, 7, 0, 0, 0x23, 1, 0, 0, 0x45, 1, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0},
     {0xF1, 0x47}},
    {"can_filter_get",
     {0xF0, 0x48},
     {0x6F, 0x48, 1, 0xFF, 7, 0, 0, 0x23, 1, 0, 0, 0x45, 1, 0, 0, 1, 0xFF, 7, 0, 0, 0x23, 1, 0, 0, 0x45, 1, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0}},
    {"lc_sleep_set", {0xF0, 0x53, 0x10, 0x27, 0, 0, 1}, {0xF1, 0x53}},
    {"lc_sleep_get", {0xF0, 0x52}, {0xF1, 0x52, 0x10, 0x27, 0, 0, 1}},
    {"lc_pulse_set", {0xF0, 0x61, 200, 0, 0, 0, 20, 0, 0, 0}, {0xF1, 0x61}},
    {"lc_pulse_get", {0xF0, 0x60}, {0xF1, 0x60, 200, 0, 0, 0, 20, 0, 0, 0}},
    {"lc_wake_src_set", {0xF0, 0x62, 0x02}, {0xF1, 0x62}},
    {"lc_wake_src_get", {0x60, 0x62}, {0x6F, 0x62, 0x02}},
    {"can_mode_set", {0xF0, 0x4B, 0x60}, {0xF1, 0x4B}},
    {"can_mode_get", {0xF0, 0x4C}, {0xF1, 0x4C, 0x60}},
    {"can_hw_reset", {0xF0, 0x50}, {0xF1, 0x50}},
    {"can_cfg_apply", {0xF0, 0x51}, {0xF1, 0x51}},
    {"can_trace_start", {0xF0, 0x49}, {0xF1, 0x49}},
    {"can_trace_stop", {0xF0, 0x4A}, {0xF1, 0x4A}},
    {"e2p_write", {0xF0, 0x08, 0x00, 0x02, 0x03, 0x03, 0xBB, 0xCC}, {0xF1, 0x08, 0x00, 0x02, 0x03}},
    {"e2p_read", {0xF0, 0x09, 0x00, 0x02, 0x04}, {0xF1, 0x09, 0x00, 0x02, 0x04, 0x03, 0xBB, 0xCC, 0xFF}},
    {"e2p_write at the end is clipped", {0xF0, 0x08, 0xFE, 0x0F, 0x04, 1, 2, 3, 4}, {0xF1, 0x08, 0xFE, 0x0F, 0x02}},
    {"e2p_read at the end is clipped", {0xF0, 0x09, 0xFE, 0x0F, 0x04}, {0xF1, 0x09, 0xFE, 0x0F, 0x02, 1, 2}},
    {"e2p_read past the end", {0xF0, 0x09, 0x00, 0x10, 0x04}, {0xF1, 0x09, 0x00, 0x10, 0x00}},
    {"send_req echo", {0xF2, 0x00, 4, 0, 4, 0, 'a', 'b', 'c', 0}, {0xF3, 0x00, 'a', 'b', 'c', 0}},
    {"send_req E2P clear", {0xF2, 0x07, 4, 0, 1, 0, 0x01, 0x02, 0x02, 0x00}, {0xF3, 0x07, 0x00}},
    {"e2p_read after clear", {0xF0, 0x09, 0x00, 0x02, 0x04}, {0xF1, 0x09, 0x00, 0x02, 0x04, 0x03, 0xFF, 0xFF, 0xFF}},
};

// Request waits for each answer before the next send, so the table runs strictly in order and
// every get reads what the set before it left.
TEST_F(FirmwareTest, EveryFixedCommandIsAnsweredAsTheToolReadsIt) {
  for (const Exchange& x : kExchanges) {
    EXPECT_EQ(host_.Request(x.request), x.answer) << x.what;
  }
  // Each flag was set and then cleared again by a later row (boot flag, Ethernet power, trace
  // start and stop), so the final state is the cleared one.
  EXPECT_FALSE(box_->BootFlag());
  EXPECT_FALSE(box_->EthPowerOff());
  EXPECT_FALSE(box_->CanTraceOn());
  const CanSettings can = box_->Can();
  // lc_sleep_set sent 0x10, 0x27 low byte first: 0x2710 is 10000.
  EXPECT_EQ(can.sleepTimeMs, 10000u);
  EXPECT_EQ(can.wakeSource, 2);
  EXPECT_EQ(can.canMode, 0x60);
  EXPECT_EQ(can.hwResets, 1);
  EXPECT_EQ(can.cfgApplies, 1);
  // mdio_write sent 0x34, 0x12, which reads back as 0x1234, the same low-byte-first order.
  EXPECT_EQ(box_->MdioRegister(0x18, 0x17), 0x1234);
  // Every good frame is logged, in order.
  const auto log = box_->Received();
  // One log entry per request shows that no request frame was lost or doubled; index 4 is the
  // mdio_write row.
  ASSERT_EQ(log.size(), std::size(kExchanges));
  EXPECT_EQ(log[4].bytes, kExchanges[4].request);
}

// A fresh box per test, so each accessor here shows the effect of the one request just before it.
TEST_F(FirmwareTest, EthPowerAndFlagsAndStateAccessorsFollowTheRequests) {
  EXPECT_EQ(host_.Request({0x50, 0x1F}), (Bytes{0x5F, 0x1F}));
  EXPECT_TRUE(box_->EthPowerOff());
  EXPECT_EQ(host_.Request({0x50, 0x20}), (Bytes{0x5F, 0x20}));
  EXPECT_TRUE(box_->BootFlag());
  EXPECT_EQ(host_.Request({0x50, 0x30, 0x00}), (Bytes{0x5F, 0x30, 0x01}));
  EXPECT_TRUE(box_->WakeLine());
  // E2P addresses go low byte first (0x00, 0x02 is 0x0200); an untouched cell reads 0xFF.
  EXPECT_EQ(host_.Request({0xF0, 0x09, 0x00, 0x02, 0x01}), (Bytes{0xF1, 0x09, 0x00, 0x02, 0x01, 0xFF}));  // erased
}

// The four configured version bytes come back unchanged after 6F 80.
TEST_F(FirmwareTest, VersionsAndLongNamesAreSentAsConfigured) {
  const uint8_t v[4] = {0x00, 0x00, 0x09, 0x31};
  box_->SetFirmwareVersion(v);
  EXPECT_EQ(host_.Request({0x60, 0x80}), (Bytes{0x6F, 0x80, 0x00, 0x00, 0x09, 0x31}));

  EmulatedDriver& d = EmulatedDriver::Install();
  BoxConfig c;
  c.serialNumber = "LONG";
  c.systemName = std::string(40, 'x');
  d.AddBox(c);
  HostEnd host;
  ASSERT_EQ(host.Open("LONG"), platform::kFtOk);
  const Bytes name = host.Request({0x60, 0x82});
  // 2 header bytes + 40 name bytes + 1 terminating 0 gives 43.
  ASSERT_EQ(name.size(), 2u + 40u + 1u);  // the box sends it whole; the tool cuts it
  EXPECT_EQ(name.back(), 0);
}

// Generic requests carry F2, a command, a 16-bit send length, a 16-bit receive length, then the
// data; the answer is F3, the command and receive-length bytes.
TEST_F(FirmwareTest, GenericRequestsServeTheSwitchTablesAndIgnoreUnknownOnes) {
  // Static MAC entry 0 read: answer F3 04 + receive length bytes.
  const Bytes read = host_.Request({0xF2, 0x04, 4, 0, 9, 0, 0, 0, 0, 8});
  ASSERT_EQ(read.size(), 2u + 9u);
  EXPECT_EQ(read[0], 0xF3);
  EXPECT_EQ(read[1], 0x04);
  const Bytes echo = host_.Request({0xF2, 0x00, 2, 0, 5, 0, 'h', 'i'});
  // Send length 2 and receive length 5: 'h', 'i' padded with zeros to 5 bytes.
  EXPECT_EQ(echo, (Bytes{0xF3, 0x00, 'h', 'i', 0, 0, 0}));
  // Command 0x09 and type 0x42 are not served, so the host sees nothing within 150 ms.
  EXPECT_TRUE(host_.Request({0xF2, 0x09, 0, 0, 1, 0}, 150ms).empty());
  EXPECT_TRUE(host_.Request({0x42, 0x01}, 150ms).empty());
  EXPECT_TRUE(host_.Request({0xF0}, 150ms).empty());  // too short to route
}

// A box ping is F0 04 plus 8 bytes; only a reply with F1 in front and the same 8 bytes counts as
// its echo.
TEST_F(FirmwareTest, TheBoxsOwnMessagesGoOutFramed) {
  box_->SendPing();
  const Bytes ping = host_.Receive();
  ASSERT_EQ(ping.size(), 10u);
  EXPECT_EQ(ping[0], 0xF0);
  EXPECT_EQ(ping[1], 0x04);
  EXPECT_FALSE(box_->PingEchoed());
  // Right type but one flipped data bit: PingEchoed must stay false.
  Bytes wrong = ping;
  wrong[0] = 0xF1;
  wrong[9] ^= 1;
  host_.Send(wrong);
  EXPECT_FALSE(box_->PingEchoed());
  Bytes echo = ping;
  echo[0] = 0xF1;
  host_.Send(echo);
  EXPECT_TRUE(box_->PingEchoed());
  EXPECT_TRUE(host_.Quiet(50ms));  // an echo needs no answer

  const uint8_t flags[4] = {1, 0, 0, 1};
  box_->SendStatus(flags);
  EXPECT_EQ(host_.Receive(), (Bytes{0x70, 0x71, 1, 0, 0, 1}));
  box_->SendDebugText("hello");
  EXPECT_EQ(host_.Receive(), (Bytes{0xF1, 0x03, 'h', 'e', 'l', 'l', 'o'}));
  // 0x7E and 0x7D in a message survive framing and decoding unchanged.
  box_->SendMessage({0x6F, 0x7E, 0x7D});
  EXPECT_EQ(host_.Receive(), (Bytes{0x6F, 0x7E, 0x7D}));
  // SendBytes puts bytes on the line as given, so the raw log must end with the given 0x00.
  box_->SendBytes({0x7E, 0x98, 0x01, 0x00});
  host_.Pump();
  EXPECT_EQ(host_.Raw().back(), 0x00);
}

// Trace messages are 6F 4D, a kind byte (0 for a CAN frame), a 4-byte stamp at 3..6, a flag byte
// at 8 whose 0x08 bit marks an extended id, and a DLC in the low nibble of byte 11 followed by DLC
// data bytes.
TEST_F(FirmwareTest, CanTraceSendsFramesEveryHundredMillisecondsUntilStopped) {
  ASSERT_EQ(host_.Request({0xF0, 0x49}), (Bytes{0xF1, 0x49}));
  EXPECT_TRUE(box_->CanTraceOn());
  std::vector<Bytes> traces;
  bool standard = false, extended = false;
  // Four frames are collected so that both standard and extended ids can be checked for.
  while (traces.size() < 4) {
    const Bytes m = host_.Receive();
    ASSERT_FALSE(m.empty());
    traces.push_back(m);
  }
  int32_t last = 0;
  for (const Bytes& m : traces) {
    ASSERT_GE(m.size(), 12u);
    EXPECT_EQ(m[0], 0x6F);
    EXPECT_EQ(m[1], 0x4D);
    EXPECT_EQ(m[2], 0);  // a CAN frame
    int32_t stamp = 0;
    std::memcpy(&stamp, &m[3], 4);
    // last starts at 0, so the first stamp must be at least 100, and each later stamp at least 100
    // more than the one before it.
    EXPECT_GE(stamp, last + 100);
    last = stamp;
    const size_t dlc = m[11] & 0x0F;
    EXPECT_LE(dlc, 8u);
    EXPECT_EQ(m.size(), 12u + dlc);
    (m[8] & 0x08 ? extended : standard) = true;
  }
  EXPECT_TRUE(standard);
  EXPECT_TRUE(extended);
  ASSERT_EQ(host_.Send({0xF0, 0x4A}), platform::kFtOk);
  Bytes answer;
  // The loop ends on the first message that is not a trace frame, or on an empty one.
  do {  // trace frames may come first
    answer = host_.Receive();
  } while (!answer.empty() && answer[1] == 0x4D);
  EXPECT_EQ(answer, (Bytes{0xF1, 0x4A}));
  EXPECT_FALSE(box_->CanTraceOn());
  // A frame sent before the stop may still arrive; after that, 300 ms must pass without any
  // message.
  host_.Receive(150ms);  // one still on its way at most
  EXPECT_TRUE(host_.Quiet(300ms));
}

// Writes E2P content directly, then resets so the firmware's start reads it; this is the box's
// first reset, so ResetCount is 1.
TEST_F(FirmwareTest, StoredListsAndCanAreaAreAppliedWhenTheFirmwareStarts) {
  // Switch list: OR 0x0040 into register 0xDF; PHY 0x18 list: write 0x0F93 into 0x17.
  const Bytes switchList = {0x03, 0xBB, 0xCC, 0x55, 0x06, 0xDF, 0x40, 0x00, 0x13, 0xEE, 0xCC};
  const Bytes phyList = {0x03, 0xBB, 0xCC, 0x35, 0x18, 0x17, 0x93, 0x0F, 0x13, 0xEE, 0xCC};
  std::copy(switchList.begin(), switchList.end(), box_->E2p().begin() + 0x200);
  std::copy(phyList.begin(), phyList.end(), box_->E2p().begin() + 0x620);
  // CAN and life-cycle area of zeros but the wake source 2 and its check value.
  std::fill(box_->E2p().begin() + 0x800, box_->E2p().begin() + 0x83D, 0);
  box_->E2p()[0x82D] = 2;
  // The check value covers 0x800..0x83C, which is 0x3D = 61 bytes, and is stored low byte first at
  // 0x83D and 0x83E.
  const uint16_t check = fcs16_update(0xFFFF, box_->E2p().data() + 0x800, 61);
  box_->E2p()[0x83D] = static_cast<uint8_t>(check);
  box_->E2p()[0x83E] = static_cast<uint8_t>(check >> 8);

  box_->PressReset();
  EXPECT_EQ(box_->ResetCount(), 1);
  EXPECT_EQ(box_->MdioRegister(0x06, 0xDF) & 0x0040, 0x0040);
  EXPECT_EQ(box_->MdioRegister(0x18, 0x17), 0x0F93);
  EXPECT_EQ(host_.Request({0x60, 0x62}), (Bytes{0x6F, 0x62, 0x02}));
  // The zeroed area gives a sleep time of 0 and a zero last byte.
  EXPECT_EQ(host_.Request({0xF0, 0x52}), (Bytes{0xF1, 0x52, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace qelgui::emu::testing
