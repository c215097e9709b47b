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
};

// What the box does to an answer (or a request) that a fault matches.
struct Fault {
  enum Kind {
    Drop,          // no answer
    Delay,         // answer after delayMs
    CorruptFcs,    // the answer's FCS is wrong
    Truncate,      // the answer's message is cut to `length` bytes
    WrongCommand,  // the answer carries command byte `value`
    Garbage,       // `length` random non-flag bytes go out before the answer
    Abort,         // the answer is cut by 7D 7E and then sent again whole
    Overlong,      // an overlong frame (70 bytes) goes out before the answer
    E2pCount,      // E2P read/write answers report `value` as their count
    Unplug,        // the converter is unplugged when the request arrives
    Silence,       // the box stops answering anything (until ClearFaults)
  };
  Kind kind = Drop;
  int type = -1;      // request type to match, -1 any
  int command = -1;   // request command to match, -1 any
  int times = 1;      // how many matching requests it applies to, -1 forever
  int delayMs = 0;
  size_t length = 0;
  uint8_t value = 0;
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

  // Messages of the box's own.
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
  virtual bool BootFlag() const = 0;
  virtual bool InBootLoader() const = 0;
  virtual bool HeldInReset() const = 0;
  virtual int ResetCount() const = 0;
  virtual uint8_t CbusPins() const = 0;
  virtual bool EthPowerOff() const = 0;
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
};

}  // namespace qelgui::emu
