// Console commands that test the link, reach single registers, drive the
// box's power, wake-up line and CAN mode, send raw frames and work the
// converter's CBUS pins.
#include <cstring>
#include <string>

#include "console/commands.h"
#include "device/switchlib/commands.h"
#include "device/switchlib/debug.h"
#include "device/switchlib/hdlc.h"
#include "device/switchlib/request.h"
#include "device/zolt_device.h"

namespace qelgui::cli {

namespace {

// kCmdEcho is the echo request code for send_req. kEchoSize fixes both request and answer at 32
// bytes, and kMaxRawValues caps the bytes one hdlc line sends.
constexpr uint8_t kCmdEcho = 0;
constexpr size_t kEchoSize = 32;
constexpr size_t kMaxRawValues = 63;

// The argument split into a number and an optional value after "=", a blank
// or a tab. The pieces point into text, which the caller keeps.
struct NumberAndValue {
  std::string text;
  char* number = nullptr;
  char* value = nullptr;
};

// A null arg leaves both pieces null. Otherwise "0x12=0x34" and "0x12 0x34" both give number
// "0x12" and value "0x34", while "0x12" alone gives a null value.
NumberAndValue SplitNumberAndValue(const char* arg) {
  NumberAndValue split;
  if (arg == nullptr) return split;
  split.text = arg;
  char* cursor = split.text.data();
  split.number = NextPiece(&cursor, "= \t");
  split.value = NextPiece(&cursor, "= \t");
  return split;
}

}  // namespace

// Shows the turnaround in microseconds up to 1000, and in whole milliseconds above that by integer
// division: 1000 prints "1000us" and 2500 prints "2ms". A nonzero code from ping_turnaround is
// returned as it is.
int process_cmd_ping(const char*, const ConsoleIo& io) {
  uint32_t micros = 0;
  const int rc = ping_turnaround(&micros);
  if (rc != 0) {
    std::fprintf(io.out, "ping failed\n");
    return rc;
  }
  if (micros <= 1000) {
    std::fprintf(io.out, "PING: turn around %u%s\n", micros, "us");
  } else {
    std::fprintf(io.out, "PING: turn around %u%s\n", micros / 1000, "ms");
  }
  return 0;
}

int process_cmd_version(const char*, const ConsoleIo& io) {
  uint8_t v[4] = {};
  const int rc = fw_version_get(v);
  if (rc != 0) {
    std::fprintf(io.out, "version read failed\n");
    return rc;
  }
  std::fprintf(io.out, "Firmware %d.%d.%d.%d \n", v[0], v[1], v[2], v[3]);
  return 0;
}

// A number alone reads that 8-bit register; with a value, the value's low byte is written.
// Register numbers above 0xFF keep only their low byte, so 0x123 addresses 0x23.
int process_cmd_sreg(const char* arg, const ConsoleIo& io) {
  NumberAndValue split = SplitNumberAndValue(arg);
  uint32_t reg = 0;
  if (!ParseNumber(split.number, &reg)) {
    ErrorReport(io.err, "invalid register address");
    return -1;
  }
  const uint8_t r = static_cast<uint8_t>(reg & 0xFF);
  if (split.value == nullptr) {
    uint8_t value = 0;
    const int rc = smi_read(r, &value);
    if (rc != 0) {
      std::fprintf(io.err, "read register(%03x) failed\n", r);
      return rc;
    }
    std::fprintf(io.out, "register (%03x): %02x\n", r, value);
    return 0;
  }
  uint32_t value = 0;
  if (!ParseNumber(split.value, &value)) {
    std::fputs("invalid register value", io.err);
    return -1;
  }
  const int rc = smi_write(r, static_cast<uint8_t>(value & 0xFF));
  if (rc != 0) {
    std::fprintf(io.err, "write register(%03x) failed\n", r);
    return rc;
  }
  return 0;
}

// The address packs the PHY in bits 8-15 and the register in bits 0-7: 0x1803 is register 3 of PHY
// 0x18. Values are 16 bits wide, and larger ones keep their low half.
int process_cmd_mreg(const char* arg, const ConsoleIo& io) {
  NumberAndValue split = SplitNumberAndValue(arg);
  uint32_t address = 0;
  if (!ParseNumber(split.number, &address)) {
    ErrorReport(io.err, "invalid register address");
    return -1;
  }
  const uint8_t phy = static_cast<uint8_t>((address >> 8) & 0xFF);
  const uint8_t reg = static_cast<uint8_t>(address & 0xFF);
  if (split.value == nullptr) {
    uint16_t value = 0;
    const int rc = mdio_read(phy, reg, &value);
    if (rc != 0) {
      std::fprintf(io.err, "read register(%02x) failed\n", reg);
      return rc;
    }
    std::fprintf(io.out, "register (%02x): %04x\n", reg, value);
    return 0;
  }
  uint32_t value = 0;
  if (!ParseNumber(split.value, &value)) {
    ErrorReport(io.err, "invalid register value");
    return -1;
  }
  const int rc = mdio_write(phy, reg, static_cast<uint16_t>(value & 0xFFFF));
  if (rc != 0) {
    std::fprintf(io.err, "write register(%02x) failed\n", reg);
    return rc;
  }
  return 0;
}

// Only "on" and "off" are taken; other text returns -1 without a message. eth_power_set takes an
// off flag, hence 0 for on.
int process_cmd_power(const char* arg, const ConsoleIo& io) {
  uint8_t off;
  if (SameText(arg, "on")) {
    off = 0;
  } else if (SameText(arg, "off")) {
    off = 1;
  } else {
    return -1;
  }
  const int rc = eth_power_set(off);
  if (rc != 0) std::fprintf(io.out, "switching power mode failed\n");
  return rc;
}

int process_cmd_reset(const char* arg, const ConsoleIo& io) {
  // With no argument, or one starting c or C, the device is hard reset. Any other argument returns
  // 0 and does nothing.
  if (arg != nullptr && arg[0] != 'c' && arg[0] != 'C') return 0;
  const int rc = zolt::ZOLTDevice::GetInstance().HardReset();
  if (rc != 0) std::fprintf(io.out, "reset failed\n");
  return rc;
}

// The argument is ignored, and can_hw_reset's code is the result.
int process_cmd_creset(const char*, const ConsoleIo&) { return can_hw_reset(); }

// No argument or "all" prints pins 0 to 3. A pin alone prints that pin. A pin and a level set it:
// text starting H or h, or exactly "1", means high, and text starting L or l, or exactly "0",
// means low.
int process_cmd_cbus(const char* arg, const ConsoleIo& io) {
  auto& device = zolt::ZOLTDevice::GetInstance();
  uint8_t pins = 0;
  if (arg == nullptr || SameText(arg, "all")) {
    if (device.ReadCbus(&pins) != 0) {
      std::fprintf(io.err, "cbus read failed\n");
      return -1;
    }
    // Bit n of the pin byte is pin n: pins = 0x05 prints cbus0(H), cbus1(L), cbus2(H), cbus3(L).
    for (int pin = 0; pin < 4; ++pin) {
      std::fprintf(io.out, "cbus%d(%c)\n", pin, (pins >> pin) & 1 ? 'H' : 'L');
      std::fflush(io.out);
    }
    return -1;
  }
  NumberAndValue split = SplitNumberAndValue(arg);
  uint32_t pin = 0;
  // The pin's bit is taken from the 8-bit pin byte: pins above 7 have none.
  if (!ParseNumber(split.number, &pin) || pin > 7) {
    std::fputs("invalid cbus pin", io.err);
    return -1;
  }
  if (split.value == nullptr) {
    if (device.ReadCbus(&pins) != 0) {
      std::fprintf(io.err, "cbus read failed\n");
      return -1;
    }
    std::fprintf(io.out, "cbus%1lu(%c)\n", static_cast<unsigned long>(pin), (pins >> pin) & 1 ? 'H' : 'L');
    std::fflush(io.out);
    return -1;
  }
  const char* level = split.value;
  int high;
  if (level[0] == 'H' || level[0] == 'h' || std::strcmp(level, "1") == 0) {
    high = 1;
  } else if (level[0] == 'L' || level[0] == 'l' || std::strcmp(level, "0") == 0) {
    high = 0;
  } else {
    std::fputs("invalid cbus level", io.err);
    return -1;
  }
  // pin is at most 7 here, so the mask leaves it unchanged; SetCbus's result is the command's
  // result.
  return device.SetCbus(static_cast<int>(pin & 0x0F), high);
}

// No argument, or a prefix of "trigger" of at least two letters, triggers the line; on, off and
// get map to the other sub-codes. Only a negative wup_cmd result counts as failure, since get
// returns the line's state as a non-negative value.
int process_cmd_wup(const char* arg, const ConsoleIo& io) {
  uint8_t sub;
  if (arg == nullptr || SamePrefix(arg, "trigger", 2)) {
    sub = 2;
  } else if (SameText(arg, "on")) {
    sub = 0;
  } else if (SameText(arg, "off")) {
    sub = 1;
  } else if (SameText(arg, "get")) {
    sub = 3;
  } else {
    return -1;
  }
  const int rc = wup_cmd(sub);
  if (rc < 0) {
    std::fprintf(io.out, "wup cmd(%s) failed\n", arg != nullptr ? arg : "trigger");
    return -1;
  }
  // For get, a result of 1 prints the GND label and any other non-negative result the UBatt label.
  if (sub == 3) std::fprintf(io.out, "ETH_WUP(%s)\n", rc == 1 ? "GND (KL31)" : "UBatt (KL30)");
  return 0;
}

// Sends the text ("hallo" by default) in a zero-padded 32-byte request, at most 31 characters of
// it, with a one-second timeout, and prints the 32-byte answer. Any send_req result other than 1
// gives -1 without a message.
int process_cmd_echo(const char* arg, const ConsoleIo& io) {
  const char* text = arg != nullptr ? arg : "hallo";
  uint8_t request[kEchoSize] = {};
  std::strncpy(reinterpret_cast<char*>(request), text, kEchoSize - 1);
  uint8_t answer[kEchoSize] = {};
  if (send_req(kCmdEcho, 1, request, sizeof request, answer, sizeof answer) != 1) return -1;
  // The box's 32 bytes need not hold a NUL.
  std::fprintf(io.out, "echo(%.*s)\n", static_cast<int>(kEchoSize), reinterpret_cast<const char*>(answer));
  return 0;
}

// Takes up to 63 numbers separated by blanks, tabs, commas, dots or hyphens, each cut to its low
// byte, so "1-2-0x1FF" gives 01 02 FF. They are sent as one frame and then printed. Pieces past
// the 63rd are left unread, and an empty line sends an empty frame.
int process_cmd_hdlc(const char* arg, const ConsoleIo& io) {
  std::string text = arg != nullptr ? arg : "";
  char* cursor = text.data();
  uint8_t values[kMaxRawValues];
  size_t count = 0;
  while (count < kMaxRawValues) {
    const char* piece = NextPiece(&cursor, " \t,.-");
    if (piece == nullptr) break;
    uint32_t v = 0;
    if (!ParseNumber(piece, &v)) {
      ErrorReport(io.err, "invalid value");
      return -1;
    }
    values[count++] = static_cast<uint8_t>(v & 0xFF);
  }
  hdlc_tx_frame(values, static_cast<uint8_t>(count));
  std::fflush(io.out);
  hex_print("HDLC: ", values, static_cast<uint32_t>(count), 80, " ");
  return 0;
}

// The mode is the argument's low byte. The first nonzero code, from setting the mode or from
// applying the configuration, is the result.
int process_cmd_canmode(const char* arg, const ConsoleIo&) {
  uint32_t mode = 0;
  if (!ParseNumber(arg, &mode)) return -1;
  // A mode that did not reach the box is not applied.
  const int rc = can_mode_set(static_cast<uint8_t>(mode & 0xFF));
  if (rc != 0) return rc;
  return can_cfg_apply();
}

}  // namespace qelgui::cli
