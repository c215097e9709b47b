/*
 * Reads and writes each port's VLAN registers in switch MDIO device 0x06: the four-bit membership
 * field, the 12-bit PVID split over two registers, and four single-bit flags. Each runtime change
 * reads the register and writes it back with only its own field changed. The store functions build
 * switch record lists for a saved configuration instead. Functions that take a port check 1..4
 * before any access.
 */
#include "device/switchlib/port_vlan.h"

#include <cerrno>

#include "device/switchlib/reg_access.h"

using switchlib_detail::ReadMdio;

namespace {

constexpr uint8_t kSwitch = 0x06;
constexpr uint16_t kMembershipKeep = 0xFFE1;   // runtime write keeps bits 7..5 and 0
constexpr uint16_t kMembershipStore = 0xFFE0;  // the stored AND clears bit 0 as well
constexpr uint16_t kMaxVid = 4095;

bool ValidPort(uint32_t port) { return port >= 1 && port <= 4; }

// Port p's block starts at p * 16, so port 2 with offset 0x11 gives 0x31.
uint8_t PortReg(uint32_t port, uint8_t offset) { return static_cast<uint8_t>(port * 16 + offset); }

int Refuse() {
  errno = EINVAL;
  return -1;
}

// Read-modify-write of the membership bits; -1 on a failed read, else the
// write's result.
int WriteNibble(uint32_t port, uint8_t nibble) {
  const uint8_t reg = PortReg(port, 0x11);
  uint16_t r = 0;
  if (!ReadMdio(kSwitch, reg, &r)) return -1;
  // Example: r = 0xA5 with nibble 6 gives (0xA5 & 0xE1) | 0x0C = 0xAD. There is no port check
  // here: pvlan_set checks first, and pvlan_write_all passes only 1..4.
  return mdio_write(kSwitch, reg, static_cast<uint16_t>((r & kMembershipKeep) | (nibble & 0x0F) << 1));
}

int SetFlag(uint32_t port, uint8_t offset, uint16_t bit, uint32_t on) {
  if (!ValidPort(port)) return Refuse();
  const uint8_t reg = PortReg(port, offset);
  uint16_t r = 0;
  if (!ReadMdio(kSwitch, reg, &r)) return -1;
  const uint16_t next = on == 1 ? static_cast<uint16_t>(r | bit) : static_cast<uint16_t>(r & ~bit);
  return mdio_write(kSwitch, reg, next);
}

}  // namespace

int pvlan_get(uint8_t port) {
  if (!ValidPort(port)) return Refuse();
  uint16_t r = 0;
  if (!ReadMdio(kSwitch, PortReg(port, 0x11), &r)) return -1;
  return (r >> 1) & 0x0F;
}

int pvlan_set(uint8_t port, uint8_t nibble) {
  if (!ValidPort(port) || nibble > 15) return Refuse();
  return WriteNibble(port, nibble);
}

int pvlan_read_all(uint16_t* mask) {
  if (mask == nullptr) return Refuse();
  *mask = 0;
  // Port 4 is read first and shifted up three more times, so it ends in bits 15..12. Nibbles 1, 2,
  // 4 and 8 for ports 1..4 give 0x8421. After a failed read, *mask holds the nibbles read so far.
  for (uint32_t port = 4; port >= 1; --port) {
    uint16_t r = 0;
    if (!ReadMdio(kSwitch, PortReg(port, 0x11), &r)) return -1;
    *mask = static_cast<uint16_t>(*mask << 4 | ((r >> 1) & 0x0F));
  }
  return 1;
}

bool pvlan_write_all(uint16_t mask) {
  bool all = true;
  for (uint32_t port = 1; port <= 4; ++port) {
    // Port p takes bits 4p-1..4p-4, so mask 0x8421 gives port 3 the nibble 4.
    if (WriteNibble(port, static_cast<uint8_t>((mask >> (4 * (port - 1))) & 0x0F)) != 0) all = false;
  }
  return all;
}

std::unique_ptr<RegisterRecordLists> pvlan_store(uint16_t mask) {
  auto lists = std::make_unique<RegisterRecordLists>();
  for (uint32_t port = 1; port <= 4; ++port) {
    const uint8_t reg = PortReg(port, 0x11);
    const uint16_t nibble = (mask >> (4 * (port - 1))) & 0x0F;
    // The AND comes before the OR, so the new nibble replaces the old one instead of merging with
    // it.
    lists->switchRecords.push_back(MakeRegisterRecord(kOpAnd, kSwitch, reg, kMembershipStore));
    lists->switchRecords.push_back(MakeRegisterRecord(kOpOr, kSwitch, reg, static_cast<uint16_t>(nibble << 1)));
  }
  return lists;
}

int port_pvid_get(uint8_t port) {
  if (!ValidPort(port)) return Refuse();
  uint16_t low = 0;
  uint16_t high = 0;
  if (!ReadMdio(kSwitch, PortReg(port, 0x14), &low) || !ReadMdio(kSwitch, PortReg(port, 0x13), &high)) return -1;
  // Bits 11..8 come from the low nibble at offset 0x13: 0x05 there and 0xA3 at 0x14 give 0x5A3.
  return (high & 0x0F) << 8 | (low & 0xFF);
}

int port_pvid_set(uint8_t port, uint16_t vid) {
  if (!ValidPort(port) || vid > kMaxVid) return Refuse();
  const uint8_t highReg = PortReg(port, 0x13);
  uint16_t high = 0;
  if (!ReadMdio(kSwitch, highReg, &high)) return -1;
  // vid 0x5A3 puts 5 into the low nibble here and keeps the upper bits. 0xA3 is then written
  // whole, so a failure of that second write leaves only the high nibble changed.
  if (mdio_write(kSwitch, highReg, static_cast<uint16_t>((high & ~0x0F) | (vid >> 8))) != kReqOk) return -1;
  if (mdio_write(kSwitch, PortReg(port, 0x14), static_cast<uint16_t>(vid & 0xFF)) != kReqOk) return -1;
  return 0;
}

int port_insert_tag_set(uint32_t port, uint32_t on) { return SetFlag(port, 0x10, 0x04, on); }
int port_remove_tag_set(uint32_t port, uint32_t on) { return SetFlag(port, 0x10, 0x02, on); }
int port_vtable_filter_set(uint32_t port, uint32_t on) { return SetFlag(port, 0x12, 0x40, on); }
int port_pvid_filter_set(uint32_t port, uint32_t on) { return SetFlag(port, 0x12, 0x20, on); }

std::unique_ptr<RegisterRecordLists> vlan_port_cfg_store(uint32_t port, uint32_t pvid, uint32_t insertTag,
                                                         uint32_t removeTag, uint32_t vtableFilter,
                                                         uint32_t pvidFilter) {
  // A port outside 1..4 would name a register of another block, and a PVID
  // above 4095 would be stored cut to 12 bits.
  if (!ValidPort(port) || pvid > kMaxVid) {
    errno = EINVAL;
    return nullptr;
  }
  auto lists = std::make_unique<RegisterRecordLists>();
  auto& out = lists->switchRecords;
  // Example: PVID 0x123 on port 1 writes 0x23 to register 0x24 and ORs 1 into 0x23. insertTag 1
  // with removeTag 0 then ORs 0x04 into 0x20. Only bit 0 of each flag argument counts.
  out.push_back(MakeRegisterRecord(kOpWrite, kSwitch, PortReg(port, 0x14), static_cast<uint16_t>(pvid & 0xFF)));
  out.push_back(MakeRegisterRecord(kOpOr, kSwitch, PortReg(port, 0x13), static_cast<uint16_t>((pvid >> 8) & 0x0F)));
  out.push_back(MakeRegisterRecord(kOpOr, kSwitch, PortReg(port, 0x10),
                                   static_cast<uint16_t>((insertTag & 1) << 2 | (removeTag & 1) << 1)));
  out.push_back(MakeRegisterRecord(kOpOr, kSwitch, PortReg(port, 0x12),
                                   static_cast<uint16_t>((vtableFilter & 1) << 6 | (pvidFilter & 1) << 5)));
  return lists;
}
