/*
 * Models the Ethernet switch and its four PHYs behind one mutex. It keeps 16-bit switch registers,
 * four 32-register PHY banks, static-MAC and VLAN tables, a learned destination-MAC list and
 * per-port MIB counters. MDIO and SMI access go through the write helper, which keeps the
 * read-only registers and the derived USB status bits consistent. Register and SetRegister bypass
 * those rules for direct inspection and setup. TableRequest carries out the firmware's generic
 * table commands. Every public method takes the lock, and the *Locked helpers assume the caller
 * already holds it.
 */
#include "emulator/switch_model.h"

#include <algorithm>
#include <cstring>

namespace qelgui::emu {

namespace {

constexpr uint8_t kSwitchDevice = 0x06;
// The position of an address in this array is its index into phyRegs_; PhyIndex returns -1 for any
// other address.
constexpr uint8_t kPhyAddresses[4] = {0x02, 0x03, 0x18, 0x19};

constexpr uint8_t kRegChipId = 0x00;
constexpr uint8_t kRegUsbStatus = 0x29;
constexpr uint8_t kRegUsbFlow = 0x22;
constexpr uint8_t kRegUsbCtrl = 0x2C;
// UpdateUsbStatusLocked rewrites only these bits of the status register and keeps the others as
// they are.
constexpr uint16_t kUsbStatusDerived = 0x1E;  // bits 4..1 follow the control registers

// Table request commands and table ids.
constexpr uint8_t kCmdMibRead = 1;
constexpr uint8_t kCmdDmacRead = 2;
constexpr uint8_t kCmdTableRead = 4;
constexpr uint8_t kCmdTableWrite = 5;
constexpr uint8_t kTableSmac = 0;
constexpr uint8_t kTableVlan = 1;
constexpr uint8_t kTableDmac = 2;
constexpr uint8_t kTableMib = 3;

// The position of each id in this array is the counter's column in counters_; an id not listed
// makes CounterIndex return -1.
constexpr uint16_t kCounterIds[SwitchModel::kMibCounters] = {
    0x000, 0x001, 0x002, 0x003, 0x004, 0x005, 0x006, 0x007, 0x008, 0x009, 0x00A, 0x00B,
    0x00C, 0x00D, 0x00E, 0x00F, 0x010, 0x011, 0x012, 0x013, 0x014, 0x015, 0x016, 0x017,
    0x018, 0x019, 0x01A, 0x01B, 0x01C, 0x01D, 0x01E, 0x01F, 0x100, 0x105};

bool ReadOnlySwitchRegister(uint8_t reg) { return reg == kRegChipId || reg == kRegUsbStatus; }
// PHY registers 1 to 3 cannot be written over MDIO, but SetRegister can still change them.
bool ReadOnlyPhyRegister(uint8_t reg) { return reg == 0x01 || reg == 0x02 || reg == 0x03; }

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

SwitchModel::SwitchModel() { Reset(); }

void SwitchModel::Reset() {
  std::lock_guard<std::mutex> lock(lock_);
  std::fill(std::begin(switchRegs_), std::end(switchRegs_), 0);
  switchRegs_[kRegChipId] = 0x0095;
  switchRegs_[0x01] = 0x0001;  // switch started
  for (int p = 1; p <= 4; ++p) {
    // For p = 1..4 the port registers sit at p * 16 + 0x11, 0x12 and 0x14, so port 1 uses 0x21,
    // 0x22 and 0x24.
    switchRegs_[p * 16 + 0x11] = 0x1E;  // every port forwards to every port, no mirroring
    switchRegs_[p * 16 + 0x12] = 0x06;  // transmit and receive enabled
    switchRegs_[p * 16 + 0x14] = 0x01;  // PVID 1
  }
  switchRegs_[kRegUsbCtrl] = 0x60;  // USB port: 100 Mb/s, full duplex
  switchRegs_[0x3C] = 0x7F;         // 100BaseTX: auto-negotiation on, 100 full, all advertised
  // Derives the status bits from the control value just set: 0x60 gives 0x06.
  UpdateUsbStatusLocked();

  for (auto& regs : phyRegs_) std::fill(std::begin(regs), std::end(regs), 0);
  for (int i = 0; i < 2; ++i) {  // 100BaseTX PHYs
    phyRegs_[i][0] = 0x3100;
    phyRegs_[i][1] = 0x786D;
    phyRegs_[i][2] = 0x0022;
    phyRegs_[i][3] = 0x1512;
  }
  for (int i = 2; i < 4; ++i) {  // BroadR-Reach PHYs: 100 Mb/s; port 3 master, port 4 slave
    // Only register 0 differs between the two ports.
    phyRegs_[i][0] = (i == 2) ? 0x0208 : 0x0200;
    phyRegs_[i][1] = 0x0141;
    phyRegs_[i][2] = 0x0143;
    phyRegs_[i][3] = 0x5CC2;
  }

  std::memset(smac_, 0, sizeof smac_);
  std::memset(vlan_, 0, sizeof vlan_);
  learned_.clear();
  // Every counter of every port starts at kMibValid, not at zero.
  for (auto& port : counters_) std::fill(std::begin(port), std::end(port), kMibValid);
  // The table-write count restarts, so it counts only writes made since the last reset.
  tableWrites_ = 0;
}

int SwitchModel::PhyIndex(uint8_t phy) {
  for (int i = 0; i < 4; ++i) {
    if (kPhyAddresses[i] == phy) return i;
  }
  return -1;
}

int SwitchModel::CounterIndex(uint16_t id) {
  for (size_t i = 0; i < kMibCounters; ++i) {
    if (kCounterIds[i] == id) return static_cast<int>(i);
  }
  return -1;
}

// ---- Registers ----

void SwitchModel::UpdateUsbStatusLocked() {
  const uint16_t ctrl = switchRegs_[kRegUsbCtrl];
  uint16_t derived = 0;
  // Example: control 0x60 together with flow bit 0x10 set gives derived bits 0x1E, all four.
  if (ctrl & 0x20) derived |= 0x02;                   // full duplex
  if (ctrl & 0x40) derived |= 0x04;                   // 100 Mb/s
  if (switchRegs_[kRegUsbFlow] & 0x10) derived |= 0x18;  // flow control forced: rx and tx
  switchRegs_[kRegUsbStatus] = static_cast<uint16_t>((switchRegs_[kRegUsbStatus] & ~kUsbStatusDerived) | derived);
}

void SwitchModel::WriteSwitchLocked(uint8_t reg, uint16_t value) {
  // Writes to the chip id and USB status registers are dropped without any error.
  if (ReadOnlySwitchRegister(reg)) return;
  switchRegs_[reg] = value;
  // Only changes to the control or flow register can alter the derived status bits.
  if (reg == kRegUsbCtrl || reg == kRegUsbFlow) UpdateUsbStatusLocked();
}

uint16_t SwitchModel::MdioRead(uint8_t phy, uint8_t reg) const {
  std::lock_guard<std::mutex> lock(lock_);
  if (phy == kSwitchDevice) return switchRegs_[reg];
  const int i = PhyIndex(phy);
  // Addresses of nothing on the bus read as all ones.
  if (i < 0 || reg >= 32) return 0xFFFF;  // nobody drives the bus
  return phyRegs_[i][reg];
}

void SwitchModel::MdioWrite(uint8_t phy, uint8_t reg, uint16_t value) {
  std::lock_guard<std::mutex> lock(lock_);
  if (phy == kSwitchDevice) {
    WriteSwitchLocked(reg, value);
    return;
  }
  const int i = PhyIndex(phy);
  if (i >= 0 && reg < 32 && !ReadOnlyPhyRegister(reg)) phyRegs_[i][reg] = value;
}

uint8_t SwitchModel::SmiRead(uint8_t reg) const {
  std::lock_guard<std::mutex> lock(lock_);
  return static_cast<uint8_t>(switchRegs_[reg] & 0xFF);
}

void SwitchModel::SmiWrite(uint8_t reg, uint8_t value) {
  std::lock_guard<std::mutex> lock(lock_);
  // Keeps the high byte and replaces only the low byte; the write then goes through the read-only
  // and status rules.
  WriteSwitchLocked(reg, static_cast<uint16_t>((switchRegs_[reg] & 0xFF00) | value));
}

uint16_t SwitchModel::Register(uint8_t device, uint8_t reg) const {
  std::lock_guard<std::mutex> lock(lock_);
  if (device == kSwitchDevice) return switchRegs_[reg];
  const int i = PhyIndex(device);
  return (i < 0 || reg >= 32) ? 0xFFFF : phyRegs_[i][reg];
}

void SwitchModel::SetRegister(uint8_t device, uint8_t reg, uint16_t value) {
  std::lock_guard<std::mutex> lock(lock_);
  if (device == kSwitchDevice) {
    // Raw write: the read-only registers are written too, and the USB status is not derived again.
    switchRegs_[reg] = value;
    return;
  }
  const int i = PhyIndex(device);
  if (i >= 0 && reg < 32) phyRegs_[i][reg] = value;
}

// ---- Tables ----

std::vector<uint8_t> SwitchModel::DmacEntryLocked(size_t index) const {
  std::vector<uint8_t> e(kDmacEntrySize, 0);
  if (index >= kDmacEntries) return e;
  if (learned_.empty()) {
    // With no learned entries every index reads all zeros except the flag in byte 8.
    e[8] = 0x80;  // the table is empty
    return e;
  }
  // Every entry carries the number of valid entries less one.
  const size_t last = learned_.size() - 1;
  // The count spans bytes 7 and 8. Example: 10 learned entries give last = 9, so e[7] = 0x20 and
  // e[8] = 0x01.
  e[7] = static_cast<uint8_t>((last & 0x07) << 5);
  e[8] = static_cast<uint8_t>((last >> 3) & 0x7F);
  // An index beyond the learned list but inside the table carries only the count.
  if (index < learned_.size()) {
    const Learned& l = learned_[index];
    // The MAC is stored in reverse byte order, last byte first.
    for (int i = 0; i < 6; ++i) e[i] = l.mac[5 - i];
    e[6] = l.fid & 0x7F;
    // The port sits in the low three bits of e[7], below the count bits.
    e[7] = static_cast<uint8_t>(e[7] | (l.port & 0x07));
  }
  return e;
}

std::vector<uint8_t> SwitchModel::ReadEntryLocked(uint8_t table, size_t index, size_t size) const {
  std::vector<uint8_t> entry;
  switch (table) {
    case kTableSmac:
      if (index < kSmacEntries) entry.assign(smac_[index], smac_[index] + kSmacEntrySize);
      break;
    case kTableVlan:
      if (index < kVlanGroups) entry.assign(vlan_[index], vlan_[index] + kVlanGroupSize);
      break;
    case kTableDmac:
      if (index < kDmacEntries) entry = DmacEntryLocked(index);
      break;
    case kTableMib:
      // 34 counters per port slot; slots 0..3 are ports 1..4, the rest count nothing.
      if (index < kMibEntries && index / kMibCounters < 4) {
        // Example: index 35 with 34 counters per slot is slot 1 (port 2), counter 1.
        const uint32_t v = counters_[index / kMibCounters][index % kMibCounters];
        entry = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                 static_cast<uint8_t>(v >> 24)};
      }
      break;
    default:
      break;
  }
  // Cuts the entry to the size that was asked for; an unknown table or an index out of range gives
  // an empty entry.
  entry.resize(std::min(entry.size(), size));
  return entry;
}

bool SwitchModel::WriteEntryLocked(uint8_t table, size_t index, const uint8_t* data, size_t size) {
  if (table == kTableSmac && index < kSmacEntries) {
    // Data shorter than the entry changes only the leading bytes and keeps the rest.
    std::memcpy(smac_[index], data, std::min(size, kSmacEntrySize));
  } else if (table == kTableVlan && index < kVlanGroups) {
    std::memcpy(vlan_[index], data, std::min(size, kVlanGroupSize));
  } else {
    return false;  // read-only table or past the end
  }
  // Only writes that were accepted are counted.
  ++tableWrites_;
  return true;
}

bool SwitchModel::TableRequest(uint8_t command, const uint8_t* sendData, size_t sendLength, size_t receiveLength,
                               std::vector<uint8_t>& answer) {
  std::lock_guard<std::mutex> lock(lock_);
  // The answer always has receiveLength bytes; whatever the command does not fill stays zero.
  answer.assign(receiveLength, 0);
  std::vector<uint8_t> data;
  switch (command) {
    case kCmdMibRead:
      // Request: port, then a 16-bit counter id, low byte first. An unknown port or id leaves the
      // answer all zeros.
      if (sendLength >= 3) {
        const uint8_t port = sendData[0];
        const int i = CounterIndex(Le16(sendData + 1));
        if (port >= 1 && port <= 4 && i >= 0) {
          const uint32_t v = counters_[port - 1][i];
          data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
        }
      }
      break;
    case kCmdDmacRead:
      if (sendLength >= 2) data = DmacEntryLocked(Le16(sendData));
      break;
    case kCmdTableRead:
      // Request: table id, 16-bit index and the size wanted.
      if (sendLength >= 4) data = ReadEntryLocked(sendData[0], Le16(sendData + 1), sendData[3]);
      break;
    case kCmdTableWrite: {
      // Answer byte: 0 written, 1 refused.
      bool written = false;
      if (sendLength >= 4) {
        // The declared size is limited to the data bytes actually sent.
        const size_t size = std::min<size_t>(sendData[3], sendLength - 4);
        written = WriteEntryLocked(sendData[0], Le16(sendData + 1), sendData + 4, size);
      }
      data = {static_cast<uint8_t>(written ? 0 : 1)};
      break;
    }
    default:
      // Unknown commands return false and leave the zero-filled answer.
      return false;
  }
  std::copy_n(data.begin(), std::min(data.size(), answer.size()), answer.begin());
  return true;
}

std::vector<uint8_t> SwitchModel::StaticMacEntry(size_t index) const {
  std::lock_guard<std::mutex> lock(lock_);
  return ReadEntryLocked(kTableSmac, index, kSmacEntrySize);
}

void SwitchModel::SetStaticMacEntry(size_t index, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(lock_);
  // The Set* helpers write directly and do not count as table writes.
  if (index < kSmacEntries) std::memcpy(smac_[index], bytes.data(), std::min(bytes.size(), kSmacEntrySize));
}

std::vector<uint8_t> SwitchModel::VlanGroup(size_t group) const {
  std::lock_guard<std::mutex> lock(lock_);
  return ReadEntryLocked(kTableVlan, group, kVlanGroupSize);
}

void SwitchModel::SetVlanGroup(size_t group, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(lock_);
  if (group < kVlanGroups) std::memcpy(vlan_[group], bytes.data(), std::min(bytes.size(), kVlanGroupSize));
}

bool SwitchModel::AddLearned(const uint8_t mac[6], uint8_t fid, uint8_t port) {
  std::lock_guard<std::mutex> lock(lock_);
  // Refuses once the learned list holds kDmacEntries entries.
  if (learned_.size() >= kDmacEntries) return false;
  Learned l{};
  std::memcpy(l.mac, mac, 6);
  l.fid = fid;
  l.port = port;
  learned_.push_back(l);
  return true;
}

void SwitchModel::ClearLearned() {
  std::lock_guard<std::mutex> lock(lock_);
  learned_.clear();
}

size_t SwitchModel::LearnedCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return learned_.size();
}

std::vector<uint8_t> SwitchModel::DmacEntry(size_t index) const {
  std::lock_guard<std::mutex> lock(lock_);
  return DmacEntryLocked(index);
}

uint32_t SwitchModel::Counter(uint8_t port, uint16_t id) const {
  std::lock_guard<std::mutex> lock(lock_);
  const int i = CounterIndex(id);
  // An unknown port or counter id reads as 0.
  return (port >= 1 && port <= 4 && i >= 0) ? counters_[port - 1][i] : 0;
}

void SwitchModel::SetCounter(uint8_t port, uint16_t id, uint32_t value) {
  std::lock_guard<std::mutex> lock(lock_);
  const int i = CounterIndex(id);
  // Writes to an unknown port or counter id are ignored.
  if (port >= 1 && port <= 4 && i >= 0) counters_[port - 1][i] = value;
}

size_t SwitchModel::TableWrites() const {
  std::lock_guard<std::mutex> lock(lock_);
  return tableWrites_;
}

}  // namespace qelgui::emu
