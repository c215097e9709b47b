// A late answer is never taken for another request's: the cases seen against
// a box that answers slowly now and then, each with the late answer's timer
// on time and with it running late, as on a crowded machine (the box answers
// in order either way). Each request must fail or get the box's own data.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <thread>

#include "device/switchlib/commands.h"
#include "device/switchlib/dmac_mib.h"
#include "device/switchlib/request.h"
#include "device/switchlib/tables.h"
#include "device/zolt_device.h"
#include "tests/support/link_fixture.h"

namespace qelgui::testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// Time-outs are what these tests are about: the link's second is short for
// the request that times out; the reads that follow it, which must succeed,
// have the long second (their barrier then waits out the late answer, and a
// request that took it would be caught), and may be tried again.
constexpr auto kSecond = 200ms;
constexpr auto kTableTimeout = kSecond * 3;
constexpr int kTries = 3;

enum class BoxTimer { OnTime, RunsLate };
void PrintTo(BoxTimer t, std::ostream* os) { *os << (t == BoxTimer::OnTime ? "on time" : "runs late"); }

class LateAnswerTest : public LinkFixture, public ::testing::WithParamInterface<BoxTimer> {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    box_ = &ConnectBox();
    second_.emplace(kSecond);
  }
  void TearDown() override {
    if (release_.joinable()) release_.join();
    driver_->HoldTimers(false);
    second_.reset();
    LinkFixture::TearDown();
  }
  // Makes the answer to the request f matches late. With the box's timer on
  // time: 1.5 time-outs after the request came, but never before the request
  // has returned (the timer is held until LongSecond), so that a test thread
  // that wakes late from its wait cannot find the answer there; it comes
  // while the next request waits (at once, if its time has passed). With the
  // box's timer running late: due at once but held until the next request's
  // barrier has reached the box.
  void MakeLate(emu::Fault f, std::chrono::milliseconds timeout) {
    f.kind = emu::Fault::Stall;
    f.delayMs = GetParam() == BoxTimer::OnTime ? static_cast<int>(timeout.count() * 3 / 2) : 0;
    box_->AddFault(f);
    driver_->HoldTimers(true);
    if (GetParam() == BoxTimer::OnTime) return;
    release_ = std::thread([this] {
      WaitFor([this] {
        for (const auto& m : box_->Received()) {
          const Bytes& b = m.bytes;
          if (b.size() == 10 && b[0] == 0xF0 && b[1] == 0x04 && b[8] == 0xB4 && b[9] == 0xFF) return true;
        }
        return false;
      }, 10s);
      driver_->HoldTimers(false);
    });
  }
  std::thread release_;
  // After the request that times out: the reads that must succeed.
  void LongSecond() {
    second_.reset();
    if (GetParam() == BoxTimer::OnTime) driver_->HoldTimers(false);
  }
  std::optional<ShortSecond> second_;
  emu::SwitchModel& Switch() { return box_->Switch(); }
  // Makes the box's answer to a read of one table entry late.
  void LateTableRead(uint8_t table, uint16_t index) {
    emu::Fault f;
    f.type = 0xF2;
    f.command = 0x04;
    f.data = {table, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
    f.dataOffset = 4;  // after the send and receive lengths
    MakeLate(f, kTableTimeout);
  }
  emu::Box* box_ = nullptr;
};

Bytes Group(uint8_t seed) {
  Bytes g(7);
  for (size_t i = 0; i < g.size(); ++i) g[i] = static_cast<uint8_t>(seed + 0x11 * i);
  g[6] &= 0x1F;  // 52 bits of four entries
  return g;
}

Bytes Encoded(const VlanEntry entries[4]) {
  uint8_t wire[kVlanGroupSize];
  vlan_group_encode(entries, wire);
  return Bytes(wire, wire + sizeof wire);
}

TEST_P(LateAnswerTest, VlanGroupReadAfterALateAnswerOfAnotherGroup) {
  Switch().SetVlanGroup(0, Group(0x20));
  Switch().SetVlanGroup(1, Group(0x40));
  LateTableRead(1, 0);
  VlanEntry entries[4];
  EXPECT_EQ(vlan_tab_entry_read(0, entries), 0) << "group 0 is late";
  LongSecond();
  for (int i = 0; i < kTries; ++i) {  // a read may fail on a late barrier; never with group 0's bytes
    if (vlan_tab_entry_read(1, entries) == 1) {
      EXPECT_EQ(Encoded(entries), Group(0x40));
      return;
    }
  }
  ADD_FAILURE() << "group 1 was never read";
}

TEST_P(LateAnswerTest, VlanEntrySetAfterATimedOutReadWritesOnlyItsOwnGroup) {
  Switch().SetVlanGroup(3, Group(0x31));
  Switch().SetVlanGroup(6, Group(0x62));
  LateTableRead(1, 3);
  VlanEntry entries[4];
  EXPECT_EQ(vlan_tab_entry_read(3, entries), 0);
  LongSecond();
  VlanEntry set;
  set.vid = 25;  // group 6, slot 1
  set.valid = 1;
  set.ports = 0x5;
  set.fid = 9;
  VlanEntry expected[4];
  const Bytes g6 = Group(0x62);
  vlan_group_decode(6, g6.data(), expected);
  expected[1] = set;
  bool done = false;
  for (int i = 0; i < kTries && !done; ++i) done = vlan_entry_set(set) == 1;
  EXPECT_TRUE(done);
  EXPECT_EQ(Switch().VlanGroup(3), Group(0x31)) << "the neighbouring group is untouched";
  EXPECT_EQ(Switch().VlanGroup(6), Encoded(expected)) << "only the one slot changed";
}

TEST_P(LateAnswerTest, CountersAreNeverTakenFromALateTableAnswer) {
  Switch().SetVlanGroup(2, Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0x12, 0x34, 0x05});
  for (size_t i = 0; portMibTables[0][i].name != nullptr; ++i) {
    Switch().SetCounter(1, portMibTables[0][i].id, 0x40000000u | static_cast<uint32_t>(1000 + i));
  }
  LateTableRead(1, 2);
  VlanEntry entries[4];
  EXPECT_EQ(vlan_tab_entry_read(2, entries), 0);
  LongSecond();
  MibCounterEntry table[kMibCounterCount + 1];
  std::memcpy(table, portMibTables[0], sizeof table);
  for (auto& e : table) e.value = 0xFFFFFFFFu;
  const int read = mib_tab_read(1, table);
  EXPECT_GE(read, static_cast<int>(kMibCounterCount) - 1) << "at most the first counter misses its barrier";
  for (size_t i = 0; table[i].name != nullptr; ++i) {
    if (table[i].value == 0xFFFFFFFFu) continue;  // not read
    EXPECT_EQ(table[i].value, Switch().Counter(1, table[i].id)) << table[i].name;
  }
}

TEST_P(LateAnswerTest, DynamicMacEntryIsNeverAnotherRequestsBytes) {
  const uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  ASSERT_TRUE(Switch().AddLearned(mac, 3, 2));
  Switch().SetStaticMacEntry(4, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  LateTableRead(0, 4);
  StaticMacFields fields;
  EXPECT_EQ(smac_tab_entry_read(4, &fields), 0);
  LongSecond();
  uint8_t entry[kDmacEntrySize];
  for (int i = 0; i < kTries; ++i) {
    if (dmac_tab_entry_read(0, entry) == 1) {
      EXPECT_EQ(Bytes(entry, entry + sizeof entry), Switch().DmacEntry(0));
      return;
    }
  }
  ADD_FAILURE() << "the dynamic MAC entry was never read";
}

TEST_P(LateAnswerTest, RegisterReadAfterALateAnswerOfAnotherRegister) {
  box_->SetMdioRegister(0x06, 0x13, 0x0011);
  box_->SetMdioRegister(0x06, 0x23, 0x0022);
  emu::Fault f;
  f.type = 0xF0;
  f.command = 0x02;
  f.data = {0x13};
  f.dataOffset = 1;
  MakeLate(f, kSecond);
  uint16_t value = 0;
  EXPECT_EQ(mdio_read(0x06, 0x13, &value), kReqTimeout);
  LongSecond();
  // The late answer of 0x13 matches this request's command and length: only
  // the register echo or the barrier keeps it out.
  for (int i = 0; i < kTries; ++i) {
    if (mdio_read(0x06, 0x23, &value) == kReqOk) {
      EXPECT_EQ(value, 0x0022);
      return;
    }
  }
  ADD_FAILURE() << "register 0x23 was never read";
}

INSTANTIATE_TEST_SUITE_P(BoxTimers, LateAnswerTest, ::testing::Values(BoxTimer::OnTime, BoxTimer::RunsLate),
                         [](const auto& info) { return info.param == BoxTimer::OnTime ? "OnTime" : "RunsLate"; });

class ResyncTest : public LinkFixture {};

TEST_F(ResyncTest, ATimeOutCostsOneBarrierPingOnTheNextRequestOnly) {
  emu::Box& box = ConnectBox();
  const ReqStats before = req_stats();
  box.AddFault({emu::Fault::Drop, 0xF0, 0x06, 1});
  uint8_t value = 0;
  {
    ShortSecond second;
    EXPECT_EQ(smi_read(0x13, &value), kReqTimeout);
  }
  box.ClearReceived();
  EXPECT_EQ(smi_read(0x13, &value), kReqOk);
  EXPECT_EQ(smi_read(0x13, &value), kReqOk);
  const auto sent = box.Received();
  ASSERT_EQ(sent.size(), 3u);
  const Bytes& ping = sent[0].bytes;
  ASSERT_EQ(ping.size(), 10u);
  EXPECT_EQ(ping[0], 0xF0);
  EXPECT_EQ(ping[1], 0x04);
  EXPECT_EQ((Bytes{ping[8], ping[9]}), (Bytes{0xB4, 0xFF})) << "marked: never a ping_turnaround time";
  EXPECT_EQ(sent[1].bytes[1], 0x06);
  EXPECT_EQ(sent[2].bytes[1], 0x06) << "no second barrier once resynchronised";
  EXPECT_EQ(req_stats().barriers - before.barriers, 1u);
}

TEST_F(ResyncTest, AnUnansweredBarrierFailsTheRequestWithoutSendingItAndIsTriedAgain) {
  emu::Box& box = ConnectBox();
  box.AddFault({emu::Fault::Drop, 0xF0, 0x06, 1});
  uint8_t value = 0;
  {
    ShortSecond second;
    EXPECT_EQ(smi_read(0x13, &value), kReqTimeout);
    box.AddFault({emu::Fault::Drop, 0xF0, 0x04, 1});  // the barrier's echo
    box.ClearReceived();
    EXPECT_EQ(smi_read(0x13, &value), kReqTimeout);
  }
  ASSERT_EQ(box.Received().size(), 1u) << "only the barrier went out";
  EXPECT_EQ(smi_read(0x13, &value), kReqOk);
  EXPECT_EQ(box.Received().size(), 3u) << "a new barrier, then the request";
}

TEST_F(ResyncTest, PingTurnaroundIsNotDisturbedByBarriers) {
  emu::Box& box = ConnectBox();
  box.AddFault({emu::Fault::Drop, 0xF0, 0x04, 1});
  uint32_t us = 0;
  {
    ShortSecond second;
    EXPECT_EQ(ping_turnaround(&us), kReqTimeout);
  }
  EXPECT_EQ(ping_turnaround(&us), kReqOk);
  EXPECT_LT(us, 1000000u);
}

TEST_F(ResyncTest, AnswerWithAnotherCommandNeverCompletesTheTableRequest) {
  emu::Box& box = ConnectBox();
  // A dynamic MAC read (command 2) answered as command 4: same length, another request's bytes.
  emu::Fault f{emu::Fault::WrongCommand, 0xF2, 0x02, 1};
  f.value = 0x04;
  box.AddFault(f);
  const uint8_t mac[6] = {0x02, 0, 0, 0, 0, 1};
  ASSERT_TRUE(box.Switch().AddLearned(mac, 1, 1));
  uint8_t entry[kDmacEntrySize] = {};
  const ReqStats before = req_stats();
  {
    ShortSecond second;
    EXPECT_EQ(dmac_tab_entry_read(0, entry), 0);
  }
  EXPECT_EQ(req_stats().unfit - before.unfit, 1u);
  EXPECT_EQ(dmac_tab_entry_read(0, entry), 1);
  EXPECT_EQ(Bytes(entry, entry + sizeof entry), box.Switch().DmacEntry(0));
}

TEST_F(ResyncTest, ABoxThatNeverEchoesABarrierIsServedAgainAfterAReconnect) {
  emu::Box& box = ConnectBox();
  box.AddFault({emu::Fault::Drop, 0xF0, 0x04, -1});  // no barrier ping is ever echoed
  box.AddFault({emu::Fault::Drop, 0xF0, 0x06, 1});
  uint8_t value = 0;
  {
    ShortSecond second;
    EXPECT_EQ(smi_read(0x13, &value), kReqTimeout);
    EXPECT_EQ(smi_read(0x13, &value), kReqTimeout) << "the barrier is not echoed";
  }
  ASSERT_EQ(zolt::ZOLTDevice::GetInstance().Connect(box.Config().serialNumber), zolt::kLinkOk);
  box.ClearReceived();
  EXPECT_EQ(smi_read(0x13, &value), kReqOk) << "the context is still locked out after the reconnect";
  const auto sent = box.Received();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, (Bytes{0xF0, 0x06, 0x13, 0x00}));
}

}  // namespace
}  // namespace qelgui::testing
