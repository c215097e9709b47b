// The box's Ethernet switch and PHYs as the firmware reaches them: the switch
// register file behind MDIO device 0x06 and SMI, the PHY register files, and
// the indirectly addressed tables of the generic table request.
//
// Register map of the switch (bits that the tool touches):
//   0x00 chip id 0x95 (read-only)          0x05 bit 7: 802.1Q on
//   0x06 port 4: bit 5 flow control, bit 4 10 Mb/s
//   0xCF port 3: bit 6 flow control, bit 5 10 Mb/s
//   p*16+0x10 port p: bit 2 insert tag, bit 1 remove tag
//   p*16+0x11 port p: bits 7..5 mirroring (sniffer, rx, tx), bits 4..1 membership
//   p*16+0x12 port p: bit 6 VLAN-table filter, bit 5 PVID filter, bit 4 flow control
//   p*16+0x13 / p*16+0x14 port p: PVID bits 11..8 / 7..0
//   0x2C / 0x3C ports 1 / 2: bit 7 auto-negotiation off, bit 6 100 Mb/s, bit 5 full duplex
//   0x3D port 2: bit 5 restart auto-negotiation
//   0x29 port 1 status (read-only): bit 1 full duplex, bit 2 100 Mb/s, bits 4..3 flow
//        control; follows 0x2C and 0x22 whenever they are written
// PHYs 0x02, 0x03, 0x18, 0x19: register 0x00 control (bit 9 100 Mb/s, bit 3
// master on the BroadR-Reach PHYs), 0x01 status and 0x02/0x03 ids read-only.
//
// Tables (generic table request): command 4 reads and command 5 writes an
// entry of table 0 static MAC (32 x 8 bytes), 1 VLAN (1024 x 7), 2 dynamic MAC
// (1024 x 9, read-only) or 3 MIB (272 x 4, read-only); command 2 reads a
// dynamic MAC entry, command 1 a MIB counter. Reads past a table's end answer
// zeros.
//
// Thread-safe: the firmware thread serves the link while tests inspect and
// change the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qelgui::emu {

class SwitchModel {
 public:
  static constexpr size_t kSmacEntries = 32;
  static constexpr size_t kSmacEntrySize = 8;
  static constexpr size_t kVlanGroups = 1024;
  static constexpr size_t kVlanGroupSize = 7;
  static constexpr size_t kDmacEntries = 1024;
  static constexpr size_t kDmacEntrySize = 9;
  static constexpr size_t kMibEntries = 272;
  static constexpr size_t kMibEntrySize = 4;
  static constexpr size_t kMibCounters = 34;
  static constexpr uint32_t kMibValid = 0x40000000u;

  SwitchModel();
  // Power-on values: registers, tables, learned addresses and counters.
  void Reset();

  // ---- The firmware's access ----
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

  // ---- Test hooks ----
  // A register as stored, and setting one directly: read-only registers
  // included, without the status register following.
  uint16_t Register(uint8_t device, uint8_t reg) const;
  void SetRegister(uint8_t device, uint8_t reg, uint16_t value);

  std::vector<uint8_t> StaticMacEntry(size_t index) const;  // 8 bytes as on the wire
  void SetStaticMacEntry(size_t index, const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> VlanGroup(size_t group) const;       // 7 bytes as on the wire
  void SetVlanGroup(size_t group, const std::vector<uint8_t>& bytes);

  // Learned addresses (the dynamic MAC table), in learning order. mac is in
  // text order (first octet first); port is the 3-bit source port field.
  // False when the table is full (1024 entries).
  bool AddLearned(const uint8_t mac[6], uint8_t fid, uint8_t port);
  void ClearLearned();
  size_t LearnedCount() const;
  // The 9 bytes that command 2 answers for an entry.
  std::vector<uint8_t> DmacEntry(size_t index) const;

  // MIB counters of ports 1..4 by counter id: overflow bit 31, valid bit 30,
  // count in bits 29..0. All start valid with count 0. Unknown ports or ids
  // read 0 and ignore writes.
  uint32_t Counter(uint8_t port, uint16_t id) const;
  void SetCounter(uint8_t port, uint16_t id, uint32_t value);

  // Entry writes (command 5) the tables took, for tests.
  size_t TableWrites() const;

 private:
  struct Learned {
    uint8_t mac[6];
    uint8_t fid;
    uint8_t port;
  };

  static int PhyIndex(uint8_t phy);      // -1 for an address with no device
  static int CounterIndex(uint16_t id);  // position in the counter list, -1 unknown
  void WriteSwitchLocked(uint8_t reg, uint16_t value);
  void UpdateUsbStatusLocked();
  std::vector<uint8_t> DmacEntryLocked(size_t index) const;
  std::vector<uint8_t> ReadEntryLocked(uint8_t table, size_t index, size_t size) const;
  bool WriteEntryLocked(uint8_t table, size_t index, const uint8_t* data, size_t size);

  mutable std::mutex lock_;  // guards every register, table, learned entry and counter below
  uint16_t switchRegs_[256];
  uint16_t phyRegs_[4][32];  // PHYs 0x02, 0x03, 0x18, 0x19
  uint8_t smac_[kSmacEntries][kSmacEntrySize];
  uint8_t vlan_[kVlanGroups][kVlanGroupSize];
  std::vector<Learned> learned_;
  uint32_t counters_[4][kMibCounters];
  size_t tableWrites_ = 0;
};

}  // namespace qelgui::emu
