/*
 * Emulates the box firmware's side of the link. Start rebuilds the switch, PHY and CAN state from
 * the shared E2P buffer. Answer then decodes each request by its type byte (F0, 60, 50, F2) into
 * an answer vector, or returns false when the firmware stays silent. The E2P vector and the
 * SwitchModel are references held by the model, and the E2P is forced back to 4096 bytes before
 * each use. At start, register-patch lists stored in the E2P are replayed into the switch, and CAN
 * settings load from a checksummed E2P area on top of the defaults.
 */
#include "emulator/firmware_model.h"

#include <algorithm>
#include <cstring>

#include "device/switchlib/hdlc.h"

namespace qelgui::emu {
namespace {

// E2P areas the firmware reads at start.
constexpr uint16_t kSwitchListFirst = 0x200, kSwitchListLast = 0x61F;
// Each list area starts with a three-byte head and ends one byte before the next area begins;
// ApplyRegisterList never reads a record that reaches the area's last byte.
constexpr uint16_t kPhy1ListFirst = 0x620, kPhy1ListLast = 0x70F;
constexpr uint16_t kPhy2ListFirst = 0x710, kPhy2ListLast = 0x7FF;
constexpr uint16_t kCanArea = 0x800;
// 11 bit-timing bytes, 34 filter bytes and 16 life-cycle bytes; LoadCanArea reads them at offsets
// 0, 11 and 45.
constexpr uint16_t kCanAreaLength = 61;  // bit timing, filter block, life-cycle block
// The 16-bit check value sits right after the 61-byte area (0x800 + 61 = 0x83D), stored
// little-endian.
constexpr uint16_t kCanAreaCheck = 0x83D;
// 62 - 5 = 57 E2P bytes at most in one read answer.
constexpr size_t kMaxE2pBytesInAnswer = kMaxLinkMessage - 5;  // type, command, address, count

// Assembles a little-endian 32-bit value; p must point at four readable bytes.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Appends v least significant byte first, the inverse of Le32.
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The firmware's settings before anything was stored: 500 kbit/s, any message,
// wake-up by CAN and ETH_ON.
void DefaultCan(CanSettings& can) {
  // Resets every field first, including the hwResets and cfgApplies counters, so only the fields
  // set below differ from zero.
  can = CanSettings{};
  const uint8_t timing[11] = {0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x00, 0x02, 0x01, 0x90, 0x02};
  std::memcpy(can.bitTiming, timing, sizeof timing);
  can.filters[0] = 3;
  can.filters[13] = 3;
  can.sleepTimeMs = 5000;
  can.specificIds = 0;
  can.wakeSource = 3;
  can.canMode = 0;
  can.pulseWidthMs = 100;
  can.pulseThresholdMs = 50;
}

}  // namespace

FirmwareModel::FirmwareModel(std::vector<uint8_t>& e2p, SwitchModel& switchModel) : e2p_(e2p), switch_(switchModel) {
  // The settings hold the defaults until Start loads the E2P area.
  DefaultCan(can);
}

void FirmwareModel::SetVersions(const BoxConfig& config) {
  std::memcpy(firmwareVersion_, config.firmwareVersion, 4);
  std::memcpy(buildDate_, config.buildDate, 4);
  std::memcpy(bootloaderVersion_, config.bootloaderVersion, 4);
  // The name goes out NUL-terminated and has to fit one message.
  const size_t room = kMaxLinkMessage - 2 - 1;
  // room is 62 - 2 - 1 = 59: a 70-character name keeps its first 59 characters, and the NUL makes
  // 60 data bytes, one full message.
  systemName_.assign(config.systemName.begin(),
                     config.systemName.begin() + std::min(config.systemName.size(), room));
  systemName_.push_back(0);
}

// Tests reach the E2P without a lock and may have replaced it; the firmware
// never indexes past a 4 KiB memory.
void FirmwareModel::KeepE2pSize() {
  // resize fills any added bytes with 0xFF and cuts a longer vector down, so fixed offsets such as
  // 0x83E stay in range.
  if (e2p_.size() != kE2pSize) e2p_.resize(kE2pSize, 0xFF);
}

void FirmwareModel::SetFirmwareVersion(const uint8_t version[4]) { std::memcpy(firmwareVersion_, version, 4); }

void FirmwareModel::Start() {
  // Must come before the list and CAN-area reads, which index the E2P up to 0x83E without bounds
  // checks.
  KeepE2pSize();
  // Reset comes first so that the patch lists change the reset values and not leftovers from an
  // earlier run.
  switch_.Reset();
  ApplyRegisterList(kSwitchListFirst, kSwitchListLast);
  ApplyRegisterList(kPhy1ListFirst, kPhy1ListLast);
  ApplyRegisterList(kPhy2ListFirst, kPhy2ListLast);
  // Defaults first: when LoadCanArea finds a bad check value it returns early and leaves these in
  // place.
  DefaultCan(can);
  LoadCanArea();
  tracing = false;
  ethPowerOff = false;
  wakeLine = false;
}

// Runs a stored register-patch list: head 03 BB CC, then records of
// operation and length until the end record; the area's last byte is never
// part of a list.
void FirmwareModel::ApplyRegisterList(uint16_t first, uint16_t last) {
  const uint8_t* e2p = e2p_.data();
  // Without the three-byte head the area holds no list and nothing is applied.
  if (e2p[first] != 0x03 || e2p[first + 1] != 0xBB || e2p[first + 2] != 0xCC) return;
  size_t address = first + 3u;
  while (address < last) {
    const uint8_t* r = e2p + address;
    // The low nibble is the record length including its own first byte; the high nibble is the
    // operation.
    const size_t length = r[0] & 0x0F;
    const int operation = r[0] >> 4;
    // A length under 2 would stop the walk from moving forward, and a record that reaches last
    // would read past the area, so either one ends the list.
    if (length < 2 || address + length > last) return;
    if (operation == 1) return;  // list end
    // Records of length 2 to 4 carry no operand and are skipped; operations other than 3 to 6 are
    // skipped too.
    if (length >= 5) {
      // r[3] is the low byte of the operand and r[4] the high byte.
      const uint16_t operand = static_cast<uint16_t>(r[3] | r[4] << 8);
      switch (operation) {
        case 3:
          switch_.MdioWrite(r[1], r[2], operand);
          break;
        case 4:
          // Read-modify-write: keeps only the bits that are set in the operand.
          switch_.MdioWrite(r[1], r[2], static_cast<uint16_t>(switch_.MdioRead(r[1], r[2]) & operand));
          break;
        case 5:
          switch_.MdioWrite(r[1], r[2], static_cast<uint16_t>(switch_.MdioRead(r[1], r[2]) | operand));
          break;
        case 6: {
          // Table id, entry index, then the entry's bytes: the table write of
          // the generic request (13 bytes: id, index, size, 9 data bytes).
          uint8_t send[13] = {};
          send[0] = r[1];
          send[1] = r[2];
          send[2] = r[3];
          // The size byte is 8 for table 0 and 7 for table 1; for any other table it is the
          // record's payload length.
          send[3] = static_cast<uint8_t>(r[1] == 0 ? 8 : r[1] == 1 ? 7 : length - 4);
          // Copies at most 9 bytes, the room in send; a 15-byte record (payload 11) loses its last
          // 2 bytes.
          std::memcpy(send + 4, r + 4, std::min<size_t>(length - 4, 9));
          std::vector<uint8_t> ignored;
          // Command 5 is the switch's table write; its one-byte answer is not checked.
          switch_.TableRequest(5, send, sizeof send, 1, ignored);
          break;
        }
        default:
          break;
      }
    }
    address += length;
  }
}

void FirmwareModel::LoadCanArea() {
  const uint8_t* area = e2p_.data() + kCanArea;
  // The check covers the 61 area bytes, using the HDLC frame-check routine seeded with 0xFFFF.
  const uint16_t check = fcs16_update(0xFFFF, area, kCanAreaLength);
  const uint16_t stored = static_cast<uint16_t>(e2p_[kCanAreaCheck] | e2p_[kCanAreaCheck + 1] << 8);
  if (check != stored) return;
  std::memcpy(can.bitTiming, area, 11);
  std::memcpy(can.filters, area + 11, 34);
  // Life-cycle block: wake source at byte 0, sleep time at 1..4, specific ids at 5, pulse width at
  // 6..9, threshold at 10..13 and CAN mode at 15; byte 14 is not read.
  const uint8_t* lc = area + 45;
  can.wakeSource = lc[0];
  can.sleepTimeMs = Le32(lc + 1);
  can.specificIds = lc[5];
  can.pulseWidthMs = Le32(lc + 6);
  can.pulseThresholdMs = Le32(lc + 10);
  can.canMode = lc[15];
}

bool FirmwareModel::Answer(const uint8_t* message, size_t length, int e2pCount, bool& bootFlag,
                           std::vector<uint8_t>& answer) {
  answer.clear();
  // Without a type and a command byte there is nothing to answer.
  if (length < 2) return false;
  KeepE2pSize();
  const uint8_t type = message[0];
  const uint8_t command = message[1];
  const uint8_t* data = message + 2;
  const size_t n = length - 2;
  // Bytes a request left out read as 0.
  auto at = [&](size_t i) -> uint8_t { return i < n ? data[i] : 0; };
  // Every answer starts with its answer type and echoes the request's command byte.
  auto reply = [&](uint8_t t) { answer = {t, command}; };
  // Copies no more than the request sent; bytes of the target beyond that keep their old values.
  auto copyIn = [&](uint8_t* to, size_t size) { std::memcpy(to, data, std::min(n, size)); };

  if (type == 0xF0) {
    switch (command) {
      case 0x01:  // mdio_write: phy, register, value
        // The value arrives low byte first, and the answer echoes the four request bytes.
        switch_.MdioWrite(at(0), at(1), static_cast<uint16_t>(at(2) | at(3) << 8));
        reply(0xF1);
        answer.insert(answer.end(), {at(0), at(1), at(2), at(3)});
        return true;
      case 0x02: {  // mdio_read: phy, register, 00, 00
        const uint16_t v = switch_.MdioRead(at(0), at(1));
        reply(0xF1);
        // The read value goes back low byte first in the positions the request held as 00 00.
        answer.insert(answer.end(), {at(0), at(1), static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
        return true;
      }
      case 0x04:  // ping: the data comes back unchanged
        reply(0xF1);
        answer.insert(answer.end(), data, data + n);
        return true;
      case 0x05:
        // SMI writes change only the low byte of a switch register.
        switch_.SmiWrite(at(0), at(1));
        reply(0xF1);
        answer.insert(answer.end(), {at(0), at(1)});
        return true;
      case 0x06:
        reply(0xF1);
        answer.insert(answer.end(), {at(0), switch_.SmiRead(at(0))});
        return true;
      case 0x08:
        // The E2P helpers build the whole answer themselves, including its F1 08 or F1 09 head.
        E2pWrite(data, n, e2pCount, answer);
        return true;
      case 0x09:
        E2pRead(data, n, e2pCount, answer);
        return true;
      case 0x41:
        copyIn(can.bitTiming, sizeof can.bitTiming);
        reply(0xF1);
        return true;
      case 0x42:
        // Read-back answers of CAN settings use type 6F instead of F1.
        reply(0x6F);
        answer.insert(answer.end(), std::begin(can.bitTiming), std::end(can.bitTiming));
        return true;
      case 0x47:
        copyIn(can.filters, sizeof can.filters);
        reply(0xF1);
        return true;
      case 0x48:
        reply(0x6F);
        answer.insert(answer.end(), std::begin(can.filters), std::end(can.filters));
        return true;
      case 0x49:
        tracing = true;
        reply(0xF1);
        return true;
      case 0x4A:
        tracing = false;
        reply(0xF1);
        return true;
      case 0x4B:
        can.canMode = at(0);
        reply(0xF1);
        return true;
      case 0x4C:
        reply(0xF1);
        answer.push_back(can.canMode);
        return true;
      case 0x50:
        // Only counted: no setting changes.
        ++can.hwResets;
        reply(0xF1);
        return true;
      case 0x51:
        ++can.cfgApplies;
        reply(0xF1);
        return true;
      case 0x52:
        reply(0xF1);
        PutLe32(answer, can.sleepTimeMs);
        answer.push_back(can.specificIds);
        return true;
      case 0x53: {
        // The sleep time is little-endian, followed by one specific-ids byte; missing bytes read
        // as zero.
        const uint8_t t[4] = {at(0), at(1), at(2), at(3)};
        can.sleepTimeMs = Le32(t);
        can.specificIds = at(4);
        reply(0xF1);
        return true;
      }
      case 0x60:
        reply(0xF1);
        PutLe32(answer, can.pulseWidthMs);
        PutLe32(answer, can.pulseThresholdMs);
        return true;
      case 0x61: {
        const uint8_t w[4] = {at(0), at(1), at(2), at(3)};
        const uint8_t t[4] = {at(4), at(5), at(6), at(7)};
        can.pulseWidthMs = Le32(w);
        can.pulseThresholdMs = Le32(t);
        reply(0xF1);
        return true;
      }
      case 0x62:
        can.wakeSource = at(0);
        reply(0xF1);
        return true;
      default:
        // An unknown F0 command gets no answer at all.
        return false;
    }
  }
  if (type == 0x60) {
    const uint8_t* value = nullptr;
    switch (command) {
      case 0x62:
        reply(0x6F);
        answer.push_back(can.wakeSource);
        return true;
      case 0x80:
        value = firmwareVersion_;
        break;
      case 0x81:
        value = buildDate_;
        break;
      case 0x83:
        value = bootloaderVersion_;
        break;
      case 0x82:
        reply(0x6F);
        answer.insert(answer.end(), systemName_.begin(), systemName_.end());
        return true;
      default:
        return false;
    }
    reply(0x6F);
    // Each of the three version values is four raw bytes.
    answer.insert(answer.end(), value, value + 4);
    return true;
  }
  if (type == 0x50) {
    switch (command) {
      case 0x10:
      case 0x1F:
        // 10 switches the Ethernet power on and 1F switches it off; both are answered with a bare
        // 5F.
        ethPowerOff = command == 0x1F;
        break;
      case 0x20:
      case 0x2F:
        // 20 sets the boot flag and 2F clears it; the flag belongs to the caller and so outlives
        // this model.
        bootFlag = command == 0x20;
        break;
      case 0x30:
        // Wake-up line: 0 on, 1 off, 2 one pulse (the level stays), 3 read.
        if (at(0) == 0) wakeLine = true;
        if (at(0) == 1) wakeLine = false;
        reply(0x5F);
        // The answer always carries the current level, whatever the request changed.
        answer.push_back(wakeLine ? 1 : 0);
        return true;
      default:
        return false;
    }
    reply(0x5F);
    return true;
  }
  // Types not handled above, and unknown commands in any type, return false and stay silent.
  if (type == 0xF2) return AnswerGeneric(message, length, answer);
  return false;
}

// F2 command, send length, receive length, send data -> F3 command, receive-length bytes.
bool FirmwareModel::AnswerGeneric(const uint8_t* message, size_t length, std::vector<uint8_t>& answer) {
  const uint8_t command = message[1];
  const uint8_t* data = message + 2;
  // Answer has already made sure that length is at least 2.
  const size_t n = length - 2;
  auto at = [&](size_t i) -> uint8_t { return i < n ? data[i] : 0; };
  const size_t sendAvailable = n > 4 ? n - 4 : 0;
  // The declared send length is clipped to the bytes actually present: a request that declares 10
  // but carries 3 after the 4 header bytes sends 3.
  const size_t sendLength = std::min<size_t>(static_cast<size_t>(at(0) | at(1) << 8), sendAvailable);
  // At most 60 bytes come back, so the F3 answer fits in one message.
  const size_t receiveLength = std::min<size_t>(static_cast<size_t>(at(2) | at(3) << 8), kMaxLinkMessage - 2);
  const uint8_t* send = data + 4;

  std::vector<uint8_t> result;
  switch (command) {
    case 0:  // echo
      // Example: data 03 00 05 00 AA BB CC gives send AA BB CC and receive length 5, so the answer
      // is F3 00 AA BB CC 00 00.
      result.assign(send, send + sendLength);
      break;
    case 7: {  // E2P clear: start, length
      const uint8_t s[4] = {sendLength > 0 ? send[0] : uint8_t{0}, sendLength > 1 ? send[1] : uint8_t{0},
                            sendLength > 2 ? send[2] : uint8_t{0}, sendLength > 3 ? send[3] : uint8_t{0}};
      const size_t start = static_cast<size_t>(s[0] | s[1] << 8);
      const size_t count = static_cast<size_t>(s[2] | s[3] << 8);
      // Stops at the end of the E2P; a count of 0 clears nothing, and the cleared bytes read as
      // 0xFF, the erased state.
      for (size_t a = start; a < start + count && a < kE2pSize; ++a) e2p_[a] = 0xFF;
      // The status byte 0 is dropped by the resize below when the receive length is 0.
      result.assign(1, 0);
      break;
    }
    default:
      // A command the switch does not know makes the firmware stay silent.
      if (!switch_.TableRequest(command, send, sendLength, receiveLength, result)) return false;
      break;
  }
  // Pads with zeros or cuts off, so the answer always has exactly receiveLength data bytes.
  result.resize(receiveLength, 0);
  answer = {0xF3, command};
  answer.insert(answer.end(), result.begin(), result.end());
  return true;
}

// F0 08: address, count, bytes -> F1 08 address, count written.
void FirmwareModel::E2pWrite(const uint8_t* data, size_t n, int e2pCount, std::vector<uint8_t>& answer) {
  const uint8_t lo = n > 0 ? data[0] : 0, hi = n > 1 ? data[1] : 0;
  const size_t address = static_cast<size_t>(lo | hi << 8);
  // The count field is a single byte, so one write moves at most 255 bytes, and fewer when the
  // message carries fewer.
  const size_t count = n > 2 ? data[2] : 0;
  const size_t present = n > 3 ? n - 3 : 0;
  size_t written = 0;
  // Stops at whichever comes first: the count, the bytes present or the E2P end. Address 0x0FFE
  // with 4 bytes writes 2.
  for (size_t i = 0; i < std::min(count, present) && address + i < kE2pSize; ++i) {
    e2p_[address + i] = data[3 + i];
    ++written;
  }
  // The address bytes are echoed unchanged even when nothing was written.
  answer = {0xF1, 0x08, lo, hi, static_cast<uint8_t>(e2pCount >= 0 ? e2pCount : static_cast<int>(written))};
}

// F0 09: address, count -> F1 09 address, count, bytes.
void FirmwareModel::E2pRead(const uint8_t* data, size_t n, int e2pCount, std::vector<uint8_t>& answer) {
  const uint8_t lo = n > 0 ? data[0] : 0, hi = n > 1 ? data[1] : 0;
  const size_t address = static_cast<size_t>(lo | hi << 8);
  const size_t wanted = n > 2 ? data[2] : 0;
  // Clipped to the E2P end: address 0x0FF0 asking for 32 bytes gets 16, and an address past the
  // end gets none.
  size_t count = address < kE2pSize ? std::min(wanted, kE2pSize - address) : 0;
  count = std::min(count, kMaxE2pBytesInAnswer);
  uint8_t reported = static_cast<uint8_t>(count);
  if (e2pCount >= 0) {
    reported = static_cast<uint8_t>(e2pCount);
    // With an override the answer carries that many bytes (up to 57), even past what was asked for
    // or past the E2P end.
    count = std::min<size_t>(reported, kMaxE2pBytesInAnswer);
  }
  answer = {0xF1, 0x09, lo, hi, reported};
  // Bytes beyond the E2P end, which only an override can reach, read as 0xFF.
  for (size_t i = 0; i < count; ++i) answer.push_back(address + i < kE2pSize ? e2p_[address + i] : 0xFF);
}

std::vector<uint8_t> FirmwareModel::CanTraceMessage(uint32_t n, int32_t timestampMs) {
  // Head 6F 4D 00, then a 4-byte little-endian timestamp, 4 identifier bytes, the DLC and the data
  // bytes.
  std::vector<uint8_t> m = {0x6F, 0x4D, 0x00};
  PutLe32(m, static_cast<uint32_t>(timestampMs));
  // The DLC cycles through 0 to 8 with n.
  const uint8_t dlc = static_cast<uint8_t>(n % 9);
  if (n % 3 == 2) {  // every third frame has an extended identifier
    // Example: n = 2 gives 0x18DA0202, sent as C6 CA 02 02. The top 8 bits come first, then bits
    // 20..18 in bits 7..5 with 0x08 set and bits 17..16 in bits 1..0, then the two low bytes.
    const uint32_t id = (0x18DA0000u | ((n * 0x0101u) & 0xFFFFu)) & 0x1FFFFFFFu;
    m.push_back(static_cast<uint8_t>(id >> 21));
    m.push_back(static_cast<uint8_t>(((id >> 18) & 7u) << 5 | 0x08u | ((id >> 16) & 3u)));
    m.push_back(static_cast<uint8_t>(id >> 8));
    m.push_back(static_cast<uint8_t>(id));
  } else {
    // Example: n = 1 gives identifier 0x107, sent as 20 E0 00 00: the top 8 of its 11 bits, then
    // the low 3 bits in bits 7..5.
    const uint32_t id = (0x100u + n * 7u) & 0x7FFu;
    m.push_back(static_cast<uint8_t>(id >> 3));
    m.push_back(static_cast<uint8_t>((id & 7u) << 5));
    m.push_back(0);
    m.push_back(0);
  }
  m.push_back(dlc);
  // The data byte values follow from n: for n = 1 the single data byte is 01, and sums above 255
  // wrap to their low 8 bits.
  for (uint8_t i = 0; i < dlc; ++i) m.push_back(static_cast<uint8_t>(n + i * 0x11u));
  return m;
}

}  // namespace qelgui::emu
