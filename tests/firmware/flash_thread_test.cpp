// The flashing thread without a window, against the emulated box and its
// boot loader: one table over the faults, each row with the result, the
// error text, the statuses shown, the link's state, what the main window was
// told, and the box's flag, program memory and E2P afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/switchlib/e2p_cfg.h"
#include "device/switchlib/hdlc.h"
#include "device/update_guard.h"
#include "device/zolt_device.h"
#include "emulator/emulator.h"
#include "firmware/firmware_file.h"
#include "firmware/flash_thread.h"
#include "firmware/intel_hex.h"
#include "tests/firmware/fixtures.h"
#include "tests/firmware/virtual_clock.h"
#include "tests/support/forwarding_driver.h"
#include "tests/support/link_fixture.h"
#include "tools/firmware_writer.h"

namespace qelgui {
namespace {

using zolt::ZOLTDevice;

// What the test does while the update runs, as a user would.
enum class Reaction {
  None,
  PushButtonOnPrompt,  // holds the reset button once the prompt shows
  CancelWhileWaiting,  // aborts at the first poll for the boot loader
  CancelWhileWriting,  // aborts once "Writing Firmware" shows
  UnplugWhileWaiting,  // pulls the converter at the first poll
};

// The worker's events and the main window's, as the test sees them.
class Recorder : public WorkerEventSink, public zolt::DeviceEventSink {
 public:
  std::function<void(int polls, const std::string& status)> onProgress;

  void PostProgress(int, int, const std::string& status) override {
    int n;
    {
      std::lock_guard<std::mutex> guard(lock_);
      n = ++progressEvents_;
      if (!status.empty() && (statuses_.empty() || statuses_.back() != status)) statuses_.push_back(status);
    }
    if (onProgress) onProgress(n - 1, status);
  }
  void PostDone(int) override {}
  void PostResult(int, int result, const std::string& error) override {
    std::lock_guard<std::mutex> guard(lock_);
    result_ = result;
    error_ = error;
  }
  void PostDeviceDisconnected() override { Main("disconnected"); }
  void PostDeviceStatus() override {}
  void PostDeviceConnected() override { Main("connected"); }
  void PostDeviceListChanged() override { Main("list changed"); }

  std::vector<std::string> statuses() const {
    std::lock_guard<std::mutex> guard(lock_);
    return statuses_;
  }
  std::vector<std::string> mainWindow() const {
    std::lock_guard<std::mutex> guard(lock_);
    return mainWindow_;
  }
  int result() const {
    std::lock_guard<std::mutex> guard(lock_);
    return result_;
  }
  std::string error() const {
    std::lock_guard<std::mutex> guard(lock_);
    return error_;
  }

 private:
  void Main(const std::string& event) {
    std::lock_guard<std::mutex> guard(lock_);
    mainWindow_.push_back(event);
  }
  mutable std::mutex lock_;  // guards everything below
  int progressEvents_ = 0;
  std::vector<std::string> statuses_;
  std::vector<std::string> mainWindow_;
  int result_ = 1;
  std::string error_;
};

enum class Memory { Image, Partial, Empty };

struct FlashCase {
  const char* name;
  std::function<void(emu::Box& box)> setup;  // faults of the box to flash
  Reaction reaction;
  int result;
  std::string error;
  std::vector<std::string> statuses;
  zolt::DeviceState state;
  std::vector<std::string> mainWindow;
  int flag;  // the box's boot flag after: 0, 1, or -1 not checked
  Memory memory;
  bool defaults;  // the default lists stand in the E2P
  const char* fixture = "flashable";
  unsigned pollStart = 0;  // the run's poll count before the update
};

const std::string kConnecting = kStatusConnecting;
const std::string kPrompt = kStatusPushReset;
const std::string kWriting = kStatusWriting;
const std::string kResetting = kStatusResetting;

// The default lists as the E2P holds them: each record's stored bytes, in turn.
std::vector<uint8_t> Packed(const std::vector<RegisterRecord>& list) {
  std::vector<uint8_t> bytes;
  for (const RegisterRecord& r : list) bytes.insert(bytes.end(), r.bytes, r.bytes + r.storedLength());
  return bytes;
}

bool DefaultsInE2p(emu::Box& box) {
  auto holds = [&box](uint16_t at, const std::vector<uint8_t>& bytes) {
    return std::equal(bytes.begin(), bytes.end(), box.E2p().begin() + at);
  };
  return holds(kSwitchArea.first, Packed(default_switch_list())) &&
         holds(kPhy1Area.first, Packed(default_phy_list(0x18))) &&
         holds(kPhy2Area.first, Packed(default_phy_list(0x19)));
}

class FlashThreadTest : public testing::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    FlashThread::ResetPollCountForTesting();
    ZOLTDevice::GetInstance().SetOwner(recorder_.get());
  }

  // Runs one update to its end on a thread of its own.
  void Flash(const std::string& serial, const std::string& program, Reaction reaction, emu::Box& box) {
    WorkerThreadHandler handler;
    auto* flash = new FlashThread(&handler, recorder_.get(), serial, program);
    {
      std::lock_guard<std::mutex> guard(handler.lock);
      handler.worker = flash;
    }
    bool pushed = false;
    recorder_->onProgress = [&](int polls, const std::string& status) {
      if (reaction == Reaction::PushButtonOnPrompt && status == kPrompt && !pushed) {
        pushed = true;
        box.HoldResetButton(true);
      }
      if (polls == 1 && reaction == Reaction::CancelWhileWaiting) cancelAccepted_ = handler.RequestCancel();
      if (polls == 1 && reaction == Reaction::UnplugWhileWaiting) driver_->Unplug(box.Config().serialNumber);
      if (status == kWriting && reaction == Reaction::CancelWhileWriting) cancelAccepted_ = handler.RequestCancel();
    };
    std::thread thread([flash] {
      flash->Entry();
      delete flash;
    });
    thread.join();
    EXPECT_FALSE(handler.WorkerRunning());
    EXPECT_FALSE(zolt::FirmwareUpdateGuard::Running());
    box.HoldResetButton(false);
  }

  testing::VirtualClock clock_;
  std::unique_ptr<Recorder> recorder_ = std::make_unique<Recorder>();
  bool cancelAccepted_ = false;
};

TEST_F(FlashThreadTest, FaultsTable) {
  auto drop = [](int command) {
    emu::Fault f;
    f.kind = emu::Fault::Drop;
    f.type = 0x50;
    f.command = command;
    f.times = -1;
    return f;
  };
  auto boot = [](std::function<void(emu::BootFaults&)> change) {
    return [change](emu::Box& box) {
      emu::BootFaults faults;
      change(faults);
      box.SetBootFaults(faults);
    };
  };
  const std::vector<std::string> happy = {kConnecting, kWriting, kResetting};
  const std::vector<std::string> pushed = {kConnecting, kPrompt, kWriting, kResetting};
  const std::vector<std::string> waited = {kConnecting, kPrompt};
  const std::vector<std::string> written = {kConnecting, kWriting};
  const std::vector<std::string> connected = {"connected"};
  const std::vector<std::string> lost = {"disconnected"};
  auto none = [](emu::Box&) {};

  const std::vector<FlashCase> cases = {
      {"happy path", none, Reaction::None, kWorkerDone, "", happy, zolt::kStateConnected, connected, 0, Memory::Image, true},
      {"program that does not decode: the box is never touched", none, Reaction::None, kWorkerError,
       kErrorInvalidImage, {kConnecting}, zolt::kStateConnected, {}, 0, Memory::Empty, false, "bad_checksum"},
      {"program without data bytes: the box is never touched", none, Reaction::None, kWorkerError,
       kErrorInvalidImage, {kConnecting}, zolt::kStateConnected, {}, 0, Memory::Empty, false, "no_data"},
      {"silent boot loader", boot([](emu::BootFaults& f) { f.silent = true; }), Reaction::None, kWorkerError,
       kErrorTimeout, waited, zolt::kStateClosed, lost, 1, Memory::Empty, false},
      // No connect, so the prompt is set; the first poll's reset finds the boot
      // loader, and "Writing Firmware" takes the prompt's place in that poll's event.
      {"box left in its boot loader by an interrupted update",
       [](emu::Box& box) {
         box.SetBootFlag(true);
         box.PressReset();
         ZOLTDevice::GetInstance().Disconnect();
       },
       Reaction::None, kWorkerDone, "", happy, zolt::kStateConnected, connected, 0, Memory::Image, true},
      {"wrong banner", boot([](emu::BootFaults& f) { f.banner = "Welcome to another boot loader"; }),
       Reaction::None, kWorkerError, kErrorTimeout, waited, zolt::kStateClosed, lost, 1, Memory::Empty, false},
      {"converter pulled while waiting", boot([](emu::BootFaults& f) { f.silent = true; }),
       Reaction::UnplugWhileWaiting, kWorkerError, kErrorNoResponse, {kConnecting}, zolt::kStateClosed, lost, 1,
       Memory::Empty, false},
      {"\"pf\" refused", boot([](emu::BootFaults& f) { f.refuseProgramming = true; }), Reaction::None, kWorkerError,
       kErrorProgramming, written, zolt::kStateClosed, lost, 1, Memory::Empty, false},
      {"record 2 refused", boot([](emu::BootFaults& f) { f.refuseRecord = 2; }), Reaction::None, kWorkerError,
       kErrorWrite, written, zolt::kStateClosed, lost, 1, Memory::Partial, false},
      {"record 2 unanswered", boot([](emu::BootFaults& f) { f.silentRecord = 2; }), Reaction::None, kWorkerError,
       kErrorWrite, written, zolt::kStateClosed, lost, 1, Memory::Partial, false},
      {"'-' only after the end record", boot([](emu::BootFaults& f) { f.refuseAfterEnd = true; }), Reaction::None,
       kWorkerError, kErrorWrite, written, zolt::kStateClosed, lost, 1, Memory::Image, false},
      {"\"g\" refused", boot([](emu::BootFaults& f) { f.refuseStart = true; }), Reaction::None, kWorkerError,
       kErrorStartFirmware, happy, zolt::kStateClosed, lost, 1, Memory::Image, false},
      {"no firmware after \"g\"", boot([](emu::BootFaults& f) { f.noFirmwareAfterStart = true; }), Reaction::None,
       kWorkerError, kErrorReconnect, happy, zolt::kStateClosed, lost, 1, Memory::Image, false},
      {"firmware out of range after \"g\"",
       boot([](emu::BootFaults& f) {
         f.versionAfterStart = true;
         const uint8_t old[4] = {0, 0, 9, 49};
         std::copy(old, old + 4, f.startVersion);
       }),
       Reaction::None, kWorkerError,
       "The firmware was written, but the box now reports firmware version 00.00.09.49, which this program does "
       "not accept (it accepts 00.00.09.50 to 00.00.09.99).",
       happy, zolt::kStateClosed, lost, 0, Memory::Image, false},
      {"no answer to 50 20: the user pushes the button", [&](emu::Box& box) { box.AddFault(drop(0x20)); },
       Reaction::PushButtonOnPrompt, kWorkerDone, "", pushed, zolt::kStateConnected, connected, 0, Memory::Image, true},
      {"no answer to 50 2F", [&](emu::Box& box) { box.AddFault(drop(0x2F)); }, Reaction::None, kWorkerError,
       kErrorResetFlag, happy, zolt::kStateClosed, lost, 1, Memory::Image, false},
      {"CBUS write fails: the user pushes the button", boot([](emu::BootFaults& f) { f.cbusWriteFails = true; }),
       Reaction::PushButtonOnPrompt, kWorkerDone, "", pushed, zolt::kStateConnected, connected, 0, Memory::Image, true},
      {"flag ignored until the button is held", boot([](emu::BootFaults& f) { f.ignoreBootFlag = true; }),
       Reaction::PushButtonOnPrompt, kWorkerDone, "", pushed, zolt::kStateConnected, connected, 0, Memory::Image, true},
      {"nobody pushes the button", boot([](emu::BootFaults& f) { f.ignoreBootFlag = true; }), Reaction::None,
       kWorkerError, kErrorTimeout, waited, zolt::kStateClosed, lost, 1, Memory::Empty, false},
      {"default configuration not written",
       [](emu::Box& box) {
         emu::Fault f;
         f.kind = emu::Fault::Drop;
         f.type = 0xF0;
         f.command = 0x08;  // E2P write
         f.times = -1;
         box.AddFault(f);
       },
       Reaction::None, kWorkerError, kErrorDefaults, happy, zolt::kStateClosed, lost, 0, Memory::Image, false},
      {"cancel while waiting", boot([](emu::BootFaults& f) { f.silent = true; }), Reaction::CancelWhileWaiting,
       kWorkerStopped, "", {kConnecting}, zolt::kStateClosed, lost, 1, Memory::Empty, false},
      // The first probe would come at the fourth poll: the user stops the
      // update while the box already sits in its boot loader with its flag
      // set. The old firmware is started again and the flag cleared.
      {"cancel before the boot loader was asked", none, Reaction::CancelWhileWaiting, kWorkerStopped, "",
       {kConnecting}, zolt::kStateConnected, connected, 0, Memory::Empty, false, "flashable", 1},
      {"cancel while writing is refused", none, Reaction::CancelWhileWriting, kWorkerDone, "", happy,
       zolt::kStateConnected, connected, 0, Memory::Image, true},
  };

  testing::TempFolder folder;
  for (const FlashCase& c : cases) {
    SCOPED_TRACE(c.name);
    driver_ = &emu::EmulatedDriver::Install();
    FlashThread::ResetPollCountForTesting(c.pollStart);
    recorder_ = std::make_unique<Recorder>();
    ZOLTDevice::GetInstance().SetOwner(recorder_.get());
    cancelAccepted_ = false;
    const testing::FirmwareFixture fixture = testing::writeFirmwareFixture(c.fixture, folder.path());

    emu::BoxConfig config;
    emu::Box& box = ConnectBox(config);
    std::fill(box.E2p().begin() + kSwitchArea.first, box.E2p().begin() + kPhy2Area.last + 1, 0x00);
    const int resetsBefore = box.ResetCount();
    c.setup(box);

    Flash(config.serialNumber, fixture.programText, c.reaction, box);

    EXPECT_EQ(recorder_->result(), c.result);
    EXPECT_EQ(recorder_->error(), c.error);
    EXPECT_EQ(recorder_->statuses(), c.statuses);
    EXPECT_EQ(ZOLTDevice::GetInstance().GetState(), c.state);
    EXPECT_EQ(recorder_->mainWindow(), c.mainWindow);
    if (c.flag >= 0) { EXPECT_EQ(box.BootFlag(), c.flag == 1); }
    const std::vector<uint8_t> memory = box.FlashedImage();
    switch (c.memory) {
      case Memory::Image:
        EXPECT_EQ(memory, fixture.image);
        break;
      case Memory::Partial:
        EXPECT_FALSE(memory.empty());
        EXPECT_NE(memory, fixture.image);
        break;
      case Memory::Empty:
        EXPECT_TRUE(memory.empty());
        break;
    }
    EXPECT_EQ(DefaultsInE2p(box), c.defaults);
    if (c.fixture != std::string("flashable")) { EXPECT_EQ(box.ResetCount(), resetsBefore); }
    if (c.reaction == Reaction::CancelWhileWaiting) { EXPECT_TRUE(cancelAccepted_); }
    if (c.reaction == Reaction::CancelWhileWriting) { EXPECT_FALSE(cancelAccepted_); }
    if (c.result == kWorkerDone && c.state == zolt::kStateConnected) {
      EXPECT_EQ(ZOLTDevice::GetInstance().GetFirmwareVersion().ToString(), "00.00.09.70") << "the new firmware reports";
    }
    ZOLTDevice::GetInstance().Disconnect();
  }
}

// A boot loader that goes on talking after it accepted the end record, until
// the host purges its queues: each time the host asks what is waiting after
// that, one more character has come, a '.' or, at the chosen read, a '-'.
class ChattyBootLoader : public testing::ForwardingDriver {
 public:
  ChattyBootLoader(platform::FtdiDriver& inner, int dashAt) : ForwardingDriver(inner), dashAt_(dashAt) {}

  S Write(H h, const uint8_t* b, uint32_t n, uint32_t* written) override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (std::string(reinterpret_cast<const char*>(b), n).find(":00000001FF") != std::string::npos) ended_ = true;
    }
    return ForwardingDriver::Write(h, b, n, written);
  }
  S Read(H h, uint8_t* b, uint32_t n, uint32_t* read) override {
    const S status = ForwardingDriver::Read(h, b, n, read);
    std::lock_guard<std::mutex> guard(lock_);
    if (status != platform::kFtOk) return status;
    // The end record's own answer has been taken: the chatter begins.
    if (ended_ && std::string(reinterpret_cast<const char*>(b), *read).find('*') != std::string::npos) talking_ = true;
    const uint32_t more = std::min<uint32_t>(n - *read, static_cast<uint32_t>(pending_.size()));
    std::copy(pending_.begin(), pending_.begin() + more, b + *read);
    pending_.erase(0, more);
    *read += more;
    return status;
  }
  S GetStatus(H h, uint32_t* rx, uint32_t* tx, uint32_t* ev) override {
    const S status = ForwardingDriver::GetStatus(h, rx, tx, ev);
    std::lock_guard<std::mutex> guard(lock_);
    if (status != platform::kFtOk) return status;
    if (talking_ && pending_.empty() && reads_ < kGiveUp) pending_ = reads_++ == dashAt_ ? "-" : ".";
    *rx += static_cast<uint32_t>(pending_.size());
    return status;
  }
  S Purge(H h, uint32_t mask) override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (talking_) {  // quiet for good
        ended_ = talking_ = false;
        pending_.clear();
      }
    }
    return ForwardingDriver::Purge(h, mask);
  }

  // Reads that found chatter waiting.
  int Reads() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reads_;
  }
  static constexpr int kGiveUp = 1000;  // a host that never stops reading stops the test, not the other way

 private:
  const int dashAt_;
  mutable std::mutex lock_;  // guards everything below
  bool ended_ = false;
  bool talking_ = false;
  std::string pending_;
  int reads_ = 0;
};

// After the end record the boot loader's chatter is read a bounded number of
// times (the first read and then at most 20 more), and a '-' in any of those
// reads fails the update.
TEST_F(FlashThreadTest, ChatterAfterTheEndRecordIsReadBoundedAndEveryReadIsChecked) {
  struct Case {
    const char* name;
    int dashAt;  // the read whose chatter is a '-'; -1 none
    int result;
    std::string error;
  };
  const Case cases[] = {
      {"endless chatter: the update goes on after 21 reads", -1, kWorkerDone, ""},
      {"'-' in the last of the 21 reads", 20, kWorkerError, kErrorWrite},
      {"'-' in a read in the middle", 7, kWorkerError, kErrorWrite},
  };
  testing::TempFolder folder;
  const testing::FirmwareFixture fixture = testing::writeFirmwareFixture("flashable", folder.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_ = &emu::EmulatedDriver::Install();
    FlashThread::ResetPollCountForTesting();
    recorder_ = std::make_unique<Recorder>();
    ZOLTDevice::GetInstance().SetOwner(recorder_.get());
    emu::Box& box = ConnectBox(emu::BoxConfig{});
    ChattyBootLoader chatty(*driver_, c.dashAt);
    platform::SetDriver(&chatty);
    Flash(box.Config().serialNumber, fixture.programText, Reaction::None, box);
    platform::SetDriver(driver_);
    EXPECT_EQ(chatty.Reads(), 21);
    EXPECT_EQ(recorder_->result(), c.result);
    EXPECT_EQ(recorder_->error(), c.error);
    EXPECT_EQ(box.FlashedImage(), fixture.image);
    ZOLTDevice::GetInstance().Disconnect();
  }
}

// With two boxes, the one chosen is flashed even when the link is on the
// other one; the other is left alone.
TEST_F(FlashThreadTest, TheChosenBoxIsFlashedNotTheOneOnTheLink) {
  testing::TempFolder folder;
  const testing::FirmwareFixture fixture = testing::writeFirmwareFixture("flashable", folder.path());
  emu::BoxConfig configB;
  configB.serialNumber = "ZQ000002";
  emu::Box& boxB = driver_->AddBox(configB);
  emu::Box& boxA = ConnectBox(emu::BoxConfig{});  // the link is on A
  const int resetsA = boxA.ResetCount();

  Flash(configB.serialNumber, fixture.programText, Reaction::None, boxB);

  EXPECT_EQ(recorder_->result(), kWorkerDone);
  EXPECT_EQ(boxB.FlashedImage(), fixture.image);
  EXPECT_FALSE(boxB.BootFlag());
  EXPECT_TRUE(boxA.FlashedImage().empty());
  EXPECT_FALSE(boxA.BootFlag());
  EXPECT_EQ(boxA.ResetCount(), resetsA);
  EXPECT_EQ(ZOLTDevice::GetInstance().GetDeviceEntry().serialNumber, configB.serialNumber);
  EXPECT_EQ(ZOLTDevice::GetInstance().GetState(), zolt::kStateConnected);
}

// While the boot loader link is open no frame reaches the wire: a request
// made meanwhile would land between the record lines.
TEST_F(FlashThreadTest, NoFrameGoesOutWhileTheBootLoaderLinkIsOpen) {
  emu::BoxConfig config;
  config.bootFlag = true;
  emu::Box& box = driver_->AddBox(config);
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  ASSERT_EQ(device.OpenFlashLink(config.serialNumber), zolt::kLinkOk);
  const size_t before = box.RawFromHost().size();
  const uint8_t message[] = {0xF0, 0x02, 0x18, 0x01, 0x00, 0x00};
  hdlc_tx_frame(message, sizeof message);
  EXPECT_EQ(box.RawFromHost().size(), before);
  device.SetState(zolt::kStateBootAnswered);
  hdlc_tx_frame(message, sizeof message);
  EXPECT_EQ(box.RawFromHost().size(), before);
}

// Another update holds the link: this one ends at once and leaves the link be.
TEST_F(FlashThreadTest, ASecondUpdateIsRefusedWithoutTouchingTheBox) {
  testing::TempFolder folder;
  const testing::FirmwareFixture fixture = testing::writeFirmwareFixture("flashable", folder.path());
  emu::Box& box = ConnectBox(emu::BoxConfig{});
  ASSERT_TRUE(zolt::FirmwareUpdateGuard::TryBegin());
  WorkerThreadHandler handler;
  auto* flash = new FlashThread(&handler, recorder_.get(), box.Config().serialNumber, fixture.programText);
  flash->Entry();
  delete flash;
  EXPECT_TRUE(zolt::FirmwareUpdateGuard::Running()) << "the other update keeps its claim";
  zolt::FirmwareUpdateGuard::End();
  EXPECT_EQ(recorder_->result(), kWorkerError);
  EXPECT_EQ(recorder_->error(), kErrorUpdateRunning);
  EXPECT_EQ(ZOLTDevice::GetInstance().GetState(), zolt::kStateConnected);
  EXPECT_TRUE(recorder_->mainWindow().empty());
  EXPECT_FALSE(box.BootFlag());
}

// The file make-firmware writes for the emulated box: the firmware reader
// loads it, its values fit the box as the firmware page compares them (the
// same system and boot loader, a newer firmware, a build date at least the
// box's), and the box's boot loader takes it; the box then reports the file's
// firmware version.
TEST_F(FlashThreadTest, TheGeneratedFileFitsAndFlashesTheEmulatedBox) {
  const emu::BoxConfig config;
  uint8_t version[4];
  iff::NextFirmwareVersion(config, version);
  testing::TempFolder folder;
  FirmwareFile file;
  ASSERT_TRUE(file.Load(folder.write("emulated.iff", iff::EmulatedBoxFile(config, version))));
  EXPECT_TRUE(file.firmwareVersion().InAcceptedRange()) << file.firmwareVersion().ToString();
  std::vector<uint8_t> image;
  ASSERT_TRUE(parseIntelHex(file.programText(), image));

  emu::Box& box = ConnectBox(config);
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  auto littleEndian = [](const uint8_t bytes[4]) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
  };
  EXPECT_EQ(file.systemName().ToString(), device.GetSystemName().ToString());
  EXPECT_EQ(file.bootloaderVersion().ToString(), device.GetBootloaderVersion().ToString());
  EXPECT_GT(littleEndian(file.firmwareVersion().bytes), littleEndian(device.GetFirmwareVersion().bytes));
  EXPECT_GE(littleEndian(file.buildDate().bytes), littleEndian(device.GetBuildDate().bytes));
  EXPECT_EQ(file.buildDate().ToString(), device.GetBuildDate().ToString()) << "the box's own build date";

  Flash(config.serialNumber, file.programText(), Reaction::None, box);
  EXPECT_EQ(recorder_->result(), kWorkerDone);
  EXPECT_EQ(recorder_->error(), "");
  EXPECT_EQ(box.FlashedImage(), image);
  EXPECT_EQ(device.GetState(), zolt::kStateConnected);
  EXPECT_EQ(device.GetFirmwareVersion().ToString(), file.firmwareVersion().ToString());
}

}  // namespace
}  // namespace qelgui
