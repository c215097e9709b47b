// One emulated converter with the box's micro-controller behind it. The
// driver (emulated_driver.cpp) finds the box of a handle and calls the
// converter operations below; the box runs its side inline in the host's
// write when no timing applies, else through the driver's scheduler.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device/switchlib/hdlc.h"
#include "emulator/boot_loader_model.h"
#include "emulator/emulator.h"
#include "emulator/firmware_model.h"
#include "emulator/scheduler.h"
#include "emulator/switch_model.h"
#include "platform/event.h"

namespace qelgui::emu {

class BoxImpl;

// One open of a converter. The driver owns it until the driver is replaced,
// so that a stale handle is found out rather than used after free.
struct HandleObject {
  explicit HandleObject(BoxImpl* b) : box(b) {}
  BoxImpl* const box;
  // Guarded by the box's lock:
  bool open = false;
  uint64_t plugEpoch = 0;  // the converter's plug count at the open
  uint32_t eventMask = 0;
  platform::AutoResetEvent* event = nullptr;
};

class BoxImpl final : public Box {
 public:
  // plugNotice tells the driver's plug listener about an unplug that the box
  // itself caused (a fault); it runs on the scheduler thread.
  BoxImpl(const BoxConfig& config, Scheduler& scheduler, std::function<void()> plugNotice);
  ~BoxImpl() override;

  // ---- converter operations (driver side) ----
  bool Plugged() const override;
  bool IsOpen() const;
  bool OpenHandle(HandleObject* handle);  // false when unplugged or open already
  bool HandleOpen(const HandleObject* handle) const;  // not yet closed (also after an unplug)
  platform::FtStatus Close(HandleObject* handle);
  platform::FtStatus Read(HandleObject* h, uint8_t* buffer, uint32_t count, uint32_t* read);
  platform::FtStatus Write(HandleObject* h, const uint8_t* bytes, uint32_t count, uint32_t* written);
  platform::FtStatus Status(HandleObject* h, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events);
  platform::FtStatus Purge(HandleObject* h, uint32_t mask);
  platform::FtStatus SetEventNotification(HandleObject* h, uint32_t mask, platform::AutoResetEvent* event);
  platform::FtStatus SetBitMode(HandleObject* h, uint8_t pins, uint8_t mode);
  platform::FtStatus GetBitMode(HandleObject* h, uint8_t* pins);
  // The plain settings: records what f changes in the host settings.
  platform::FtStatus Configure(HandleObject* h, const std::function<void(HostSettings&)>& f);
  void Unplug();
  void Replug();
  // Calls on a handle of this converter after it was closed.
  int ClosedHandleCalls() const;
  // Fills a device list entry (id, serial number, description, open handle).
  void Describe(platform::FtDeviceNode& node) const;

  // ---- Box ----
  const BoxConfig& Config() const override { return config_; }
  void AddFault(const Fault& fault) override;
  void ClearFaults() override;
  std::vector<LoggedMessage> Received() const override;
  void ClearReceived() override;
  std::vector<uint8_t> RawFromHost() const override;
  void SendPing() override;
  bool PingEchoed() const override;
  void SendStatus(const uint8_t flags[4], uint8_t command) override;
  void SendDebugText(const std::string& text) override;
  void SendMessage(const std::vector<uint8_t>& message) override;
  void SendBytes(const std::vector<uint8_t>& raw) override;
  void SetFirmwareVersion(const uint8_t version[4]) override;
  std::vector<uint8_t>& E2p() override { return e2p_; }
  uint16_t MdioRegister(uint8_t phy, uint8_t reg) const override;
  void SetMdioRegister(uint8_t phy, uint8_t reg, uint16_t value) override;
  bool CanTraceOn() const override;
  void SetTraceScript(const std::vector<std::vector<uint8_t>>& messages) override;
  bool BootFlag() const override;
  bool InBootLoader() const override;
  bool HeldInReset() const override;
  int ResetCount() const override;
  uint8_t CbusPins() const override;
  bool EthPowerOff() const override;
  SwitchModel& Switch() override { return switch_; }
  HostSettings Host() const override;
  CanSettings Can() const override;
  void SetCan(const CanSettings& settings) override;
  bool WakeLine() const override;
  void SetBootFlag(bool set) override;
  void PressReset() override;
  void HoldResetButton(bool held) override;
  void SetBootFaults(const BootFaults& faults) override;
  std::vector<uint8_t> FlashedImage() const override;
  int FlashedRecordCount() const override;
  bool Programming() const override;

 private:
  enum class Mcu { Off, Held, Firmware, BootLoader };
  struct InFlight {  // bytes on the wire to the host (line timing only)
    std::vector<uint8_t> bytes;
    size_t delivered = 0;  // bytes already moved to rx_
    TimePoint start;       // when the first byte's start bit went out
    uint32_t baud = 0;
  };
  struct Effects;  // what the faults that match one request do
  struct Answer {  // an answer of the firmware not yet sent (a late one, or one behind it)
    uint64_t number;        // counts answers queued: names it to its timer
    uint64_t epoch;         // the micro-controller's run that made it
    std::vector<uint8_t> wire;
    TimePoint notBefore;    // its request's time, plus its delay
    bool ready = false;     // its own time has come; it waits only for the answers ahead
  };

  template <typename Op>
  platform::FtStatus WithOpen(HandleObject* h, Op op);
  uint32_t BoxBaud() const;
  bool LinePasses() const;
  void Emit(const std::vector<uint8_t>& bytes, TimePoint notBefore);
  void EmitMessage(const std::vector<uint8_t>& message);
  void Settle(TimePoint now);
  void SignalRx();
  void BytesDue();
  void FeedByte(uint8_t byte, TimePoint at);
  static void FrameSink(void* context, const uint8_t* message, uint8_t length);
  void OnFrame(const uint8_t* message, size_t length, TimePoint at);
  void QueueAnswer(std::vector<uint8_t> wire, TimePoint at, int lateMs);
  void AnswerDue(uint64_t number);
  void SendReadyAnswers();
  Effects MatchFaults(const uint8_t* message, size_t length);
  void StartMcu(bool counted);
  void StartFirmware();
  void UnplugLocked();
  void StartTrace(TimePoint now);
  void TraceTick(uint64_t session, TimePoint due);

  const BoxConfig config_;
  Scheduler& scheduler_;
  const std::function<void()> plugNotice_;

  // Guards every field below. Held while the box runs its side of a host
  // call; under it the box only sets events and queues scheduler tasks,
  // both of which take only their own inner locks.
  mutable std::mutex lock_;

  // Converter.
  bool plugged_ = true;
  uint64_t plugEpoch_ = 0;        // counts unplugs; a handle of an earlier plug fails
  HandleObject* open_ = nullptr;  // the handle the converter is open with
  HostSettings host_;
  uint8_t cbus_ = 0xFF;
  uint32_t cbusLowSinceMs_ = 0;     // the host's millisecond tick when CBUS0 went low
  std::deque<uint8_t> rx_;          // bytes the host can read now
  std::deque<InFlight> inFlight_;   // bytes still on the wire to the host
  TimePoint toHostFree_{};          // when the line to the host is free again
  TimePoint toBoxFree_{};           // when the line to the box is free again

  // Micro-controller.
  Mcu mcu_ = Mcu::Off;
  Mcu heldFrom_ = Mcu::Off;  // what ran before CBUS0 went low
  uint64_t mcuEpoch_ = 0;    // counts starts; queued answers of an earlier run are dropped
  int resetCount_ = 0;
  bool bootFlag_ = false;
  bool resetButtonHeld_ = false;
  std::string laterToHost_;  // boot loader answers that go out after the host's next read
  std::vector<uint8_t> e2p_;  // persistent; also reached lock-free through E2p()
  SwitchModel switch_;
  FirmwareModel firmware_;
  BootLoaderModel bootLoader_;
  HdlcReceiver receiver_;
  TimePoint frameTime_{};  // the box's time of the byte being decoded
  uint64_t traceSession_ = 0;
  TimePoint traceStart_{};
  uint32_t traceCount_ = 0;
  bool traceScripted_ = false;                   // the trace sends traceScript_
  std::vector<std::vector<uint8_t>> traceScript_;

  // Faults and logs.
  std::vector<Fault> faults_;
  // The firmware answers in order: an answer not yet sent holds back every
  // later one, whenever the timers run.
  std::deque<Answer> answers_;
  uint64_t answersQueued_ = 0;
  int closedHandleCalls_ = 0;
  bool silent_ = false;
  uint32_t garbageSeed_ = 0x2545F491u;
  std::vector<LoggedMessage> received_;
  std::vector<uint8_t> raw_;
  uint8_t pingData_[8] = {};
  bool pingPending_ = false;
  bool pingEchoed_ = false;
  uint32_t pingCount_ = 0;
};

}  // namespace qelgui::emu
