// A real box on a USB port, through the libftdi1 backend: it is listed,
// opened, pinged and its versions read. Skipped when no box's converter is
// attached (or none can be opened for want of access: see the udev rule).
#include <gtest/gtest.h>

#include <cstdio>

#include "device/switchlib/commands.h"
#include "device/switchlib/request.h"
#include "device/zolt_device.h"
#include "platform/ftdi_libftdi.h"

namespace {

using qelgui::zolt::ZOLTDevice;

TEST(BoxHardware, ListsOpensPingsAndReadsVersions) {
  qelgui::platform::LibftdiDriver driver;
  qelgui::platform::SetDriver(&driver);
  const std::vector<std::string> boxes = qelgui::q7t::ListBoxConverters();
  if (boxes.empty()) {
    qelgui::platform::SetDriver(nullptr);
    GTEST_SKIP() << "no ZOLT Quillon attached (no readable USB device 0403:7f80); plug one in to run this test";
  }
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  ASSERT_EQ(device.Connect(boxes.front()), qelgui::zolt::kLinkOk) << "box " << boxes.front();
  uint32_t turnaround = 0;
  EXPECT_EQ(ping_turnaround(&turnaround), kReqOk);
  uint8_t version[4] = {};
  EXPECT_EQ(fw_version_get(version), kReqOk);
  char name[31] = {};
  EXPECT_EQ(tr_system_get(name), kReqOk);
  const auto fw = device.GetFirmwareVersion();
  std::printf("box %s: firmware %s, system \"%s\", ping %u us\n", boxes.front().c_str(), fw.ToString().c_str(),
              name, turnaround);
  device.Disconnect();
  qelgui::platform::SetDriver(nullptr);
}

}  // namespace
