/*
 * Checks the ZOLTDevice singleton against the emulated converter driver that the fixture exposes
 * as driver_. Each test adds boxes or pulls the emulated box, then calls Device() methods. It
 * checks the result codes and state, and what the box saw: received messages, raw bytes, CBUS pins
 * and reset counts. It also checks the driver's handle counts. Tests that put the box into its
 * boot loader set it back before they end, by a Disconnect and a cleared boot flag.
 */
#include "device/zolt_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device/switchlib/commands.h"
#include "tests/support/forwarding_driver.h"
#include "tests/support/link_fixture.h"

namespace qelgui::testing {
namespace {

using namespace std::chrono_literals;
using zolt::ZOLTDevice;

// Every call reaches the one instance returned by GetInstance, so each test works on the state the
// previous call left behind.
ZOLTDevice& Device() { return ZOLTDevice::GetInstance(); }

// The counters are atomic because the unplug test reads them through WaitFor while the device
// posts events from elsewhere.
struct CountingSink : zolt::DeviceEventSink {
  std::atomic<int> disconnected{0}, status{0};
  void PostDeviceDisconnected() override { ++disconnected; }
  void PostDeviceStatus() override { ++status; }
};

// Only the serial number differs from the emulator's default box, so firmware version and id keep
// their defaults.
emu::BoxConfig Box(const std::string& serial) {
  emu::BoxConfig c;
  c.serialNumber = serial;
  return c;
}

// An id other than the default makes the device treat this converter as foreign; the tests check
// that it is never written to.
emu::BoxConfig ForeignConverter() {
  emu::BoxConfig c;
  c.serialNumber = "FT999";
  c.id = 0x04036001;
  return c;
}

class DeviceTest : public LinkFixture {};

// The expected strings are the version values of the default emulated box, which ConnectBox
// connects to.
TEST_F(DeviceTest, ConnectReadsTheFourVersionValues) {
  ConnectBox();
  EXPECT_EQ(Device().GetState(), zolt::kStateConnected);
  EXPECT_EQ(Device().GetFirmwareVersion().ToString(), "00.00.09.80");
  EXPECT_EQ(Device().GetBuildDate().ToString(), "2014/05/31");
  EXPECT_EQ(Device().GetBootloaderVersion().ToString(), "01b02a");
  EXPECT_EQ(Device().GetSystemName().ToString(), "ZOLT Quillon");
  EXPECT_EQ(Device().GetDeviceEntry().serialNumber, "ZQ000001");
  const auto host = driver_->FindBox("ZQ000001");
  ASSERT_NE(host, nullptr);
}

// The boundary cases on the last firmware byte of 00.00.09.xx show the accepted range is 0x32 to
// 0x63 inclusive: 0x31 and 0x64 give wrong firmware.
TEST_F(DeviceTest, FirmwareRangeDecidesBetweenConnectedAndWrongFirmware) {
  struct Case {
    uint8_t last;
    int result;
    zolt::DeviceState state;
  } cases[] = {
      {0x31, zolt::kLinkWrongFirmware, zolt::kStateWrongFirmware},
      {0x32, zolt::kLinkOk, zolt::kStateConnected},
      {0x63, zolt::kLinkOk, zolt::kStateConnected},
      {0x64, zolt::kLinkWrongFirmware, zolt::kStateWrongFirmware},
  };
  // A single default box serves every case; only its firmware version changes between the Connect
  // calls.
  emu::Box& box = driver_->AddBox({});
  for (const auto& c : cases) {
    const uint8_t version[4] = {0x00, 0x00, 0x09, c.last};
    box.SetFirmwareVersion(version);
    EXPECT_EQ(Device().Connect(""), c.result) << int(c.last);
    EXPECT_EQ(Device().GetState(), c.state) << int(c.last);
    // A count of exactly 1 on each pass means a repeated Connect does not leave the previous
    // handle open.
    EXPECT_EQ(driver_->OpenHandles(), 1) << "the adapter stays open in both states";
  }
  // Wrong firmware: no receive thread, so the box's answers go unread.
  uint16_t value;
  // The last case leaves the device in wrong-firmware state, so this request times out rather than
  // failing at once.
  EXPECT_EQ(mdio_read(0x18, 1, &value), kReqTimeout);
}

TEST_F(DeviceTest, VersionAnsweredOnTheThirdTryConnects) {
  emu::Box& box = driver_->AddBox({});
  // The fault drops two of the 0x60 0x80 exchanges, so Connect succeeds only because it tries the
  // version read a third time.
  box.AddFault({emu::Fault::Drop, 0x60, 0x80, 2});
  EXPECT_EQ(Device().Connect(""), zolt::kLinkOk);
}

TEST_F(DeviceTest, VersionMissingThreeTimesFailsClosed) {
  emu::Box& box = driver_->AddBox({});
  // Three drops of the 0x60 0x83 exchange use up every try: Connect then closes the adapter as
  // well as reporting failure, so no handle stays open.
  box.AddFault({emu::Fault::Drop, 0x60, 0x83, 3});
  EXPECT_EQ(Device().Connect(""), zolt::kLinkFailed);
  EXPECT_EQ(Device().GetState(), zolt::kStateClosed);
  EXPECT_EQ(driver_->OpenHandles(), 0);
}

TEST_F(DeviceTest, EmptySerialOpensTheFirstBoxNeverAForeignConverter) {
  emu::Box& foreign = driver_->AddBox(ForeignConverter());
  driver_->AddBox(Box("ZQ000007"));
  EXPECT_EQ(Device().Connect(""), zolt::kLinkOk);
  // The foreign converter comes first in the list, yet Connect("") skips it without sending it a
  // single byte.
  EXPECT_TRUE(foreign.RawFromHost().empty());

  Device().Disconnect();
  // Install swaps in an empty driver, so driver_ is repointed for the rest of the test.
  auto& fresh = emu::EmulatedDriver::Install();
  driver_ = &fresh;
  emu::Box& alone = fresh.AddBox(ForeignConverter());
  EXPECT_EQ(Device().Connect(""), zolt::kLinkFailed);
  EXPECT_TRUE(alone.RawFromHost().empty());
}

TEST_F(DeviceTest, ListingConnectsToEachBoxAndEndsOnTheLast) {
  emu::Box& first = driver_->AddBox(Box("ZQ000001"));
  emu::Box& foreign = driver_->AddBox(ForeignConverter());
  emu::Box& second = driver_->AddBox(Box("ZQ000002"));
  int wrong = 0;
  // The callback counts boxes with wrong firmware; foreign converters are left out of the list and
  // are neither counted nor touched.
  const auto entries = Device().EnumerateDevices([&] { ++wrong; });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].serialNumber, "ZQ000001");
  EXPECT_EQ(entries[1].serialNumber, "ZQ000002");
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(first.Received().empty());
  EXPECT_TRUE(foreign.RawFromHost().empty());
  EXPECT_EQ(Device().GetState(), zolt::kStateConnected);
  // The listing connects to each box in turn and stays on the last one it listed.
  EXPECT_EQ(Device().GetDeviceEntry().serialNumber, "ZQ000002");
  // After clearing, exactly one message at the second box proves the live link goes there and not
  // to the first box.
  second.ClearReceived();
  uint16_t value;
  ASSERT_EQ(mdio_read(0x18, 1, &value), kReqOk);
  EXPECT_EQ(second.Received().size(), 1u);
}

TEST_F(DeviceTest, ListingReportsEachBoxWithWrongFirmware) {
  emu::BoxConfig old = Box("ZQ000003");
  // 0x20 lies below the accepted 0x32, so this box is listed but reported once as wrong firmware.
  old.firmwareVersion[3] = 0x20;
  driver_->AddBox(old);
  driver_->AddBox(Box("ZQ000004"));
  int wrong = 0;
  EXPECT_EQ(Device().EnumerateDevices([&] { ++wrong; }).size(), 2u);
  EXPECT_EQ(wrong, 1);
  EXPECT_EQ(Device().GetState(), zolt::kStateConnected);
}

TEST_F(DeviceTest, UnplugIsReportedAndAReplugConnectsAgain) {
  CountingSink sink;
  Device().SetOwner(&sink);
  ConnectBox();
  driver_->Unplug("ZQ000001");
  // The sink must see exactly one disconnect within two seconds, and the reconnect below must not
  // add a second one.
  EXPECT_TRUE(WaitFor([&] { return sink.disconnected.load() == 1; }, 2000ms));
  Device().Disconnect();
  EXPECT_EQ(driver_->OpenHandles(), 0);
  driver_->Replug("ZQ000001");
  ASSERT_EQ(Device().Connect("ZQ000001"), zolt::kLinkOk);
  uint16_t value;
  // A working request after the replug shows that Connect started a new receive thread.
  EXPECT_EQ(mdio_read(0x18, 1, &value), kReqOk) << "the new receive thread runs";
  EXPECT_EQ(sink.disconnected.load(), 1);
}

TEST_F(DeviceTest, RequestsDuringDisconnectNeverTouchAClosedConverter) {
  ConnectBox();
  std::atomic<bool> stop{false};
  // Its results are ignored: requests fail while the device is between Disconnect and Connect, and
  // only the driver's bad-handle count matters.
  std::thread requester([&] {
    while (!stop) {
      uint16_t value;
      mdio_read(0x18, 1, &value);
    }
  });
  for (int i = 0; i < 5; ++i) {
    Device().Disconnect();
    EXPECT_EQ(Device().Connect("ZQ000001"), zolt::kLinkOk);
  }
  stop = true;
  requester.join();
  EXPECT_EQ(driver_->BadHandleCalls(), 0) << "no driver call with a closed or unknown handle";
}

// Fails the n-th call (1-based) of one CBUS operation; passes everything else on.
class FailingCbusDriver : public ForwardingDriver {
 public:
  // The counter only advances for the chosen operation, because the && stops first. For example,
  // with get true and n 2, the first GetBitMode passes and the second fails.
  FailingCbusDriver(platform::FtdiDriver& inner, bool get, int n) : ForwardingDriver(inner), get_(get), n_(n) {}
  platform::FtStatus GetBitMode(platform::FtHandle h, uint8_t* pins) override {
    return get_ && ++calls_ == n_ ? platform::kFtIoError : ForwardingDriver::GetBitMode(h, pins);
  }
  platform::FtStatus SetBitMode(platform::FtHandle h, uint8_t pins, uint8_t mode) override {
    return !get_ && ++calls_ == n_ ? platform::kFtIoError : ForwardingDriver::SetBitMode(h, pins, mode);
  }

 private:
  const bool get_;
  const int n_;
  int calls_ = 0;
};

TEST_F(DeviceTest, HardResetPutsCbus0BackHighAfterAFailedStep) {
  emu::Box& box = ConnectBox();
  struct Case {
    const char* step;
    bool get;
    int n;
  } cases[] = {
      {"pulling CBUS0 low", false, 1},
      {"reading the pins again", true, 2},
  };
  for (const auto& c : cases) {
    // A new wrapper for each case starts its counter at zero.
    FailingCbusDriver failing(*driver_, c.get, c.n);
    platform::SetDriver(&failing);
    EXPECT_EQ(Device().HardReset(), zolt::kLinkFailed) << c.step;
    // The emulated driver is put back before the checks, because the wrapper goes out of scope at
    // the end of this pass.
    platform::SetDriver(driver_);
    // Whichever step failed, CBUS0 must end high and the box must not be left held in reset.
    EXPECT_EQ(box.CbusPins() & 1, 1) << c.step;
    EXPECT_FALSE(box.HeldInReset()) << c.step;
  }
  uint16_t value;
  EXPECT_EQ(mdio_read(0x18, 1, &value), kReqOk) << "the box runs on";
}

TEST_F(DeviceTest, SendRawTakesNoStaleSignalForTheLinesAnswer) {
  emu::Box& box = ConnectBox();
  ASSERT_EQ(boot_flag_set(1), kReqOk);
  ASSERT_EQ(Device().HardReset(), zolt::kLinkOk);
  ASSERT_TRUE(WaitFor([&] { return box.InBootLoader(); }));
  ASSERT_EQ(Device().OpenFlashLink("ZQ000001"), zolt::kLinkOk);
  ASSERT_EQ(Device().Identify(), q7t::kBootOk);
  ASSERT_EQ(Device().StartProgramming(), 0);
  // A signal left over from before each line must not stand in for its answer.
  Device().NotificationEvent()->Set();
  EXPECT_EQ(Device().SendRaw(":0400000001020304F2\r\n"), 0);
  EXPECT_EQ(box.FlashedRecordCount(), 1);
  Device().NotificationEvent()->Set();
  // The checksum is one off from the accepted record, so the boot loader refuses it and SendRaw
  // returns 1.
  EXPECT_EQ(Device().SendRaw(":0400000001020304F3\r\n"), 1) << "refused";
  // A line the boot loader cannot answer yet (no line end): no answer.
  Device().NotificationEvent()->Set();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Device().SendRaw(":04000000"), 1);
  // A bound of at least 190 ms shows the stale signal was not taken for an answer; SendRaw timed
  // out.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms) << "waited for the answer that never came";
  EXPECT_EQ(box.FlashedRecordCount(), 1);
  Device().Disconnect();
  // Clearing the flag keeps the next reset from starting the boot loader again.
  box.SetBootFlag(false);
}

TEST_F(DeviceTest, HardResetHoldsCbus0LowAndKeepsTheOtherPins) {
  emu::Box& box = ConnectBox();
  // Pulling CBUS2 low first checks that the reset pulse leaves the other pins as they were.
  ASSERT_EQ(Device().SetCbus(2, 0), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Device().HardReset(), zolt::kLinkOk);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(box.ResetCount(), 1);
  uint8_t pins = 0;
  ASSERT_EQ(Device().ReadCbus(&pins), 0);
  // 0x0B is 1011 in binary: CBUS2 is still low and CBUS0 is high again after the pulse.
  EXPECT_EQ(pins & 0x0F, 0x0B);
  EXPECT_EQ(Device().GetState(), zolt::kStateConnected) << "the link stays open across the pulse";
}

TEST_F(DeviceTest, FlashLinkTalksToTheBootLoader) {
  emu::Box& box = ConnectBox();
  ASSERT_EQ(boot_flag_set(1), kReqOk);
  ASSERT_EQ(Device().HardReset(), zolt::kLinkOk);
  ASSERT_TRUE(WaitFor([&] { return box.InBootLoader(); }));
  ASSERT_EQ(Device().OpenFlashLink("ZQ000001"), zolt::kLinkOk);
  EXPECT_EQ(Device().GetState(), zolt::kStateBootLink);
  EXPECT_EQ(Device().Identify(), q7t::kBootOk);
  EXPECT_EQ(Device().StartProgramming(), 0);
  EXPECT_EQ(Device().SendRaw(":0400000001020304F2\r\n"), 0);
  EXPECT_EQ(Device().SendRaw(":0400000001020304F3\r\n"), 1) << "bad checksum refused";
  // Once the box has left the boot loader, the firmware rate is reconnected and the boot flag is
  // cleared over the link, so later resets start the firmware.
  EXPECT_FALSE(Device().StartFirmware());
  EXPECT_TRUE(WaitFor([&] { return !box.InBootLoader(); }));
  Device().Disconnect();
  ASSERT_EQ(Device().Connect("ZQ000001"), zolt::kLinkOk);
  EXPECT_EQ(boot_flag_set(0), kReqOk);
}

TEST_F(DeviceTest, IdentifyWithoutBootLoaderReportsWhatCameBack) {
  emu::Box& box = driver_->AddBox({});
  // The firmware runs at 230400 Bd: at 19200 Bd nothing comes back.
  ASSERT_EQ(Device().OpenFlashLink(""), zolt::kLinkOk);
  EXPECT_EQ(Device().Identify(), q7t::kBootNoAnswer);
  EXPECT_EQ(Device().GetLastError(), "No Data received");
  EXPECT_TRUE(box.Received().empty());
}

}  // namespace
}  // namespace qelgui::testing
