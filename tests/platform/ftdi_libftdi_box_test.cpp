// The tool's device object over the libftdi1 backend, with emulated boxes on
// the bus behind libftdi1's calls: listing, connecting with the version
// check, requests, the reset pulse on CBUS0, an unplug while connected,
// failed transfers that are no unplug and failures that repeat, as over the
// emulated driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "device/switchlib/commands.h"
#include "device/switchlib/request.h"
#include "device/zolt_device.h"
#include "platform/ftdi_libftdi.h"
#include "emulator/usb/chip_model.h"
#include "emulator/usb/emulated_usb.h"
#include "tests/support/eventually.h"

namespace qelgui::platform::testing {
namespace {

using namespace std::chrono_literals;
using zolt::ZOLTDevice;
using qelgui::testing::Eventually;

struct CountingSink : zolt::DeviceEventSink {
  std::atomic<int> disconnected{0};
  void PostDeviceDisconnected() override { ++disconnected; }
  void PostDeviceStatus() override {}
};

emu::BoxConfig Box(const std::string& serial, uint32_t id = 0x04037F80) {
  emu::BoxConfig c;
  c.serialNumber = serial;
  c.id = id;
  return c;
}

class LibftdiBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing here is meant to time out: a long second leaves room for a
    // crowded machine.
    req_set_second_for_testing(1000ms);
    emulated_ = &emu::InstallEmulatedUsb();
    driver_ = std::make_unique<LibftdiDriver>(emu::EmulatedUsbCalls());
    SetDriver(driver_.get());
  }
  void TearDown() override {
    ZOLTDevice::GetInstance().SetOwner(nullptr);
    ZOLTDevice::GetInstance().Disconnect();
    SetDriver(nullptr);
    driver_.reset();
    req_set_second_for_testing(1000ms);
  }
  emu::EmulatedDriver* emulated_ = nullptr;
  std::unique_ptr<LibftdiDriver> driver_;
};

TEST_F(LibftdiBoxTest, ListsConnectsAndTalksToTheBoxes) {
  emulated_->AddBox(Box("ZQ000001"));
  emulated_->AddBox(Box("FT999", 0x04036001));
  emu::Box& second = emulated_->AddBox(Box("ZQ000002"));
  ZOLTDevice& device = ZOLTDevice::GetInstance();

  const auto entries = device.EnumerateDevices();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].serialNumber, "ZQ000001");
  EXPECT_EQ(entries[1].serialNumber, "ZQ000002");

  ASSERT_EQ(device.Connect("ZQ000002"), zolt::kLinkOk);
  EXPECT_EQ(device.GetFirmwareVersion().ToString(), "00.00.09.80");
  EXPECT_EQ(device.GetSystemName().ToString(), "ZOLT Quillon");
  EXPECT_EQ(second.HostBaud(), 230400u);
  uint32_t turnaround = 0;
  EXPECT_EQ(ping_turnaround(&turnaround), kReqOk);
  uint16_t value = 0;
  EXPECT_EQ(mdio_read(0x18, 1, &value), kReqOk);

  // CBUS0 low for the reset pulse, then high again: the box restarts once.
  const int resets = second.ResetCount();
  EXPECT_EQ(device.HardReset(), zolt::kLinkOk);
  EXPECT_EQ(second.ResetCount(), resets + 1);
  EXPECT_EQ(second.CbusPins() & 1, 1);

  device.Disconnect();
  EXPECT_EQ(emulated_->OpenHandles(), 0);
}

TEST_F(LibftdiBoxTest, AnUnplugWhileConnectedIsReported) {
  emulated_->AddBox(Box("ZQ000001"));
  CountingSink sink;
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  device.SetOwner(&sink);
  ASSERT_EQ(device.Connect("ZQ000001"), zolt::kLinkOk);
  emulated_->Unplug("ZQ000001");
  for (int i = 0; i < 1000 && sink.disconnected.load() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(sink.disconnected.load(), 1);
  device.Disconnect();
  EXPECT_EQ(emulated_->OpenHandles(), 0);

  emulated_->Replug("ZQ000001");
  ASSERT_EQ(device.Connect("ZQ000001"), zolt::kLinkOk);
  uint16_t value = 0;
  EXPECT_EQ(mdio_read(0x18, 1, &value), kReqOk);
}

TEST_F(LibftdiBoxTest, ATransferThatFailsWhileConnectedEndsNothingAndFailuresThatRepeatEndTheLink) {
  // The converter stays on the bus: a bus error, an overflow or a stall of
  // its bulk-in pipe (on the packet that carries the answer, or before it).
  emulated_->AddBox(Box("ZQ000001"));
  CountingSink sink;
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  device.SetOwner(&sink);
  ASSERT_EQ(device.Connect("ZQ000001"), zolt::kLinkOk);
  emu::ChipModel* chip = emu::EmulatedUsbChip("ZQ000001");
  ASSERT_NE(chip, nullptr);
  using Fault = emu::ChipModel::Fault;
  for (Fault fault : {Fault::Error, Fault::Overflow, Fault::Stall}) {
    SCOPED_TRACE(static_cast<int>(fault));
    const int failed = chip->FailedTransfers();
    chip->FailPackets(fault);
    uint16_t value = 0;
    EXPECT_EQ(mdio_read(0x18, 1, &value), kReqOk);
    EXPECT_GT(chip->FailedTransfers(), failed);  // the answer came after the fault
  }
  uint32_t turnaround = 0;
  EXPECT_EQ(ping_turnaround(&turnaround), kReqOk);
  EXPECT_EQ(sink.disconnected.load(), 0);

  // Every packet fails from now on: the converter's reader gives it up and
  // the link's disconnect is posted. Requests made before the owner
  // disconnects (the second after a barrier ping) fail at once, not at
  // their time-out: a long one here, so that only a wait for it can reach
  // the bound.
  req_set_second_for_testing(30s);
  chip->FailPackets(Fault::Error, 1 << 30);
  ASSERT_TRUE(Eventually([&] { return sink.disconnected.load() == 1; }));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "request" : "barrier and request");
    const auto start = std::chrono::steady_clock::now();
    uint16_t value = 0;
    EXPECT_EQ(mdio_read(0x18, 1, &value), kReqTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s) << "the request waited for its time-out";
  }
  EXPECT_EQ(sink.disconnected.load(), 1);
}

}  // namespace
}  // namespace qelgui::platform::testing
