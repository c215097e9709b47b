// The libftdi1 backend through a scripted converter bus: the device list, the
// opens and closes, each setting as libftdi1 receives it, reads and writes
// with their failures, unplugging while open and the CBUS pins.
#include "platform/ftdi_libftdi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/d2xx.h"
#include "platform/event.h"
#include "platform/usb_hotplug.h"
#include "tests/platform/scripted_usb.h"
#include "tests/support/eventually.h"

namespace qelgui::platform::testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

ScriptedDevice Box(const std::string& serial, uint8_t address) {
  ScriptedDevice d;
  d.serial = serial;
  d.description = "ZOLT Quillon";
  d.address = address;
  return d;
}

using qelgui::testing::Eventually;

class LibftdiTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDriver(&driver_); }
  void TearDown() override { SetDriver(nullptr); }

  std::vector<FtDeviceNode> List() {
    uint32_t count = 0;
    EXPECT_EQ(driver_.CreateDeviceInfoList(&count), kFtOk);
    std::vector<FtDeviceNode> nodes(count);
    EXPECT_EQ(driver_.GetDeviceInfoList(nodes.data(), &count), kFtOk);
    nodes.resize(count);
    return nodes;
  }
  FtHandle OpenBox(const std::string& serial) {
    FtHandle h = nullptr;
    EXPECT_EQ(driver_.OpenEx(serial, kFtOpenBySerialNumber, &h), kFtOk);
    return h;
  }

  ScriptedUsb usb_;
  LibftdiDriver driver_{ScriptedUsb::Calls()};
};

TEST_F(LibftdiTest, ListsTheVendorsConvertersWithTheirIdsAndLeavesOthersOut) {
  EXPECT_TRUE(List().empty());
  EXPECT_TRUE(q7t::ListBoxConverters().empty());

  usb_.Add(Box("ZQ000001", 2));
  auto nodes = List();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].id, 0x04037F80u);
  EXPECT_STREQ(nodes[0].serialNumber, "ZQ000001");
  EXPECT_STREQ(nodes[0].description, "ZOLT Quillon");
  EXPECT_EQ(nodes[0].flags, 0u);
  EXPECT_EQ(nodes[0].type, 5u);  // 232R
  EXPECT_EQ(nodes[0].handle, nullptr);

  ScriptedDevice foreign = Box("FT123456", 3);
  foreign.product = 0x6001;
  foreign.description = "FT232R USB UART";
  usb_.Add(foreign);
  ScriptedDevice hub = Box("HUB", 4);
  hub.vendor = 0x1D6B;
  hub.product = 0x0002;
  usb_.Add(hub);
  usb_.Add(Box("ZQ000002", 5));
  ScriptedDevice locked = Box("ZQ000003", 6);
  locked.accessible = false;  // no udev rule: strings unreadable
  usb_.Add(locked);

  nodes = List();
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_STREQ(nodes[0].serialNumber, "ZQ000001");
  EXPECT_EQ(nodes[1].id, 0x04036001u);
  EXPECT_STREQ(nodes[1].description, "FT232R USB UART");
  EXPECT_STREQ(nodes[2].serialNumber, "ZQ000002");
  EXPECT_NE(nodes[0].locationId, nodes[2].locationId);
  EXPECT_EQ(q7t::ListBoxConverters(), (std::vector<std::string>{"ZQ000001", "ZQ000002"}));

  // A converter without a serial number is listed, with an empty one.
  ScriptedDevice anonymous = Box("", 7);
  anonymous.hasSerial = false;
  anonymous.description = "USB <-> Serial";
  usb_.Add(anonymous);
  nodes = List();
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_STREQ(nodes[3].serialNumber, "");
  EXPECT_STREQ(nodes[3].description, "USB <-> Serial");
  EXPECT_EQ(nodes[3].id, 0x04037F80u);

  // Room for one node fills one; an open converter is flagged with its handle.
  const FtHandle h = OpenBox("ZQ000002");
  nodes = List();
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[2].flags & 1u, 1u);
  EXPECT_EQ(nodes[2].handle, h);
  EXPECT_STREQ(nodes[2].serialNumber, "ZQ000002");
  EXPECT_EQ(nodes[0].flags & 1u, 0u);
  uint32_t room = 1;
  FtDeviceNode one;
  EXPECT_EQ(driver_.GetDeviceInfoList(&one, &room), kFtOk);
  EXPECT_EQ(room, 1u);
  EXPECT_EQ(driver_.Close(h), kFtOk);
}

TEST_F(LibftdiTest, OpensBySerialAndByIndexAndReleasesOnClose) {
  usb_.Add(Box("ZQ000001", 2));
  usb_.Add(Box("ZQ000002", 3));

  FtHandle a = nullptr;
  ASSERT_EQ(driver_.OpenEx("ZQ000002", kFtOpenBySerialNumber, &a), kFtOk);
  ScriptedOpen* open = usb_.OpenOf("ZQ000002");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->detachMode, AUTO_DETACH_REATACH_SIO_MODULE);  // the kernel driver comes back on close

  FtHandle again = nullptr;
  EXPECT_EQ(driver_.OpenEx("ZQ000002", kFtOpenBySerialNumber, &again), kFtDeviceNotOpened);
  EXPECT_EQ(driver_.OpenEx("ZQ999999", kFtOpenBySerialNumber, &again), kFtDeviceNotFound);
  EXPECT_EQ(driver_.OpenEx("", kFtOpenBySerialNumber, &again), kFtDeviceNotFound);  // none without a serial
  EXPECT_EQ(driver_.OpenEx("ZQ000001", 2, &again), kFtInvalidParameter);  // by description: not offered

  FtHandle b = nullptr;
  ASSERT_EQ(driver_.Open(0, &b), kFtOk);
  EXPECT_NE(usb_.OpenOf("ZQ000001"), nullptr);
  EXPECT_EQ(driver_.Open(2, &again), kFtDeviceNotFound);
  EXPECT_EQ(driver_.Open(-1, &again), kFtInvalidParameter);

  EXPECT_EQ(driver_.Close(a), kFtOk);
  EXPECT_TRUE(usb_.OpenOf("ZQ000002")->closed);
  EXPECT_EQ(driver_.Close(a), kFtInvalidHandle);
  uint32_t rx = 0;
  EXPECT_EQ(driver_.GetQueueStatus(a, &rx), kFtInvalidHandle);
  EXPECT_EQ(driver_.SetBaudRate(a, 19200), kFtInvalidHandle);
  EXPECT_EQ(driver_.SetBaudRate(reinterpret_cast<FtHandle>(&rx), 19200), kFtInvalidHandle);
  EXPECT_EQ(driver_.Close(b), kFtOk);
  EXPECT_EQ(driver_.Records(), 0u);  // closed converters leave nothing behind

  // Reconnecting again and again holds one record at a time; an old handle
  // never reaches a later open.
  for (int i = 0; i < 3; ++i) {
    FtHandle h = OpenBox("ZQ000001");
    EXPECT_EQ(driver_.Records(), 1u);
    EXPECT_NE(h, a);
    EXPECT_EQ(driver_.GetQueueStatus(a, &rx), kFtInvalidHandle);
    EXPECT_EQ(driver_.Close(h), kFtOk);
    EXPECT_EQ(usb_.OpenOf("ZQ000001")->transfersAtClose, 0);  // every transfer ended before libftdi1 closed
  }
  EXPECT_EQ(driver_.Records(), 0u);

  // A converter that cannot be claimed: no handle, no context left behind.
  usb_.openFails = true;
  EXPECT_EQ(driver_.OpenEx("ZQ000001", kFtOpenBySerialNumber, &again), kFtDeviceNotOpened);
  EXPECT_EQ(usb_.LiveContexts(), 1);  // the list's own
  EXPECT_EQ(driver_.Records(), 0u);
}

TEST_F(LibftdiTest, AConverterWithoutASerialNumberOpensByIndexOrByItsEmptySerial) {
  usb_.Add(Box("ZQ000001", 2));
  ScriptedDevice anonymous = Box("", 3);
  anonymous.hasSerial = false;
  usb_.Add(anonymous);
  ASSERT_EQ(List().size(), 2u);
  FtHandle h = nullptr;
  ASSERT_EQ(driver_.Open(1, &h), kFtOk);
  EXPECT_EQ(usb_.Log().back(), "open ");
  EXPECT_EQ(driver_.Close(h), kFtOk);
  ASSERT_EQ(driver_.OpenEx("", kFtOpenBySerialNumber, &h), kFtOk);
  EXPECT_EQ(usb_.Log().back(), "open ");
  EXPECT_EQ(driver_.Close(h), kFtOk);
}

// The adapter's empty serial number: the box without a serial number when one
// is listed (it is chosen in the device list by that empty serial), else the
// first box; never a converter of another kind.
TEST_F(LibftdiTest, TheAdapterOpensABoxWithoutASerialNumberByItsIndex) {
  ScriptedDevice foreign = Box("", 2);
  foreign.hasSerial = false;
  foreign.product = 0x6001;
  usb_.Add(foreign);
  usb_.Add(Box("ZQ000001", 3));
  // Which listed converters are open.
  auto opened = [this] {
    std::vector<bool> open;
    for (const auto& node : List()) open.push_back((node.flags & 1u) != 0);
    return open;
  };
  {
    q7t::D2XX adapter;
    ASSERT_EQ(adapter.Open(""), 0);
    EXPECT_EQ(opened(), (std::vector<bool>{false, true}));
  }
  ScriptedDevice anonymous = Box("", 4);
  anonymous.hasSerial = false;
  usb_.Add(anonymous);
  q7t::D2XX adapter;
  ASSERT_EQ(adapter.Open(""), 0);
  EXPECT_EQ(opened(), (std::vector<bool>{false, false, true}));
}

TEST_F(LibftdiTest, TheAdapterClosesWhatItOpenedByIndexWhenItIsNoLongerTheBoxWithoutASerialNumber) {
  struct Case {
    const char* name;
    uint16_t product;
    bool hasSerial;
  } cases[] = {
      {"a converter of another kind", 0x6001, false},
      {"a box with a serial number", 0x7F80, true},
  };
  uint8_t address = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Listed ahead of the box once it is there.
    ScriptedDevice early = Box(c.hasSerial ? "ZQ000009" : "", address++);
    early.product = c.product;
    early.hasSerial = c.hasSerial;
    early.present = false;
    ScriptedDevice& arriving = usb_.Add(early);
    ScriptedDevice alone = Box("", address++);
    alone.hasSerial = false;
    ScriptedDevice& anonymous = usb_.Add(alone);
    // It arrives after the adapter's listing, before the open's own.
    int listings = 0;
    usb_.beforeListing = [&] {
      if (++listings != 2) return;
      std::lock_guard<std::mutex> lock(usb_.lock);
      arriving.present = true;
    };
    {
      q7t::D2XX adapter;
      EXPECT_NE(adapter.Open(""), 0);
      EXPECT_EQ(driver_.Records(), 0u) << "the converter opened in its place is left open";
      ASSERT_NE(usb_.OpenOf(arriving.serial), nullptr);
      EXPECT_EQ(usb_.OpenOf(arriving.serial)->device, &arriving);
      EXPECT_TRUE(usb_.OpenOf(arriving.serial)->closed);
    }
    usb_.beforeListing = nullptr;
    std::lock_guard<std::mutex> lock(usb_.lock);
    arriving.present = anonymous.present = false;
  }
}

TEST_F(LibftdiTest, TheAdaptersSettingsReachLibftdiWithTheirValues) {
  usb_.Add(Box("ZQ000001", 2));
  q7t::D2XX adapter;
  ASSERT_EQ(adapter.Open("ZQ000001"), 0);
  EXPECT_EQ(usb_.Log(), (std::vector<std::string>{
                            "open ZQ000001", "writechunk 128", "readchunk 128",
                            "line 8 0 0",  // BITS_8, STOP_BIT_1, NONE
                            "eventchar 0 0", "errorchar 0 0", "latency 2"}));
  usb_.ClearLog();
  EXPECT_EQ(adapter.SetBaudRate(230400), 0);
  EXPECT_EQ(adapter.SetFlowControl(kFtFlowNone, 0, 0), 0);
  EXPECT_EQ(adapter.SetBaudRate(19200), 0);
  EXPECT_EQ(adapter.SetFlowControl(kFtFlowXonXoff, 0x11, 0x13), 0);
  EXPECT_EQ(adapter.Purge(kFtPurgeRx | kFtPurgeTx), 0);
  EXPECT_EQ(usb_.Log(), (std::vector<std::string>{"baud 230400", "flow 0", "baud 19200", "xonxoff 17 19",
                                                  "tcoflush", "tciflush"}));
  adapter.Close();

  // Values the converter cannot take are refused before they reach it.
  const FtHandle h = OpenBox("ZQ000001");
  usb_.ClearLog();
  struct Case {
    const char* what;
    FtStatus status;
  };
  const Case cases[] = {
      {"baud 0", driver_.SetBaudRate(h, 0)},
      {"6 data bits", driver_.SetDataCharacteristics(h, 6, kFtStopBits1, kFtParityNone)},
      {"stop bits 1.5", driver_.SetDataCharacteristics(h, 8, 1, kFtParityNone)},
      {"parity 5", driver_.SetDataCharacteristics(h, 8, kFtStopBits1, 5)},
      {"flow 0x0800", driver_.SetFlowControl(h, 0x0800, 0, 0)},
      {"latency 0", driver_.SetLatencyTimer(h, 0)},
      {"transfer size 100", driver_.SetUSBParameters(h, 100, 128)},
      {"purge mask 4", driver_.Purge(h, 4)},
      {"bit-bang on the data pins", driver_.SetBitMode(h, 0xFF, 0x01)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, kFtInvalidParameter) << c.what;
  EXPECT_TRUE(usb_.Log().empty());

  // The other values pass through; the write time-out goes to libusb's transfers.
  EXPECT_EQ(driver_.SetDataCharacteristics(h, 7, 2, 2), kFtOk);
  EXPECT_EQ(driver_.SetFlowControl(h, 0x0100, 0, 0), kFtOk);
  EXPECT_EQ(driver_.SetTimeouts(h, 500, 250), kFtOk);
  EXPECT_EQ(usb_.Log(), (std::vector<std::string>{"line 7 2 2", "flow 256"}));
  // A setting the converter refuses is an I/O error.
  usb_.failSetting = -2;
  EXPECT_EQ(driver_.SetBaudRate(h, 230400), kFtIoError);
  EXPECT_EQ(driver_.SetLatencyTimer(h, 2), kFtIoError);
  EXPECT_EQ(driver_.Close(h), kFtOk);
}

TEST_F(LibftdiTest, ArrivingBytesSetTheEventAndAreReadFromTheQueue) {
  usb_.Add(Box("ZQ000001", 2));
  const FtHandle h = OpenBox("ZQ000001");
  AutoResetEvent event;
  ASSERT_EQ(driver_.SetEventNotification(h, kFtEventRxChar | kFtEventModemStatus | kFtEventLineStatus, &event),
            kFtOk);
  ASSERT_EQ(driver_.SetTimeouts(h, 0, 500), kFtOk);

  usb_.Send("ZQ000001", {0x7E, 0xF1, 0x04, 0x7D, 0x5E});
  ASSERT_TRUE(event.Wait(10s));
  uint32_t rx = 0, tx = 9, events = 0;
  ASSERT_TRUE(Eventually([&] { return driver_.GetStatus(h, &rx, &tx, &events) == kFtOk && rx == 5; }));
  EXPECT_EQ(tx, 0u);
  uint8_t buffer[16] = {};
  uint32_t read = 0;
  ASSERT_EQ(driver_.Read(h, buffer, 3, &read), kFtOk);
  EXPECT_EQ(Bytes(buffer, buffer + read), (Bytes{0x7E, 0xF1, 0x04}));
  // Asking for more than is there returns what is there (read time-out 0: no wait).
  ASSERT_EQ(driver_.Read(h, buffer, 16, &read), kFtOk);
  EXPECT_EQ(Bytes(buffer, buffer + read), (Bytes{0x7D, 0x5E}));

  // With a read time-out the read waits for the bytes that are still coming.
  ASSERT_EQ(driver_.SetTimeouts(h, 10000, 500), kFtOk);
  std::thread late([this] {
    std::this_thread::sleep_for(20ms);
    usb_.Send("ZQ000001", {1, 2, 3, 4});
  });
  ASSERT_EQ(driver_.Read(h, buffer, 4, &read), kFtOk);
  late.join();
  EXPECT_EQ(Bytes(buffer, buffer + read), (Bytes{1, 2, 3, 4}));

  // The adapter's way: everything waiting, after the event.
  usb_.Send("ZQ000001", {9, 8, 7});
  ASSERT_TRUE(event.Wait(10s));
  ASSERT_EQ(driver_.SetTimeouts(h, 0, 500), kFtOk);
  EXPECT_EQ(driver_.Close(h), kFtOk);
}

TEST_F(LibftdiTest, AFrameIsOneWriteAndAFailedWriteTellsNoCount) {
  usb_.Add(Box("ZQ000001", 2));
  const FtHandle h = OpenBox("ZQ000001");
  ScriptedOpen* open = usb_.OpenOf("ZQ000001");
  const Bytes frame = {0x7E, 0xF2, 0x01, 0x7D, 0x5E, 0x12, 0x34, 0x7E};
  uint32_t written = 0;
  ASSERT_EQ(driver_.Write(h, frame.data(), static_cast<uint32_t>(frame.size()), &written), kFtOk);
  EXPECT_EQ(written, frame.size());
  EXPECT_EQ(open->writeCalls, 1);
  EXPECT_EQ(open->fromHost, frame);

  // The chip takes nothing: libftdi1's write times out and fails as a whole.
  usb_.Chip("ZQ000001").StallWrites(true);
  written = 99;
  EXPECT_EQ(driver_.Write(h, frame.data(), static_cast<uint32_t>(frame.size()), &written), kFtIoError);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(open->fromHost, frame);
  usb_.Chip("ZQ000001").StallWrites(false);
  ASSERT_EQ(driver_.Write(h, frame.data(), static_cast<uint32_t>(frame.size()), &written), kFtOk);
  EXPECT_EQ(written, frame.size());

  EXPECT_EQ(driver_.Write(h, frame.data(), 0, &written), kFtOk);
  EXPECT_EQ(driver_.Write(h, nullptr, 3, &written), kFtInvalidParameter);
  EXPECT_EQ(driver_.Close(h), kFtOk);
}

TEST_F(LibftdiTest, PurgeEmptiesWhatIsWaiting) {
  usb_.Add(Box("ZQ000001", 2));
  const FtHandle h = OpenBox("ZQ000001");
  usb_.Send("ZQ000001", {1, 2, 3});
  uint32_t rx = 0;
  ASSERT_TRUE(Eventually([&] { return driver_.GetQueueStatus(h, &rx) == kFtOk && rx == 3; }));
  ASSERT_EQ(driver_.Purge(h, kFtPurgeRx), kFtOk);
  ASSERT_EQ(driver_.GetQueueStatus(h, &rx), kFtOk);
  EXPECT_EQ(rx, 0u);
  EXPECT_EQ(driver_.Close(h), kFtOk);
}

TEST_F(LibftdiTest, UnpluggedWhileOpenEveryCallFailsUntilClosedInEitherOrder) {
  // The kernel may fail the transfers before or after the bus reports the
  // change; the watcher's listener lists the bus, as the tool's refresh does.
  for (UnplugOrder order : {UnplugOrder::TransfersFirst, UnplugOrder::NoticeFirst}) {
    SCOPED_TRACE(order == UnplugOrder::TransfersFirst ? "transfers first" : "notice first");
    ScriptedUsb usb;
    usb.Add(Box("ZQ000001", 2));
    LibftdiDriver driver(ScriptedUsb::Calls());
    FtHandle h = nullptr;
    ASSERT_EQ(driver.OpenEx("ZQ000001", kFtOpenBySerialNumber, &h), kFtOk);
    AutoResetEvent event;
    ASSERT_EQ(driver.SetEventNotification(h, 7, &event), kFtOk);
    std::atomic<int> listed{-1};
    std::atomic<FtStatus> statusAtNotice{kFtOk};
    UsbHotplugWatcher watcher(ScriptedUsb::Calls());
    ASSERT_TRUE(watcher.Start(kFtdiVendorId, [&] {
      uint32_t count = 0, rx = 0;
      driver.CreateDeviceInfoList(&count);
      listed = static_cast<int>(count);
      statusAtNotice = driver.GetQueueStatus(h, &rx);
    }));
    usb.Unplug("ZQ000001", order);
    EXPECT_EQ(listed.load(), 0);
    EXPECT_EQ(statusAtNotice.load(), kFtIoError);
    EXPECT_TRUE(event.Wait(10s));  // the receive thread wakes and finds the failure

    uint32_t rx = 0, tx = 0, events = 0, written = 0, read = 0;
    uint8_t b = 0x7E;
    EXPECT_EQ(driver.GetStatus(h, &rx, &tx, &events), kFtIoError);
    EXPECT_EQ(driver.Read(h, &b, 1, &read), kFtIoError);
    EXPECT_EQ(driver.Write(h, &b, 1, &written), kFtIoError);
    EXPECT_EQ(driver.SetBaudRate(h, 230400), kFtIoError);
    EXPECT_EQ(driver.SetBitMode(h, 0x0F, kFtBitModeCbus), kFtIoError);
    EXPECT_EQ(driver.GetBitMode(h, &b), kFtIoError);
    watcher.Stop();
    EXPECT_EQ(driver.Close(h), kFtOk);
    EXPECT_EQ(usb.LiveContexts(), 1);  // the list's own
    EXPECT_EQ(driver.Records(), 0u);
    EXPECT_EQ(usb.OpenOf("ZQ000001")->transfersAtClose, 0);
  }
}

TEST_F(LibftdiTest, CbusPinsAreWrittenAsOutputsAndReadBack) {
  usb_.Add(Box("ZQ000001", 2));
  q7t::D2XX adapter;
  ASSERT_EQ(adapter.Open("ZQ000001"), 0);
  // The first read after the open gets the chip's raw byte: its high nibble
  // is no direction to write back (CBUS0 would become an input).
  usb_.pins = 0xE1;
  uint8_t pins = 0xFF;
  ASSERT_EQ(adapter.ReadCbusPins(&pins), 0);
  EXPECT_EQ(pins, 0x01);
  ASSERT_EQ(adapter.SetCbusPin(0, 0), 0);
  ASSERT_FALSE(usb_.bitModes.empty());
  EXPECT_EQ(usb_.bitModes.back(), (std::pair<uint8_t, uint8_t>{0xF0, 0x20}));  // all four driven, CBUS0 low

  ASSERT_EQ(adapter.WriteCbusPins(0x05), 0);
  ASSERT_FALSE(usb_.bitModes.empty());
  EXPECT_EQ(usb_.bitModes.back(), (std::pair<uint8_t, uint8_t>{0xF5, 0x20}));  // all four driven, levels 0101
  ASSERT_EQ(adapter.ReadCbusPins(&pins), 0);
  EXPECT_EQ(pins, 0x05);
  ASSERT_EQ(adapter.SetCbusPin(1, 1), 0);
  ASSERT_EQ(adapter.ReadCbusPins(&pins), 0);
  EXPECT_EQ(pins, 0x07);
  ASSERT_EQ(adapter.SetCbusPin(0, 0), 0);
  ASSERT_EQ(adapter.ReadCbusPins(&pins), 0);
  EXPECT_EQ(pins, 0x06);
  EXPECT_EQ(usb_.bitModes.back(), (std::pair<uint8_t, uint8_t>{0xF6, 0x20}));

  // Directions given in the high nibble pass as they are.
  FtDeviceNode node;
  uint32_t count = 1;
  ASSERT_EQ(driver_.CreateDeviceInfoList(&count), kFtOk);
  ASSERT_EQ(driver_.GetDeviceInfoList(&node, &count), kFtOk);
  ASSERT_EQ(driver_.SetBitMode(node.handle, 0x31, kFtBitModeCbus), kFtOk);
  EXPECT_EQ(usb_.bitModes.back(), (std::pair<uint8_t, uint8_t>{0x31, 0x20}));
  // CBUS bit-bang must not make libftdi scale later baud rates.
  usb_.ClearLog();
  EXPECT_EQ(adapter.SetBaudRate(230400), 0);
  EXPECT_EQ(usb_.Log(), (std::vector<std::string>{"baud 230400"}));
  adapter.Close();
}

}  // namespace
}  // namespace qelgui::platform::testing
