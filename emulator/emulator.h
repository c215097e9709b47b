// The emulated box: converters with the box's micro-controller behind them
// (firmware and boot loader), served to the tool through the converter driver
// interface. Test and platform equipment, not part of the tool.
//
//   auto& driver = qelgui::emu::EmulatedDriver::Install();   // becomes the driver
//   qelgui::emu::Box& box = driver.AddBox({});               // one box, defaults
//   ... ZOLTDevice::GetInstance().Connect("") ...
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/switch_model.h"
#include "platform/ftdi_driver.h"

namespace qelgui::emu {

struct BoxConfig {
  std::string serialNumber = "ZQ000001";
  std::string description = "ZOLT Quillon";
  uint32_t id = 0x04037F80;           // another value makes a foreign converter
  uint8_t firmwareVersion[4] = {0x00, 0x00, 0x09, 0x50};  // bytes as the box sends them
  uint8_t buildDate[4] = {0x14, 0x0E, 0x05, 0x1F};        // as sent: century, year, month, day
  uint8_t bootloaderVersion[4] = {0x01, 0x62, 0x02, 0x61};  // as sent
  std::string systemName = "ZOLT Quillon";
  bool lineTiming = false;            // bytes take their wire time at the set baud rate
  // The boot loader's answer to the identification probe (CR LF is added).
  std::string bootloaderIdent = "ZOLT_Quillon v1.0";
  // The boot loader puts an XOFF before each command acknowledgement.
  bool bootloaderXoff = false;
  // The boot flag at the first power-on (as an interrupted update leaves it).
  bool bootFlag = false;
};

// The converter settings the host made through the driver, as last set.
struct HostSettings {
  uint32_t baud = 9600;  // the converter's rate after opening
  uint8_t bits = 8;
  uint8_t stopBits = 0;
  uint8_t parity = 0;
  uint16_t flow = 0;
  uint8_t xon = 0x11;
  uint8_t xoff = 0x13;
  uint8_t eventChar = 0, eventEnable = 0, errorChar = 0, errorEnable = 0;
  uint32_t readTimeoutMs = 0, writeTimeoutMs = 0;
  uint8_t latencyMs = 16;
  uint32_t usbIn = 4096, usbOut = 4096;
  uint32_t eventMask = 0;
  uint8_t bitMode = 0;
  int purges = 0;  // purge calls since the converter was opened
};

// The CAN and life-cycle settings the firmware holds (not persistent: the
// firmware loads them from the E2P's CAN and life-cycle area at start when its
// check value is good, else it takes its defaults).
struct CanSettings {
  uint8_t bitTiming[11] = {};
  uint8_t filters[34] = {};
  uint32_t sleepTimeMs = 0;
  uint8_t specificIds = 0;
  uint8_t wakeSource = 0;
  uint8_t canMode = 0;
  uint32_t pulseWidthMs = 0;
  uint32_t pulseThresholdMs = 0;
  int hwResets = 0;    // can_hw_reset requests since the firmware started
  int cfgApplies = 0;  // can_cfg_apply requests since the firmware started
};

// What the box does to an answer (or a request) that a fault matches.
struct Fault {
  enum Kind {
    Drop,          // no answer
    Delay,         // the answer comes delayMs late; the answers after it wait for it (in order)
    CorruptFcs,    // the answer's FCS is wrong
    Truncate,      // the answer's message is cut to `length` bytes
    WrongCommand,  // the answer carries command byte `value`
    Garbage,       // `length` random non-flag bytes go out before the answer
    Abort,         // the answer is cut by 7D 7E and then sent again whole
    Overlong,      // an overlong frame (70 bytes) goes out before the answer
    E2pCount,      // E2P read/write answers report `value` as their count
    Unplug,        // the converter is unplugged when the request arrives
    Silence,       // the box stops answering anything (until ClearFaults)
    Stall,         // the box is busy for delayMs at this request: on the wire the same as Delay
  };
  Kind kind = Drop;
  int type = -1;      // request type to match, -1 any
  int command = -1;   // request command to match, -1 any
  int times = 1;      // how many matching requests it applies to, -1 forever
  int delayMs = 0;
  size_t length = 0;
  uint8_t value = 0;
  // Request data to match (the bytes after type and command), compared from
  // dataOffset on; empty matches any. For one register, index or group:
  // e.g. {0x1A} at offset 1 for register 0x1A of any MDIO read.
  std::vector<uint8_t> data{};
  size_t dataOffset = 0;
};

// Faults of the boot loader and of the box's start (Box::SetBootFaults).
// Record lines count from 0, the first line after "pf".
struct BootFaults {
  bool silent = false;             // the boot loader answers nothing
  std::string banner;              // not empty: the probe is answered with this instead
  bool refuseProgramming = false;  // "pf" is answered "pf-"
  int refuseRecord = -1;           // this record line is answered '-'
  int silentRecord = -1;           // this record line gets no answer
  bool refuseAfterEnd = false;     // the end record gets '*', then '-' after the host's next read
  bool refuseStart = false;        // "g" is answered "g-"
  bool noFirmwareAfterStart = false;  // "g+", but no firmware runs (silent until reset)
  bool versionAfterStart = false;  // the started firmware reports `startVersion`
  uint8_t startVersion[4] = {};
  bool cbusWriteFails = false;     // CBUS bit-mode writes fail
  bool ignoreBootFlag = false;     // the boot loader starts only with the reset button held
};

struct LoggedMessage {
  std::vector<uint8_t> bytes;  // type, command, data
};

class Box {
 public:
  virtual ~Box() = default;
  virtual const BoxConfig& Config() const = 0;

  // Faults
  virtual void AddFault(const Fault& fault) = 0;
  virtual void ClearFaults() = 0;

  // What the box received on the normal link, in order (good frames only).
  virtual std::vector<LoggedMessage> Received() const = 0;
  virtual void ClearReceived() = 0;
  // Every byte the host wrote, at any rate, in order.
  virtual std::vector<uint8_t> RawFromHost() const = 0;

  // Messages of the box's own. They go out at once: an answer held back by a
  // late one is not yet made, so nothing of it is ahead of them on the line.
  virtual void SendPing() = 0;                          // F0 04 with 8 bytes
  virtual bool PingEchoed() const = 0;                  // an F1 04 echo came back
  virtual void SendStatus(const uint8_t flags[4], uint8_t command = 0x71) = 0;  // 70 cmd flags
  virtual void SendDebugText(const std::string& text) = 0;  // F1 03 text (no NUL)
  virtual void SendMessage(const std::vector<uint8_t>& message) = 0;  // any message, framed
  virtual void SendBytes(const std::vector<uint8_t>& raw) = 0;        // raw wire bytes

  // State of the box
  virtual void SetFirmwareVersion(const uint8_t version[4]) = 0;
  virtual std::vector<uint8_t>& E2p() = 0;  // 4096 bytes, 0xFF when erased; lock-free: use when idle
  virtual uint16_t MdioRegister(uint8_t phy, uint8_t reg) const = 0;
  virtual void SetMdioRegister(uint8_t phy, uint8_t reg, uint16_t value) = 0;
  virtual bool CanTraceOn() const = 0;
  // The CAN trace as a script: from now on, while its trace is on, the box
  // sends these messages (6F 4D ..., see emulator/can_trace_script.h) in
  // order, one every 10 ms from each start, instead of its made-up traffic,
  // and is quiet after the last; nothing goes out while the trace is off.
  virtual void SetTraceScript(const std::vector<std::vector<uint8_t>>& messages) = 0;
  virtual bool BootFlag() const = 0;
  virtual bool InBootLoader() const = 0;
  virtual bool HeldInReset() const = 0;
  virtual int ResetCount() const = 0;  // restarts since AddBox: resets (CBUS0, button) and replugs
  virtual uint8_t CbusPins() const = 0;
  virtual bool EthPowerOff() const = 0;
  // The switch and PHYs behind the firmware (lock-free: use when the link is idle).
  virtual SwitchModel& Switch() = 0;

  // Converter side, as the host set it.
  virtual HostSettings Host() const = 0;
  uint32_t HostBaud() const { return Host().baud; }
  uint16_t HostFlow() const { return Host().flow; }
  virtual bool Plugged() const = 0;

  // More box state. The micro-controller's start (power-on, reset) resets the
  // switch and the PHYs and then applies the register-patch lists of the E2P.
  virtual CanSettings Can() const = 0;
  virtual void SetCan(const CanSettings& settings) = 0;
  virtual bool WakeLine() const = 0;  // the ETH_ON line as the wake-up command left it
  virtual void SetBootFlag(bool set) = 0;
  // The reset button: the micro-controller restarts at once.
  virtual void PressReset() = 0;
  // Pushing and holding the reset button: the micro-controller restarts at
  // once, and every start while it is held runs the boot loader.
  virtual void HoldResetButton(bool held) = 0;
  virtual void SetBootFaults(const BootFaults& faults) = 0;

  // Boot loader side: the program memory that accepted record lines wrote
  // (0xFF where nothing was written; as long as the highest address written
  // plus one), the number of accepted record lines since "pf", and whether
  // "pf" has started programming. A started firmware reports the version
  // that the program memory carries after the tag "ZQFW", if any.
  virtual std::vector<uint8_t> FlashedImage() const = 0;
  virtual int FlashedRecordCount() const = 0;
  virtual bool Programming() const = 0;
};

class EmulatedDriver : public platform::FtdiDriver {
 public:
  // Makes a fresh emulated driver (forgetting any earlier one's boxes) and
  // installs it as the process's converter driver.
  static EmulatedDriver& Install();

  virtual Box& AddBox(const BoxConfig& config) = 0;
  virtual Box* FindBox(const std::string& serialNumber) = 0;
  // Unplugging makes every call on an open handle of that converter fail and
  // takes it out of the device list; replugging brings it back (closed).
  virtual void Unplug(const std::string& serialNumber) = 0;
  virtual void Replug(const std::string& serialNumber) = 0;
  // Called after every plug or unplug (the device watcher listens here).
  virtual void SetPlugListener(std::function<void()> listener) = 0;
  // Handles currently open (for leak checks in tests).
  virtual int OpenHandles() const = 0;
  // Calls made with a handle that was closed or never given out.
  virtual int BadHandleCalls() const = 0;
  // The time a driver call that is a USB transfer on a real converter takes
  // to return (writes, settings, purges, CBUS pins; 0 by default, about 1 ms
  // on a real bus). The bytes of a write go on the line when the call starts.
  // Reads and status calls, served from the driver's buffer, cost nothing.
  virtual void SetCallCost(std::chrono::microseconds cost) = 0;
  // The driver's timer thread, as on a crowded machine: while held, none of
  // the boxes' timed work runs (late answers, bytes at the end of their wire
  // time, the CAN trace, plug notices after an unplug fault), however long it
  // has been due; released, all that is due runs, in due order, before the
  // release returns.
  virtual void HoldTimers(bool held) = 0;
};

}  // namespace qelgui::emu
