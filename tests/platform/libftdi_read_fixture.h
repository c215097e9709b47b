// The libftdi1 backend read through the modelled chip on a virtual clock: the
// read tests' fixture, an adapter opened on one converter, and the table of
// chips they run on.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "device/d2xx.h"
#include "emulator/usb/chip_model.h"
#include "platform/ftdi_libftdi.h"
#include "tests/platform/scripted_usb.h"

namespace qelgui::platform::testing {

using Bytes = std::vector<uint8_t>;

inline constexpr std::chrono::milliseconds kUsbTime{1};
inline constexpr std::chrono::milliseconds kLatency{2};  // as the adapter sets it

// The converters read through. The status bytes are stripped by the packet
// size that libftdi1 found on the chip's bulk-in endpoint.
struct ChipCase {
  const char* name;
  uint16_t bcd;  // the chip's release number
  int packetSize;
};
inline const ChipCase kChips[] = {
    {"FullSpeed232R", 0x0600, emu::ChipModel::kFullSpeedPacket},
    {"HighSpeed232H", 0x0900, emu::ChipModel::kHighSpeedPacket},
};
inline std::string ChipName(const ::testing::TestParamInfo<ChipCase>& info) { return info.param.name; }
inline void PrintTo(const ChipCase& chip, std::ostream* os) { *os << chip.name; }

// Bytes that include the chip's own status values, so that a status byte
// left in (or a data byte taken out) shows.
inline Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) {
    b[i] = static_cast<uint8_t>(i % 5 == 0 ? 0x01 : i % 7 == 0 ? 0x60 : seed + i * 13);
  }
  return b;
}

class LibftdiReadTest : public ::testing::TestWithParam<ChipCase> {
 protected:
  void SetUp() override {
    SetDriver(&driver_);
    ScriptedDevice device;
    device.bcd = GetParam().bcd;
    device.packetSize = GetParam().packetSize;
    usb_.Add(device);
    Open();
  }
  void TearDown() override {
    adapter_.Close();
    EXPECT_EQ(usb_.OpenOf("ZQ000001")->transfersAtClose, 0);
    EXPECT_EQ(usb_.StrayCancels(), 0) << "a transfer not in flight was cancelled";
    SetDriver(nullptr);
  }
  // Opens the adapter (transfer sizes 128, latency 2) and lets the chip idle.
  void Open() {
    ASSERT_EQ(adapter_.Open("ZQ000001"), 0);
    ASSERT_EQ(adapter_.SetBaudRate(230400), 0);
    chip_ = &usb_.Chip("ZQ000001");
    chip_->Advance(std::chrono::milliseconds(20));  // idle: status-only packets every latency period
  }
  void Reopen() {
    adapter_.Close();
    Open();
  }
  size_t Payload() const { return static_cast<size_t>(GetParam().packetSize - 2); }
  // The adapter's converter, as the driver lists it.
  FtHandle Handle() {
    FtDeviceNode node;
    uint32_t count = 1;
    EXPECT_EQ(driver_.CreateDeviceInfoList(&count), kFtOk);
    EXPECT_EQ(driver_.GetDeviceInfoList(&node, &count), kFtOk);
    return node.handle;
  }
  // Bulk-in transfers of this many packets, from when each goes out again
  // (an idle chip completes one every latency period).
  void SetTransferPackets(int packets) {
    const auto size = static_cast<uint32_t>(packets * GetParam().packetSize);
    ASSERT_EQ(driver_.SetUSBParameters(Handle(), size, 0), kFtOk);
    chip_->Advance(std::chrono::milliseconds(20));
  }
  // What is in the receive queue now, taken out.
  Bytes Take() {
    std::string out;
    EXPECT_EQ(adapter_.ReadAvailable(out), 0);
    return Bytes(out.begin(), out.end());
  }

  ScriptedUsb usb_{kUsbTime};
  LibftdiDriver driver_{ScriptedUsb::Calls()};
  q7t::D2XX adapter_;
  emu::ChipModel* chip_ = nullptr;
};

}  // namespace qelgui::platform::testing
