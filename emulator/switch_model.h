// The box's Ethernet switch and PHYs as the firmware reaches them: the switch
// register file behind MDIO device 0x06 and SMI, the PHY register files, and
// the indirectly addressed tables of the generic table request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelgui::emu {

class SwitchModel {
 public:
  SwitchModel();
  // Power-on values.
  void Reset();

  uint16_t MdioRead(uint8_t phy, uint8_t reg) const;
  void MdioWrite(uint8_t phy, uint8_t reg, uint16_t value);
  // SMI reaches the low byte of the same switch registers.
  uint8_t SmiRead(uint8_t reg) const;
  void SmiWrite(uint8_t reg, uint8_t value);

  // Commands of the generic table request that the switch serves (1, 2, 4,
  // 5). Fills answer with receiveLength bytes and returns true, or returns
  // false for a command it does not serve.
  bool TableRequest(uint8_t command, const uint8_t* sendData, size_t sendLength, size_t receiveLength,
                    std::vector<uint8_t>& answer);

 private:
  static int PhyIndex(uint8_t phy);  // -1 for an address with no device
  uint16_t switchRegs_[256];
  uint16_t phyRegs_[4][32];  // PHYs 0x02, 0x03, 0x18, 0x19
};

}  // namespace qelgui::emu
