// The box's firmware as the normal link sees it: answers every request of the
// tool with the answer type, command and data positions the tool reads, holds
// the CAN and life-cycle settings, the E2P and the wake-up line, and makes the
// CAN trace messages. Pure logic without locks or timing; the box (box.cpp)
// calls it under its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emulator/emulator.h"
#include "emulator/switch_model.h"

namespace qelgui::emu {

constexpr size_t kE2pSize = 4096;
constexpr size_t kMaxLinkMessage = 62;  // type, command, up to 60 data bytes

class FirmwareModel {
 public:
  // e2p and switchModel belong to the box and outlive the model.
  FirmwareModel(std::vector<uint8_t>& e2p, SwitchModel& switchModel);

  void SetVersions(const BoxConfig& config);
  void SetFirmwareVersion(const uint8_t version[4]);

  // The firmware starts: the switch and PHYs come out of reset and get the
  // E2P's register-patch lists, the CAN and life-cycle settings come from the
  // E2P (when its check value is good) or take their defaults, the trace is
  // off, the Ethernet power on, the wake-up line off.
  void Start();

  // Answers one request. Returns false when the firmware gives no answer.
  // e2pCount, when not negative, is the count that an E2P read or write
  // answer reports instead of the true one (an E2P read then carries that
  // many bytes, at most as many as fit in a message).
  // bootFlag is the box's persistent boot loader flag (50 20 / 50 2F).
  bool Answer(const uint8_t* message, size_t length, int e2pCount, bool& bootFlag,
              std::vector<uint8_t>& answer);

  // One CAN trace message (6F 4D): the n-th frame of the made-up traffic,
  // stamped with the milliseconds since the trace began.
  static std::vector<uint8_t> CanTraceMessage(uint32_t n, int32_t timestampMs);

  CanSettings can;
  bool tracing = false;
  bool ethPowerOff = false;
  bool wakeLine = false;

 private:
  void KeepE2pSize();
  void ApplyRegisterList(uint16_t first, uint16_t last);
  void LoadCanArea();
  bool AnswerGeneric(const uint8_t* message, size_t length, std::vector<uint8_t>& answer);
  void E2pRead(const uint8_t* data, size_t dataLength, int e2pCount, std::vector<uint8_t>& answer);
  void E2pWrite(const uint8_t* data, size_t dataLength, int e2pCount, std::vector<uint8_t>& answer);

  std::vector<uint8_t>& e2p_;
  SwitchModel& switch_;
  uint8_t firmwareVersion_[4] = {};
  uint8_t buildDate_[4] = {};
  uint8_t bootloaderVersion_[4] = {};
  std::vector<uint8_t> systemName_;  // NUL-terminated, as sent
};

}  // namespace qelgui::emu
