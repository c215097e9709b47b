/*
 * Builds the text of a firmware file for the emulated box. TaggedProgram fills a Program through
 * Data and End; each Data call both appends an Intel-HEX record line and copies its bytes into the
 * image at the current segment base. FittingVersions turns the box's configuration and a firmware
 * version into the [Version] texts, and FileText joins comments, versions and record lines with
 * the given line end. EmulatedBoxFile runs these steps in that order. Segment changes only the
 * base used by later Data calls, so it must come before the records it should move.
 */
#include "tools/firmware_writer.h"

#include <cstdio>
#include <cstdlib>

#include "emulator/emulator.h"

namespace qelgui::iff {

// The checksum is computed here, independently of the tool's codec.
std::string HexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& bytes, bool lowerCase,
                      int checksumDelta) {
  const char* format = lowerCase ? "%02x" : "%02X";
  std::string text = ":";
  char pair[3];
  unsigned sum = 0;
  auto put = [&](unsigned byte) {
    // The mask keeps each value to two hex digits, since pair holds only two digits and the
    // terminator.
    std::snprintf(pair, sizeof pair, format, byte & 0xFF);
    text += pair;
    sum += byte;
  };
  put(static_cast<unsigned>(bytes.size()));
  put(address >> 8);
  put(address & 0xFF);
  put(type);
  for (uint8_t b : bytes) put(b);
  // The checksum is the two's complement of the low byte of the sum of all bytes: for
  // HexRecord(0x00, 0x0010, {0xAB}) the sum is 0x01+0x00+0x10+0x00+0xAB = 0xBC, giving 0x44. A
  // nonzero checksumDelta shifts the checksum by that amount.
  std::snprintf(pair, sizeof pair, format, (0x100 - (sum & 0xFF) + checksumDelta) & 0xFF);
  return text + pair;
}

void Program::Data(uint16_t address, const std::vector<uint8_t>& bytes, bool lowerCase) {
  lines.push_back(HexRecord(0x00, address, bytes, lowerCase));
  for (size_t i = 0; i < bytes.size(); ++i) {
    // After Segment(0x1000) the base is 0x10000, so Data at 0x0010 writes image[0x10010]. Gaps
    // that the image grows over are zero-filled.
    const size_t at = base_ + address + i;
    if (image.size() < at + 1) image.resize(at + 1, 0);
    image[at] = bytes[i];
  }
}

void Program::Segment(uint16_t value) {
  lines.push_back(HexRecord(0x02, 0, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)}));
  base_ = uint32_t{value} * 16;
}

// A fixed end record: its checksum FF is 0x100 minus the count 0x01.
void Program::End() { lines.push_back(":00000001FF"); }

std::string FileText(const std::vector<std::string>& comments, const VersionTexts& v,
                     const std::vector<std::string>& program, const std::vector<std::string>& data,
                     const std::string& lineEnd) {
  std::vector<std::string> lines = comments;
  lines.insert(lines.end(), {
                                "",
                                "[Version]",
                                "TR_SYSTEM = \"" + v.system + "\"   ; the name the box reports",
                                "BL_VERSION = " + v.bootloader,
                                "BUILD_VERSION = " + v.firmware,
                            });
  // When withDate is false, the file has no BUILD_DATUM line at all.
  if (v.withDate) lines.push_back("BUILD_DATUM = " + v.date + " # year/month/day");
  lines.push_back("");
  lines.push_back("[Program]");
  lines.insert(lines.end(), program.begin(), program.end());
  // EmulatedBoxFile passes no data, so its files have no [Data] section.
  if (!data.empty()) {
    lines.push_back("");
    lines.push_back("[Data]");
    lines.insert(lines.end(), data.begin(), data.end());
  }
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

Program TaggedProgram(const uint8_t firmwareVersion[4]) {
  Program program;
  for (uint16_t address = 0; address < 0x40; address += 16) {
    std::vector<uint8_t> bytes(16);
    // Each filler byte is 0x41 plus its offset (0x41 to 0x80), so no record is all zero. For
    // example, address 0x10 with i = 0 gives 0x51.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x41 + address + i);
    if (address == 0x20) {
      bytes = {'Z', 'Q', 'F', 'W', firmwareVersion[0], firmwareVersion[1], firmwareVersion[2], firmwareVersion[3],
               0xC3, 0x3C, 0x5A, 0xA5, 0x01, 0x80, 0x7F, 0xFE};
    }
    program.Data(address, bytes);
  }
  program.End();
  return program;
}

bool ParseFirmwareVersion(const std::string& text, uint8_t version[4]) {
  size_t at = !text.empty() && text[0] == 'v' ? 1 : 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
    unsigned value = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
      value = value * 10 + static_cast<unsigned>(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    version[i] = static_cast<uint8_t>(value);
  }
  return at == text.size();
}

std::string FirmwareVersionText(const uint8_t version[4]) {
  char text[32];
  std::snprintf(text, sizeof text, "v%u.%u.%u.%u", version[0], version[1], version[2], version[3]);
  return text;
}

// The box sends its boot loader version and build date with the most
// significant part first: number, letter, number, letter; century, year,
// month, day.
VersionTexts FittingVersions(const emu::BoxConfig& box, const uint8_t firmwareVersion[4]) {
  VersionTexts v;
  v.system = box.systemName;
  const uint8_t* bl = box.bootloaderVersion;
  char text[64];
  // Bootloader bytes 1, 'b', 2, 'a' give "v1b2a".
  std::snprintf(text, sizeof text, "v%u%c%u%c", bl[0], static_cast<char>(bl[1]), bl[2], static_cast<char>(bl[3]));
  v.bootloader = text;
  v.firmware = FirmwareVersionText(firmwareVersion);
  const uint8_t* d = box.buildDate;
  // Date bytes 20, 14, 5, 31 give "2014/5/31", with no zero padding.
  std::snprintf(text, sizeof text, "%u/%u/%u", d[0] * 100u + d[1], d[2], d[3]);
  v.date = text;
  return v;
}

void NextFirmwareVersion(const emu::BoxConfig& box, uint8_t version[4]) {
  for (int i = 0; i < 4; ++i) version[i] = box.firmwareVersion[i];
  version[3] = static_cast<uint8_t>(version[3] + 1);
}

std::string EmulatedBoxFile(const emu::BoxConfig& box, const uint8_t firmwareVersion[4]) {
  const Program program = TaggedProgram(firmwareVersion);
  return FileText({"; ZOLT Quillon firmware image for the emulated box (zolt-quillon-sim)",
                   "; made by make-firmware; it runs on no real box"},
                  FittingVersions(box, firmwareVersion), program.lines, {}, "\n");
}

}  // namespace qelgui::iff
