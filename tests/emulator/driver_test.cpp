// The emulated converter driver: device list, opening and closing, unplugging,
// line settings and CBUS pins, as the tool's adapter sees them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "emulator/emulator.h"
#include "tests/emulator/emu_link.h"

namespace qelgui::emu::testing {
namespace {

// The description is built from the serial so listing checks can match both fields; a foreign
// converter is made by passing another id.
BoxConfig Named(const std::string& serial, uint32_t id = 0x04037F80) {
  BoxConfig c;
  c.serialNumber = serial;
  c.description = "desc " + serial;
  c.id = id;
  return c;
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { driver_ = &EmulatedDriver::Install(); }
  // The list is counted first and then filled, and it is cut to the count the fill reports. EXPECT
  // is used instead of ASSERT because gtest's ASSERT needs a void function.
  std::vector<platform::FtDeviceNode> List() {
    uint32_t count = 0;
    EXPECT_EQ(Drv().CreateDeviceInfoList(&count), platform::kFtOk);
    std::vector<platform::FtDeviceNode> nodes(count);
    EXPECT_EQ(Drv().GetDeviceInfoList(nodes.data(), &count), platform::kFtOk);
    nodes.resize(count);
    return nodes;
  }
  EmulatedDriver* driver_ = nullptr;
};

TEST_F(DriverTest, InstallBecomesTheDriverAndListsConvertersInOrderWithTheirIds) {
  EXPECT_EQ(&Drv(), driver_);
  driver_->AddBox(Named("A1"));
  // A foreign id among the boxes checks that the list keeps the order the boxes were added and
  // keeps each box's own id.
  driver_->AddBox(Named("F1", 0x04036001));
  driver_->AddBox(Named("B2"));
  const auto nodes = List();
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_STREQ(nodes[0].serialNumber, "A1");
  EXPECT_STREQ(nodes[0].description, "desc A1");
  EXPECT_EQ(nodes[0].id, 0x04037F80u);
  EXPECT_STREQ(nodes[1].serialNumber, "F1");
  EXPECT_EQ(nodes[1].id, 0x04036001u);
  EXPECT_STREQ(nodes[2].serialNumber, "B2");

  // A fill of fewer nodes than listed stops at the room given.
  uint32_t room = 1;
  platform::FtDeviceNode one;
  EXPECT_EQ(Drv().GetDeviceInfoList(&one, &room), platform::kFtOk);
  EXPECT_EQ(room, 1u);

  // A fresh install forgets the boxes.
  driver_ = &EmulatedDriver::Install();
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(driver_->FindBox("A1"), nullptr);
}

TEST_F(DriverTest, ConverterOpensOnceAtATimeBySerialOrByIndex) {
  driver_->AddBox(Named("A1"));
  driver_->AddBox(Named("B2"));
  platform::FtHandle a = nullptr, again = nullptr, b = nullptr;
  ASSERT_EQ(Drv().OpenEx("A1", platform::kFtOpenBySerialNumber, &a), platform::kFtOk);
  EXPECT_NE(Drv().OpenEx("A1", platform::kFtOpenBySerialNumber, &again), platform::kFtOk);
  // Opening by index finds the same converter as opening by serial, so an open A1 also refuses
  // index 0.
  EXPECT_NE(Drv().Open(0, &again), platform::kFtOk);  // index 0 is A1, open already
  EXPECT_EQ(Drv().OpenEx("nobody", platform::kFtOpenBySerialNumber, &again), platform::kFtDeviceNotFound);
  // There are only two boxes, indices 0 and 1, so index 2 is not found.
  EXPECT_EQ(Drv().Open(2, &again), platform::kFtDeviceNotFound);
  ASSERT_EQ(Drv().Open(1, &b), platform::kFtOk);
  EXPECT_EQ(driver_->OpenHandles(), 2);
  // Bit 0 of the node flags marks a converter that has an open handle.
  EXPECT_NE(List()[0].flags & 1u, 0u);  // listed as opened

  EXPECT_EQ(Drv().Close(a), platform::kFtOk);
  // The driver tracks its handles, so a closed handle and a pointer that was never a handle (&rx)
  // are both refused as invalid.
  EXPECT_EQ(Drv().Close(a), platform::kFtInvalidHandle);  // stale handle found out
  uint32_t rx = 0;
  EXPECT_EQ(Drv().GetQueueStatus(a, &rx), platform::kFtInvalidHandle);
  EXPECT_EQ(Drv().GetQueueStatus(reinterpret_cast<platform::FtHandle>(&rx), &rx), platform::kFtInvalidHandle);
  EXPECT_EQ(driver_->OpenHandles(), 1);
  // Closing frees the converter, so it can be opened again.
  ASSERT_EQ(Drv().OpenEx("A1", platform::kFtOpenBySerialNumber, &again), platform::kFtOk);
  EXPECT_EQ(Drv().Close(again), platform::kFtOk);
  EXPECT_EQ(Drv().Close(b), platform::kFtOk);
  EXPECT_EQ(driver_->OpenHandles(), 0);
}

TEST_F(DriverTest, UnplugFailsEveryCallButCloseAndReplugComesBackClosedAndFresh) {
  Box& box = driver_->AddBox(Named("A1"));
  std::atomic<int> notices{0};
  driver_->SetPlugListener([&] { ++notices; });
  HostEnd host;
  ASSERT_EQ(host.Open("A1"), platform::kFtOk);
  // Changing the E2P byte and the boot flag before the unplug lets the test check what the replug
  // keeps.
  box.E2p()[5] = 0x42;
  box.SetBootFlag(false);

  driver_->Unplug("A1");
  // The plug listener is called once for the unplug and once more for the replug.
  EXPECT_EQ(notices.load(), 1);
  EXPECT_FALSE(box.Plugged());
  EXPECT_TRUE(host.Event().IsSet());  // the modem status change wakes the reader
  EXPECT_TRUE(List().empty());
  uint32_t rx = 0, tx = 0, ev = 0, n = 0;
  uint8_t byte = 0;
  platform::FtHandle h = host.Handle();
  // While unplugged every call except Close fails with an I/O error, and the converter is gone
  // from the list, so it cannot be opened by serial.
  EXPECT_EQ(Drv().GetQueueStatus(h, &rx), platform::kFtIoError);
  EXPECT_EQ(Drv().GetStatus(h, &rx, &tx, &ev), platform::kFtIoError);
  EXPECT_EQ(Drv().Read(h, &byte, 1, &n), platform::kFtIoError);
  EXPECT_EQ(Drv().Write(h, &byte, 1, &n), platform::kFtIoError);
  EXPECT_EQ(Drv().SetBaudRate(h, 230400), platform::kFtIoError);
  EXPECT_EQ(Drv().GetBitMode(h, &byte), platform::kFtIoError);
  platform::FtHandle other = nullptr;
  EXPECT_EQ(Drv().OpenEx("A1", platform::kFtOpenBySerialNumber, &other), platform::kFtDeviceNotFound);

  driver_->Replug("A1");
  EXPECT_EQ(notices.load(), 2);
  EXPECT_EQ(List().size(), 1u);
  // The handle from before the unplug stays dead after the replug, yet it counts as open until it
  // is closed.
  EXPECT_EQ(Drv().GetQueueStatus(h, &rx), platform::kFtIoError);  // the old handle stays dead
  EXPECT_EQ(driver_->OpenHandles(), 1);                            // until it is closed
  host.Close();
  EXPECT_EQ(driver_->OpenHandles(), 0);

  // Replug is a power-on: E2P kept, the firmware answers again.
  EXPECT_EQ(box.E2p()[5], 0x42);
  // The replug counts as one reset while the E2P byte survives, and the firmware answers a new
  // handle's version request.
  EXPECT_EQ(box.ResetCount(), 1);
  HostEnd again;
  ASSERT_EQ(again.Open("A1"), platform::kFtOk);
  EXPECT_EQ(again.Request({0x60, 0x80}), (Bytes{0x6F, 0x80, 0x00, 0x00, 0x09, 0x50}));
}

TEST_F(DriverTest, SettingsAreRecordedAndReadBack) {
  Box& box = driver_->AddBox(Named("A1"));
  HostEnd host;
  ASSERT_EQ(host.Open("A1", 19200, platform::kFtFlowXonXoff), platform::kFtOk);
  platform::FtHandle h = host.Handle();
  EXPECT_EQ(Drv().SetDataCharacteristics(h, 8, 0, 0), platform::kFtOk);
  EXPECT_EQ(Drv().SetTimeouts(h, 500, 400), platform::kFtOk);
  EXPECT_EQ(Drv().SetUSBParameters(h, 128, 64), platform::kFtOk);
  EXPECT_EQ(Drv().SetLatencyTimer(h, 2), platform::kFtOk);
  EXPECT_EQ(Drv().Purge(h, platform::kFtPurgeRx | platform::kFtPurgeTx), platform::kFtOk);
  const HostSettings s = box.Host();
  EXPECT_EQ(box.HostBaud(), 19200u);
  EXPECT_EQ(box.HostFlow(), platform::kFtFlowXonXoff);
  // The XON and XOFF characters recorded are the usual DC1 and DC3 values.
  EXPECT_EQ(s.xon, 0x11);
  EXPECT_EQ(s.xoff, 0x13);
  EXPECT_EQ(s.readTimeoutMs, 500u);
  EXPECT_EQ(s.writeTimeoutMs, 400u);
  EXPECT_EQ(s.usbIn, 128u);
  EXPECT_EQ(s.usbOut, 64u);
  EXPECT_EQ(s.latencyMs, 2);
  EXPECT_EQ(s.eventMask, 7u);
  EXPECT_EQ(s.purges, 1);
}

TEST_F(DriverTest, BytesPassOnlyAtTheRateOfTheBoxSide) {
  Box& box = driver_->AddBox(Named("A1"));
  HostEnd host;
  ASSERT_EQ(host.Open("A1", 19200), platform::kFtOk);
  // At 19200 Bd the box side does not match, so nothing is delivered either way, but the box still
  // logs the raw bytes.
  EXPECT_EQ(host.Send({0x60, 0x80}), platform::kFtOk);
  EXPECT_TRUE(host.Quiet());
  EXPECT_TRUE(box.Received().empty());
  EXPECT_EQ(box.RawFromHost().size(), 6u);  // logged all the same

  // The box's own messages are lost the other way as well.
  box.SendDebugText("lost");
  EXPECT_TRUE(host.Quiet());

  // Once the rate matches the box side, the same request gets its six-byte answer.
  ASSERT_EQ(Drv().SetBaudRate(host.Handle(), 230400), platform::kFtOk);
  EXPECT_EQ(host.Request({0x60, 0x80}).size(), 6u);
}

TEST_F(DriverTest, ReadTakesWhatIsWaitingAtOnceAndTheEventSignalsIt) {
  Box& box = driver_->AddBox(Named("A1"));
  HostEnd host;
  ASSERT_EQ(host.Open("A1"), platform::kFtOk);
  // Resetting the event first means the Wait below succeeds only because the box's bytes arrived.
  host.Event().Reset();
  box.SendBytes({1, 2, 3, 4, 5});
  EXPECT_TRUE(host.Event().Wait(1000ms));
  uint32_t rx = 0, n = 0;
  ASSERT_EQ(Drv().GetQueueStatus(host.Handle(), &rx), platform::kFtOk);
  EXPECT_EQ(rx, 5u);
  uint8_t buffer[16] = {};
  // A read takes at most what it asks for, and the next read gets the remaining three bytes
  // starting at 3.
  ASSERT_EQ(Drv().Read(host.Handle(), buffer, 2, &n), platform::kFtOk);
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(Drv().Read(host.Handle(), buffer, sizeof buffer, &n), platform::kFtOk);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(buffer[0], 3);
  ASSERT_EQ(Drv().Read(host.Handle(), buffer, sizeof buffer, &n), platform::kFtOk);
  EXPECT_EQ(n, 0u);  // never blocks

  box.SendBytes({9, 9});
  // Purging the receive side drops the queued bytes, so the queue reports zero.
  ASSERT_EQ(Drv().Purge(host.Handle(), platform::kFtPurgeRx), platform::kFtOk);
  ASSERT_EQ(Drv().GetQueueStatus(host.Handle(), &rx), platform::kFtOk);
  EXPECT_EQ(rx, 0u);
}

TEST_F(DriverTest, CbusPinsReadBackAndShortPulseDoesNotReset) {
  Box& box = driver_->AddBox(Named("A1"));
  HostEnd host;
  ASSERT_EQ(host.Open("A1"), platform::kFtOk);
  uint8_t pins = 0;
  ASSERT_EQ(Drv().GetBitMode(host.Handle(), &pins), platform::kFtOk);
  // All pins read high at first, so CBUS0 is high and the box is running.
  EXPECT_EQ(pins, 0xFF);
  box.SetMdioRegister(0x18, 0x04, 0xBEEF);

  const auto low = std::chrono::steady_clock::now();
  // 0xF0 drives the low four pins low, including CBUS0, which holds the box in reset for as long
  // as it stays low.
  ASSERT_EQ(Drv().SetBitMode(host.Handle(), 0xF0, platform::kFtBitModeCbus), platform::kFtOk);
  ASSERT_EQ(Drv().GetBitMode(host.Handle(), &pins), platform::kFtOk);
  EXPECT_EQ(pins, 0xF0);
  EXPECT_EQ(box.CbusPins(), 0xF0);
  EXPECT_TRUE(box.HeldInReset());
  EXPECT_EQ(host.Send({0x60, 0x80}), platform::kFtOk);  // nobody listens while held
  EXPECT_TRUE(host.Quiet(50ms));
  ASSERT_EQ(Drv().SetBitMode(host.Handle(), 0xF1, platform::kFtBitModeCbus), platform::kFtOk);
  EXPECT_FALSE(box.HeldInReset());
  // Releasing CBUS0 within 200 ms is a short pulse that resets nothing; if the test ran longer,
  // the pulse would count as a reset, so the checks are skipped.
  if (std::chrono::steady_clock::now() - low >= 200ms) GTEST_SKIP() << "the test was held up past the reset time";
  EXPECT_EQ(box.ResetCount(), 0);
  EXPECT_EQ(box.MdioRegister(0x18, 0x04), 0xBEEF);  // nothing was reset
  EXPECT_EQ(host.Request({0x60, 0x80}).size(), 6u);
}

TEST_F(DriverTest, LongPulseResetsKeepsE2pAndStartsTheBootLoaderWhenFlagged) {
  Box& box = driver_->AddBox(Named("A1"));
  HostEnd host;
  ASSERT_EQ(host.Open("A1"), platform::kFtOk);
  // Written over the link, then the boot flag set over the link.
  ASSERT_EQ(host.Request({0xF0, 0x08, 0x10, 0x00, 0x02, 0xAB, 0xCD}).size(), 5u);
  box.SetMdioRegister(0x18, 0x04, 0xBEEF);

  // Holding CBUS0 low for 210 ms passes the 200 ms threshold, so the box resets: the MDIO register
  // loses 0xBEEF while the E2P keeps its bytes.
  ASSERT_EQ(Drv().SetBitMode(host.Handle(), 0xFE, platform::kFtBitModeCbus), platform::kFtOk);
  std::this_thread::sleep_for(210ms);
  ASSERT_EQ(Drv().SetBitMode(host.Handle(), 0xFF, platform::kFtBitModeCbus), platform::kFtOk);
  EXPECT_EQ(box.ResetCount(), 1);
  EXPECT_FALSE(box.InBootLoader());
  EXPECT_NE(box.MdioRegister(0x18, 0x04), 0xBEEF);  // the switch came out of reset
  EXPECT_EQ(host.Request({0xF0, 0x09, 0x10, 0x00, 0x02}), (Bytes{0xF1, 0x09, 0x10, 0x00, 0x02, 0xAB, 0xCD}));

  // This request sets the boot flag, so the next long pulse starts the boot loader instead of the
  // firmware.
  EXPECT_EQ(host.Request({0x50, 0x20}), (Bytes{0x5F, 0x20}));
  EXPECT_TRUE(box.BootFlag());
  ASSERT_EQ(Drv().SetBitMode(host.Handle(), 0xFE, platform::kFtBitModeCbus), platform::kFtOk);
  std::this_thread::sleep_for(210ms);
  ASSERT_EQ(Drv().SetBitMode(host.Handle(), 0xFF, platform::kFtBitModeCbus), platform::kFtOk);
  EXPECT_TRUE(box.InBootLoader());
  EXPECT_TRUE(box.BootFlag());  // the flag survives the reset
  EXPECT_EQ(host.Send({0x60, 0x80}), platform::kFtOk);
  // With the boot loader running at its own rate, the firmware's version request gets no answer.
  EXPECT_TRUE(host.Quiet());  // the firmware is not running
}

}  // namespace
}  // namespace qelgui::emu::testing
