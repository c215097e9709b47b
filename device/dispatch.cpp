// The receive side of the normal link: the receive loop, the frame-layer
// hooks and the routing of the box's messages.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "device/switchlib/debug.h"
#include "device/switchlib/hdlc.h"
#include "device/switchlib/request.h"
#include "device/zolt_device.h"
#include "platform/std_output.h"

namespace qelgui::zolt {

namespace {

// The loop wakes at least this often even without data, so the status of a connected link can
// still be polled twice a second.
constexpr auto kReceiveWait = std::chrono::milliseconds(500);

// Read without the lock as a quick first test in OnCanTraceFrame; written only under
// canTraceSinkLock.
std::atomic<CanTraceSink*> canTraceSink{nullptr};
// Guards handing a line to the sink: held by the receive thread while it
// calls the sink and by SetCanTraceSink, so that once a sink is cleared no
// call into it is still running and the window behind it may go.
std::mutex canTraceSinkLock;

// Hands an answer to the pending request of this kind, through req_complete on that request's
// context.
void Complete(ReqId id, const uint8_t* message, uint8_t length) {
  req_complete(request_context(id), message, length);
}

// Prints a debug text of the box: from byte 2 up to its first NUL or the
// end of the message (the box sends none).
void PrintDebugText(const char* prefix, const uint8_t* message, uint8_t length) {
  const uint8_t* text = message + 2;
  // DispatchFrame drops messages shorter than 2, so length - 2 never wraps; e.g. a length of 7
  // gives at most 5 text bytes.
  const size_t n = strnlen(reinterpret_cast<const char*>(text), length - 2u);
  std::string line(prefix);
  line.append(reinterpret_cast<const char*>(text), n);
  line += '\n';
  // This thread must never wait for the window that shows standard output:
  // Disconnect waits for it while it holds the link.
  platform::StdOut(line);
}

bool CompleteF1(uint8_t command, const uint8_t* message, uint8_t length) {
  switch (command) {
    case 0x01: Complete(ReqId::MdioWrite, message, length); return true;
    case 0x02: Complete(ReqId::MdioRead, message, length); return true;
    case 0x04:
      // A ping answer goes to a pending barrier first; only when req_barrier_answer does not take
      // it does it complete a Ping request.
      if (!req_barrier_answer(message, length)) Complete(ReqId::Ping, message, length);
      return true;
    case 0x05: Complete(ReqId::SmiWrite, message, length); return true;
    case 0x06: Complete(ReqId::SmiRead, message, length); return true;
    case 0x08: Complete(ReqId::E2pWrite, message, length); return true;
    case 0x09: Complete(ReqId::E2pRead, message, length); return true;
    case 0x41:
    case 0x42: Complete(ReqId::CanBitTimingSet, message, length); return true;
    case 0x47: Complete(ReqId::CanFilterSet, message, length); return true;
    case 0x49: Complete(ReqId::CanTraceStart, message, length); return true;
    case 0x4A: Complete(ReqId::CanTraceStop, message, length); return true;
    case 0x4B: Complete(ReqId::CanModeSet, message, length); return true;
    case 0x4C: Complete(ReqId::CanModeGet, message, length); return true;
    case 0x50: Complete(ReqId::CanHwReset, message, length); return true;
    case 0x51: Complete(ReqId::CanCfgApply, message, length); return true;
    case 0x52: Complete(ReqId::LcSleepGet, message, length); return true;
    case 0x53: Complete(ReqId::LcSleepSet, message, length); return true;
    case 0x60: Complete(ReqId::LcPulseGet, message, length); return true;
    case 0x61: Complete(ReqId::LcPulseSet, message, length); return true;
    case 0x62: Complete(ReqId::LcWakeSrcSet, message, length); return true;
    default: return false;
  }
}

// 6F answers carry the device data read by F0 or 60 requests; unknown commands are dropped without
// a message.
void Complete6F(uint8_t command, const uint8_t* message, uint8_t length) {
  switch (command) {
    case 0x80: Complete(ReqId::FwVersion, message, length); break;
    case 0x81: Complete(ReqId::BuildDate, message, length); break;
    case 0x82: Complete(ReqId::SystemName, message, length); break;
    case 0x83: Complete(ReqId::BlVersion, message, length); break;
    case 0x42: Complete(ReqId::CanBitTimingGet, message, length); break;
    case 0x48: Complete(ReqId::CanFilterGet, message, length); break;
    case 0x62: Complete(ReqId::LcWakeSrcGet, message, length); break;
    default: break;
  }
}

void Complete5F(uint8_t command, const uint8_t* message, uint8_t length) {
  switch (command) {
    case 0x10:
    case 0x1F: Complete(ReqId::EthPower, message, length); break;
    case 0x20: Complete(ReqId::BootFlagSet, message, length); break;
    case 0x2F: Complete(ReqId::BootFlagClear, message, length); break;
    case 0x30: Complete(ReqId::Wup, message, length); break;
    default: break;
  }
}

// Little-endian signed 32 bits: bytes 01 00 00 80 give 0x80000001, which reads as -2147483647.
int32_t GetLe32s(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void ZOLTDevice::SetCanTraceSink(CanTraceSink* sink) {
  std::lock_guard<std::mutex> lock(canTraceSinkLock);
  canTraceSink.store(sink);
}

void ZOLTDevice::WriteByte(uint8_t byte) { WriteFrame(&byte, 1); }

// Returns true with nothing written while the normal link is closed, so the frame layer sees no
// failure; otherwise it returns true only when the converter took the write.
bool ZOLTDevice::WriteFrame(const uint8_t* bytes, size_t count) {
  ZOLTDevice& device = GetInstance();
  if (!device.NormalLinkOpen()) return true;  // never into the boot loader dialogue
  return device.Write(bytes, static_cast<uint32_t>(count)) == 0;
}

void ZOLTDevice::ReceiveLoop() {
  for (;;) {
    // 0 means the converter signalled received data or a line or modem change, and 1 means the
    // stop event; any other result is handled as a timeout.
    const int fired = platform::WaitAny({NotificationEvent(), &stopEvent_}, kReceiveWait);
    if (fired == 1) return;
    bool lost = false;
    if (fired == 0) {
      std::string bytes;
      // A failed read leaves bytes empty and counts as a lost link.
      lost = ReadAvailable(bytes) != 0;
      for (char b : bytes) hdlc_rx_byte(static_cast<uint8_t>(b));
    } else if (state_.load() == kStateConnected && IsOpen()) {
      // Without data, the driver status is polled only while connected and open; a failing poll
      // counts as a lost link.
      lost = PollStatus() != 0;
    }
    if (lost) {
      // The owner is told once, and the loop then returns, so nothing more is read on this link.
      if (DeviceEventSink* owner = owner_.load()) owner->PostDeviceDisconnected();
      return;
    }
  }
}

void ZOLTDevice::DispatchFrame(const uint8_t* message, uint8_t length) {
  // Nothing to route by; or longer than any message of the link (the frame
  // layer never delivers one).
  if (length < 2 || length > kMaxMessage) return;
  const uint8_t type = message[0];
  const uint8_t command = message[1];
  ZOLTDevice& device = GetInstance();
  switch (type) {
    case 0xF3:
      Complete(ReqId::SendReq, message, length);
      break;
    case 0xF1:
      if (command == 0x03) {
        PrintDebugText("DBG: ", message, length);
      } else {
        CompleteF1(command, message, length);
      }
      break;
    case 0xF0:
      if (command == 0x03) {
        PrintDebugText("DBG RQ: ", message, length);
      } else if (command == 0x04) {
        // An echo request is answered by sending the same bytes back with type F1; length is at
        // most kMaxMessage here, so the copy fits.
        uint8_t echo[kMaxMessage];
        std::memcpy(echo, message, length);
        echo[0] = 0xF1;
        hdlc_tx_frame(echo, length);
      }
      break;
    case 0x6F:
      if (command == 0x4D) {
        device.OnCanTraceFrame(message, length);
      } else if (command == 0x71) {
        // Needs the four bytes after type and command; a shorter message leaves the switch states
        // unchanged.
        if (length >= 6) device.SetDipSwitchStates(message + 2);
      } else {
        Complete6F(command, message, length);
      }
      break;
    case 0x5F:
      Complete5F(command, message, length);
      break;
    case 0x70:
      // The switch states change only for command 71 with four bytes, but the owner is notified
      // for any 70 message.
      if (command == 0x71 && length >= 6) device.SetDipSwitchStates(message + 2);
      if (DeviceEventSink* owner = device.owner_.load()) owner->PostDeviceStatus();
      break;
    case 0x98:
      break;
    default:
      dbg_printf("ERROR in type(%02X) cmd(%02X)\n", type, command);
      break;
  }
}

// Any nonzero byte reads as set; e.g. bytes 00 01 FF 00 give false, true, true, false.
void ZOLTDevice::SetDipSwitchStates(const uint8_t bytes[4]) {
  for (int i = 0; i < 4; ++i) statusFlags_[i].store(bytes[i] != 0);
}

std::string ZOLTDevice::FormatCanTrace(const uint8_t* message, size_t length) {
  if (length < 7) return {};  // no kind and time stamp
  const int32_t stamp = GetLe32s(message + 3);
  char line[128];
  switch (message[2]) {
    case 0: {
      if (length < 12) return {};
      const uint8_t sidh = message[7], sidl = message[8], eid8 = message[9], eid0 = message[10];
      // Bit 3 of sidl chooses a 29-bit identifier, with sidh in bits 21-28, sidl bits 5-7 in bits
      // 18-20, sidl bits 0-1 in bits 16-17, then eid8 and eid0. Otherwise the identifier has 11
      // bits: e.g. sidh 0x20 and sidl 0x40 give 256 + 2 = 0x102.
      const uint32_t id = (sidl & 0x08) != 0
                              ? static_cast<uint32_t>(sidh) << 21 | static_cast<uint32_t>(sidl >> 5) << 18 |
                                    static_cast<uint32_t>(sidl & 3) << 16 | static_cast<uint32_t>(eid8) << 8 | eid0
                              : static_cast<uint32_t>(sidh) * 8 + (sidl >> 5);
      // Only the low nibble counts, so dlc is 0 to 15.
      const int dlc = message[11] & 0x0F;
      // Data bytes as the code says, as far as the message holds them.
      std::string data;
      for (int i = 0; i < dlc && 12u + i < length; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", message[12 + i]);
        data += hex;
      }
      // E.g. stamp 1234, id 0x102, dlc 2 and data AA BB give "0001234 102 02 AABB".
      std::snprintf(line, sizeof line, "%07d %02X %02d %s\n", stamp, id, dlc, data.c_str());
      return line;
    }
    case 1:
      std::snprintf(line, sizeof line, "%07d ERROR 0 Message Error\n", stamp);
      return line;
    case 2:
      std::snprintf(line, sizeof line, "%07d ERROR 0 CAN Error: %d\n", stamp, message[6]);
      return line;
    // An unknown kind gives an empty line, which OnCanTraceFrame drops.
    default:
      return {};
  }
}

void ZOLTDevice::OnCanTraceFrame(const uint8_t* message, size_t length) {
  // The unlocked test skips formatting when no window listens; the sink is loaded again under the
  // lock because it may have been cleared in between.
  if (canTraceSink.load() == nullptr) return;  // no window: the line is dropped
  const std::string line = FormatCanTrace(message, length);
  if (line.empty()) return;
  std::lock_guard<std::mutex> lock(canTraceSinkLock);
  if (CanTraceSink* sink = canTraceSink.load()) sink->PostTrace(line);
}

}  // namespace qelgui::zolt
