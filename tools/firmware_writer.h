// Writes firmware files (*.iff): the [Version] section and the program as
// Intel-HEX record lines. Used by the firmware generator (make_firmware.cpp)
// and by the tests' firmware files. The records are made here, without the
// tool's own Intel-HEX codec, so that a fault in the codec cannot hide in
// files it made itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qelgui::emu {
struct BoxConfig;
}

namespace qelgui::iff {

// One Intel-HEX record without line end, e.g. HexRecord(0x00, 0x0010, {0xAB})
// is ":01001000AB44"; the checksum is moved by checksumDelta.
std::string HexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& bytes,
                      bool lowerCase = false, int checksumDelta = 0);

// The record lines of a program and the image they stand for (the program
// memory from address 0 up to the last byte written, zero where nothing is).
class Program {
 public:
  void Data(uint16_t address, const std::vector<uint8_t>& bytes, bool lowerCase = false);
  void Segment(uint16_t value);  // an extended segment address record
  void End();                    // the end record

  std::vector<std::string> lines;
  std::vector<uint8_t> image;

 private:
  uint32_t base_ = 0;
};

// The [Version] values as the file writes them.
struct VersionTexts {
  std::string system;      // TR_SYSTEM, e.g. "ZOLT Quillon"
  std::string bootloader;  // BL_VERSION, e.g. "v1b2a"
  std::string firmware;    // BUILD_VERSION, e.g. "v0.0.9.81"
  std::string date;        // BUILD_DATUM, year/month/day, e.g. "2014/5/31"
  bool withDate = true;    // false leaves BUILD_DATUM out
};

// The whole file: the comment lines, the [Version] section, the [Program]
// section and, when data is not empty, a [Data] section; every line ended by
// lineEnd.
std::string FileText(const std::vector<std::string>& comments, const VersionTexts& versions,
                     const std::vector<std::string>& program, const std::vector<std::string>& data,
                     const std::string& lineEnd);

// A program the emulated box takes: 64 bytes at address 0 without an all-zero
// record (so that the box's memory after the flash equals the image), with
// the tag "ZQFW" and the four firmware version bytes (as the firmware sends
// them) at 0x20. The emulated box's firmware reports that version once it
// runs the program.
Program TaggedProgram(const uint8_t firmwareVersion[4]);

// "v0.0.9.81" (the 'v' may be left out) -> {0, 0, 9, 81}. False unless the
// text is four numbers of 0 to 255 separated by dots.
bool ParseFirmwareVersion(const std::string& text, uint8_t version[4]);
std::string FirmwareVersionText(const uint8_t version[4]);  // {0, 0, 9, 81} -> "v0.0.9.81"

// The version texts of a file that fits the box: its system name, boot
// loader version and build date, and the given firmware version.
VersionTexts FittingVersions(const emu::BoxConfig& box, const uint8_t firmwareVersion[4]);

// The firmware version one above the box's own (the last number plus one):
// a file with it is newer than what the box runs.
void NextFirmwareVersion(const emu::BoxConfig& box, uint8_t version[4]);

// A firmware file for the emulated box: FittingVersions and TaggedProgram.
std::string EmulatedBoxFile(const emu::BoxConfig& box, const uint8_t firmwareVersion[4]);

}  // namespace qelgui::iff
