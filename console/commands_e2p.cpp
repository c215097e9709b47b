// Console commands on the box's E2P: raw blocks (read, write, clear) and the
// three configuration lists.
#include <cstdlib>
#include <string>
#include <vector>

#include "console/commands.h"
#include "device/switchlib/debug.h"
#include "device/switchlib/e2p_cfg.h"
#include "device/switchlib/request.h"

namespace qelgui::cli {

namespace {

// The request code Clear hands to send_req, with kClearTimeoutSeconds as the timeout it passes
// alongside.
constexpr uint8_t kCmdE2pClear = 7;
constexpr int kClearTimeoutSeconds = 10;
// The E2P's address field has 16 bits: nothing may reach past it.
constexpr uint32_t kE2pSpace = 0x10000;

// Packs address and length low byte first into four bytes: address 0x1234 and length 0x0100 give
// 34 12 00 01. The result is 0 only when send_req returns 1 for its one-byte answer; any other
// return gives 1, and the answer byte's content is not looked at. process_cmd_eep keeps address
// below 0x10000 and length at most 0xFFFF, so both fit their two bytes.
int Clear(uint32_t address, uint32_t length) {
  const uint8_t request[4] = {static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
  uint8_t answer = 0;
  return send_req(kCmdE2pClear, kClearTimeoutSeconds, request, sizeof request, &answer, 1) == 1 ? 0 : 1;
}

// Reads length bytes from address in pieces of at most kMaxPayload into one heap block, then dumps
// the whole block labelled from address. The block is freed on every path. A length of 0 still
// allocates one byte so malloc never gets a zero size; the loop then does not run and hex_dump
// gets length 0.
int Read(uint32_t address, uint32_t length, const ConsoleIo& io) {
  uint8_t* block = static_cast<uint8_t*>(std::malloc(length > 0 ? length : 1));
  if (block == nullptr) {
    std::fprintf(io.err, "malloc failed\n");
    return -1;
  }
  uint32_t done = 0;
  while (done < length) {
    // The last piece is the remainder: for a length of 2 * kMaxPayload + 5 the pieces are
    // kMaxPayload, kMaxPayload and 5.
    const uint16_t wanted = static_cast<uint16_t>(std::min<uint32_t>(kMaxPayload, length - done));
    uint16_t count = wanted;
    // A count of 0 would never end the read; one above the piece would leave
    // bytes of the block unread.
    if (e2p_read(static_cast<uint16_t>(address + done), block + done, &count) != 0 || count == 0 ||
        count > wanted) {
      std::fprintf(io.err, "e2p_read failed\n");
      std::free(block);
      return -1;
    }
    // Advances by what the device returned, which may be less than wanted; the next piece then
    // starts right behind it.
    done += count;
  }
  // hex_dump takes no stream, so this dump does not go through io.out.
  hex_dump(block, length, address);
  std::free(block);
  return 0;
}

// Writes values from address in pieces of at most kMaxPayload. Each piece is echoed to io.out as
// hyphen-separated hex before it is sent. The first failing or short piece ends the command, and
// pieces already sent stay written. sub only labels the echo. An empty vector sends nothing and
// returns 0.
int Write(const char* sub, uint32_t address, const std::vector<uint8_t>& values, const ConsoleIo& io) {
  size_t offset = 0;
  while (offset < values.size()) {
    const uint16_t size = static_cast<uint16_t>(std::min<size_t>(kMaxPayload, values.size() - offset));
    const uint8_t* group = values.data() + offset;
    std::fprintf(io.out, "eep %s to 0x%lx %ld bytes\n", sub, static_cast<unsigned long>(address),
                 static_cast<long>(size));
    for (uint16_t i = 0; i < size; ++i) {
      std::fprintf(io.out, "%02X", group[i]);
      // Separator after each byte but the last: a line break after every 32nd byte, a hyphen
      // otherwise. 40 bytes print as a 32-byte line and an 8-byte line.
      if (i + 1 < size) std::fputs((i + 1) % 32 == 0 ? "\n" : "-", io.out);
    }
    std::fputs("\n", io.out);
    // Flushed before the device call, so the echo is out before the write's outcome is known.
    std::fflush(io.out);
    uint16_t count = size;
    // process_cmd_eep keeps address plus the value count within kE2pSpace, so each piece's start
    // fits the 16-bit cast.
    if (e2p_write(static_cast<uint16_t>(address), group, &count) != 0) {
      std::fprintf(io.err, "e2p_write failed\n");
      return -1;
    }
    // A short write would leave a hole behind a reported success.
    if (count != size) {
      std::fprintf(io.err, "e2p_write wrote %u of %u bytes\n", static_cast<unsigned>(count),
                   static_cast<unsigned>(size));
      return -1;
    }
    address += count;
    offset += count;
  }
  return 0;
}

}  // namespace

// Parses a sub-command, an address, then a length (c, r) or byte values (w). For example, "r 0x100
// 16" reads 16 bytes at 0x100, "w 0x100 1,2,3" writes three bytes and "c 0x100 8" clears eight.
// Any parse error gives -1; otherwise the result of Clear, Read or Write is returned.
int process_cmd_eep(const char* arg, const ConsoleIo& io) {
  if (arg == nullptr) {
    std::fprintf(io.err, "NULL parameter\n");
    return -1;
  }
  // NextPiece needs a writable cursor, so the pieces are taken from this copy; they point into
  // text, which lives until the command returns.
  std::string text = arg;
  char* cursor = text.data();
  const char* sub = NextPiece(&cursor, " =\t(");
  // Only the first character decides, lowered by OR 0x20: "read", "R" and "rx" all give 'r'.
  const char kind = sub == nullptr ? '\0' : static_cast<char>(sub[0] | 0x20);
  if (kind != 'c' && kind != 'r' && kind != 'w') {
    std::fprintf(io.err, "invalid sub-command %s\n", sub != nullptr ? sub : "");
    return -1;
  }
  const char* addressText = NextPiece(&cursor, " =\t,(");
  if (addressText == nullptr) {
    std::fprintf(io.err, "NULL address\n");
    return -1;
  }
  uint32_t address = 0;
  // An address of 0x10000 or more is refused here, before any size check, so kE2pSpace - address
  // below cannot underflow.
  if (!ParseNumber(addressText, &address) || address >= kE2pSpace) {
    std::fputs("invalid address", io.err);
    return -1;
  }

  if (kind == 'w') {
    std::vector<uint8_t> values;
    while (const char* piece = NextPiece(&cursor, " \t,)")) {
      uint32_t v = 0;
      if (!ParseNumber(piece, &v)) {
        std::fputs("invalid value", io.err);
        return -1;
      }
      // Only the low byte is kept: 0x1FF is written as 0xFF.
      values.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    // Written as a subtraction because address is below kE2pSpace: at address 0xFFF0 at most 16
    // values fit.
    if (values.size() > kE2pSpace - address) {
      std::fputs("invalid size", io.err);
      return -1;
    }
    return Write(sub, address, values, io);
  }

  // Without a length piece, one byte is read or cleared.
  uint32_t length = 1;
  if (const char* lengthText = NextPiece(&cursor, " =\t,)")) {
    // The clear request carries the length in 16 bits.
    if (!ParseNumber(lengthText, &length) || length > kE2pSpace - address ||
        (kind == 'c' && length > 0xFFFF)) {
      std::fputs("invalid size", io.err);
      return -1;
    }
  }
  // Anything after the length is refused. The write path never gets here, since its value loop
  // takes every piece.
  if (const char* rest = NextPiece(&cursor, " \t")) {
    std::fprintf(io.err, "invalid parameter %s\n", rest);
    return -1;
  }
  std::fprintf(io.out, "eep %s from 0x%lx %ld bytes\n", sub, static_cast<unsigned long>(address),
               static_cast<long>(length));
  std::fflush(io.out);
  return kind == 'c' ? Clear(address, length) : Read(address, length, io);
}

// Only the first character of arg chooses: r or R lists the three configuration areas, w or W
// writes the defaults, and any other text returns 0 without doing anything.
int process_cmd_cfg(const char* arg, const ConsoleIo& io) {
  if (arg == nullptr) {
    std::fprintf(io.out, "parameter required\n");
    return -1;
  }
  if (arg[0] == 'r' || arg[0] == 'R') {
    struct Area {
      const char* heading;
      E2pArea area;
    };
    static const Area kAreas[] = {{"E2P Config Switch:\n", kSwitchArea},
                                  {"E2P Config PHY1:\n", kPhy1Area},
                                  {"E2P Config PHY2:\n", kPhy2Area}};
    // One buffer serves all three areas; it is resized for each.
    std::vector<RegisterRecord> buffer;
    for (const Area& a : kAreas) {
      std::fputs(a.heading, io.out);
      // Every record takes at least one byte of its area: one record per
      // byte holds the longest list the area can hold, so none is left out.
      buffer.resize(static_cast<size_t>(a.area.last - a.area.first) + 1);
      size_t count = 0;
      // Bounded by the buffer and the area, and ended by a stored length of 0.
      if (e2p_cfg_read(buffer.data(), buffer.size(), a.area.first, a.area.last, &count) != 0) {
        // A failed area does not stop the others, and the listing still returns 0.
        std::fprintf(io.out, "  no list\n");
        continue;
      }
      for (size_t i = 0; i < count; ++i) {
        const RegisterRecord& r = buffer[i];
        std::fputs(" ", io.out);
        // Prints as many bytes as the record's stored length gives, but never past kRecordSize, so
        // a larger stored length cannot reach beyond the record's array.
        for (size_t b = 0; b < r.storedLength() && b < kRecordSize; ++b) std::fprintf(io.out, " %02X", r.bytes[b]);
        std::fputs("\n", io.out);
      }
    }
    std::fflush(io.out);
    return 0;
  }
  if (arg[0] == 'w' || arg[0] == 'W') {
    if (cfg_write_defaults() != 0) {
      std::fprintf(io.err, "writing the default configuration failed\n");
      return -1;
    }
    return 0;
  }
  return 0;
}

}  // namespace qelgui::cli
