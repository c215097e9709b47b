// Firmware files for the tests, written at test time from byte arrays chosen
// here, each with what reading it must give: the program text, the image that
// text decodes to and the version values.
//
//   "full"                 CR LF line ends; comments, a [Version] section, a
//                          [Program] section with data at 0, a real all-zero
//                          record, a gap, lower-case hex, a segment record
//                          into 0x10000, a record out of order, an end record
//                          in the middle followed by one more record, and a
//                          [Data] section
//   "small"                LF line ends, two data records
//   "top_of_memory"        a byte at 0x3FFFF: the image is the whole 256 KiB
//   "version_out_of_range" as "full", firmware version v0.0.9.49 (below the
//                          range a box is accepted with)
//   "bad_checksum"         as "full", one checksum off by one: does not decode
//   "type04"               as "full", with an extended linear address record:
//                          does not decode
//   "address_40000"        as "full", with a record reaching 0x40000: does not
//                          decode
//   "missing_key"          as "full", without BUILD_DATUM: does not load
//   "flashable"            firmware v0.0.9.70, 64 bytes at 0 without an
//                          all-zero line (so that a box's memory after the
//                          flash equals the image), the tag "ZQFW" and the
//                          version bytes 00 00 09 46 at 0x20 (the version
//                          the emulated box's firmware then reports)
//   "no_data"              an end record and nothing else: decodes, but
//                          would write nothing
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/versions.h"

namespace qelgui::testing {

struct FirmwareFixture {
  std::string name;
  std::string path;         // the file written
  bool loads = true;        // FirmwareFile::Load accepts it
  bool decodes = true;      // its program text decodes as Intel-HEX
  std::string programText;  // the [Program] hex lines joined by LF, as read
  std::vector<uint8_t> image;  // what programText decodes to; empty unless decodes
  // The version values of a file that loads.
  zolt::SystemName systemName;
  zolt::BootloaderVersion bootloaderVersion;
  zolt::FirmwareVersion firmwareVersion;
  zolt::BuildDate buildDate;
};

// The names of all fixtures, "full" first.
const std::vector<std::string>& firmwareFixtureNames();

// Writes the named fixture as <folder>/<name>.iff and returns it with its
// expectations. Throws std::invalid_argument for an unknown name and
// std::runtime_error when the file cannot be written.
FirmwareFixture writeFirmwareFixture(const std::string& name, const std::string& folder);

// One Intel-HEX record without line end, e.g. hexRecord(0x00, 0x0010, {0xAB})
// is ":01001000AB44"; the checksum is moved by checksumDelta.
std::string hexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& bytes,
                      bool lowerCase = false, int checksumDelta = 0);

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  // Writes bytes as <path>/<name> and returns the file's path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

}  // namespace qelgui::testing
