#include "emulator/switch_model.h"

#include <algorithm>
#include <cstring>

namespace qelgui::emu {

namespace {
constexpr uint8_t kSwitchDevice = 0x06;
constexpr uint8_t kPhyAddresses[4] = {0x02, 0x03, 0x18, 0x19};
}  // namespace

SwitchModel::SwitchModel() { Reset(); }

void SwitchModel::Reset() {
  std::fill(std::begin(switchRegs_), std::end(switchRegs_), 0);
  for (auto& regs : phyRegs_) {
    std::fill(std::begin(regs), std::end(regs), 0);
    regs[0] = 0x1140;  // auto-negotiation on, full duplex, 1000 Mb/s select bits as a PHY resets
    regs[1] = 0x796D;
  }
}

int SwitchModel::PhyIndex(uint8_t phy) {
  for (int i = 0; i < 4; ++i) {
    if (kPhyAddresses[i] == phy) return i;
  }
  return -1;
}

uint16_t SwitchModel::MdioRead(uint8_t phy, uint8_t reg) const {
  if (phy == kSwitchDevice) return switchRegs_[reg];
  const int i = PhyIndex(phy);
  if (i < 0 || reg >= 32) return 0xFFFF;  // nobody drives the bus
  return phyRegs_[i][reg];
}

void SwitchModel::MdioWrite(uint8_t phy, uint8_t reg, uint16_t value) {
  if (phy == kSwitchDevice) {
    switchRegs_[reg] = value;
    return;
  }
  const int i = PhyIndex(phy);
  if (i >= 0 && reg < 32) phyRegs_[i][reg] = value;
}

uint8_t SwitchModel::SmiRead(uint8_t reg) const { return static_cast<uint8_t>(switchRegs_[reg] & 0xFF); }

void SwitchModel::SmiWrite(uint8_t reg, uint8_t value) {
  switchRegs_[reg] = static_cast<uint16_t>((switchRegs_[reg] & 0xFF00) | value);
}

bool SwitchModel::TableRequest(uint8_t command, const uint8_t* sendData, size_t sendLength, size_t receiveLength,
                               std::vector<uint8_t>& answer) {
  switch (command) {
    case 1:
    case 2:
    case 4:
    case 5:
      answer.assign(receiveLength, 0);  // the tables come with the switch access work
      return true;
    default:
      return false;
  }
}

}  // namespace qelgui::emu
