/*
 * Builds the firmware fixture files at test time and records, for each, what reading it must give.
 * Each named case starts from the same defaults, which are the default version texts, one [Data]
 * record, CR LF line ends and firmware bytes 0 0 9 60, and then changes its Program, data lines,
 * line ends or expectations. The Program's lines are joined into the expected program text, and
 * its image is kept only when the case decodes. The file itself is written through iff::FileText.
 * TempFolder gives each test a fresh directory, which it removes along with everything in it.
 */
#include "tests/firmware/fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/firmware_writer.h"

namespace qelgui::testing {

namespace {

// The byte arrays the programs are made of.
const std::vector<uint8_t> kStartCode = {0x02, 0x01, 0x00, 0x75, 0x81, 0x2F, 0x12, 0x00,
                                         0x90, 0x80, 0xFE, 0xE4, 0xF5, 0xA8, 0x22, 0x7F};
// These zeros are written out as a real record, so an all-zero line is part of the program text.
const std::vector<uint8_t> kSixteenZeros(16, 0x00);
const std::vector<uint8_t> kLowerCaseTable = {0xDE, 0xAD, 0xBE, 0xEF, 0xCA, 0xFE, 0xBA, 0xBE,
                                              0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const std::vector<uint8_t> kShortBlock = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
const std::vector<uint8_t> kHighBlock = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,
                                         0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF};
const std::vector<uint8_t> kHighTail = {0x5A, 0x00, 0x00, 0xA5, 0x3C};
const std::vector<uint8_t> kOutOfOrder = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38,
                                          0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40};
const std::vector<uint8_t> kAfterEnd = {0x11, 0x22, 0x33, 0x44};
const std::vector<uint8_t> kDataSection = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

using iff::Program;

// The versions of most fixtures.
iff::VersionTexts defaultVersions() {
  iff::VersionTexts v;
  v.system = "ZOLT Quillon";
  v.bootloader = "v1a2b";
  v.firmware = "v0.0.9.60";
  v.date = "2014/5/21";
  return v;
}

Program fullProgram() {
  Program p;
  p.Data(0x0000, kStartCode);
  p.Data(0x0010, kSixteenZeros);          // a real record of zeros
  p.Data(0x0040, kLowerCaseTable, true);  // 0x20..0x3F left open for now
  p.Data(0x0050, kShortBlock);            // then a gap up to 0x10004
  p.Segment(0x1000);
  p.Data(0x0004, kHighBlock);             // 0x10004
  p.Data(0x0014, kHighTail);              // 0x10014
  p.Segment(0x0000);
  // Segment(0x0000) moves back to the low 64 KiB, so this record lands at 0x30, below records that
  // were written earlier.
  p.Data(0x0030, kOutOfOrder);            // out of order; 0x20..0x2F stays zero
  p.End();                                // not the end of the text
  p.Data(0x0060, kAfterEnd);
  return p;
}

std::string fileText(const iff::VersionTexts& v, const std::vector<std::string>& program,
                     const std::vector<std::string>& data, const std::string& lineEnd) {
  // Every fixture file starts with these two comment lines, one with ';' and one with '#', which
  // the reader must skip.
  return iff::FileText({"; ZOLT Quillon firmware image", "# made for the tests"}, v, program, data, lineEnd);
}

// Puts LF only between lines, with none after the last, which is the form the reader gives back as
// programText.
std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// Fills the values a fixture that loads must read back. The boot loader bytes are stored back to
// front, and the date is day, month, the year's last two digits and then its first two.
void setVersions(FirmwareFixture& f, const std::vector<uint8_t>& firmware) {
  const char name[] = "ZOLT Quillon";
  // The name is copied without its terminating zero.
  std::copy(name, name + sizeof name - 1, f.systemName.text);
  const uint8_t bootloader[4] = {'b', 2, 'a', 1};
  const uint8_t date[4] = {21, 5, 14, 20};
  std::copy(bootloader, bootloader + 4, f.bootloaderVersion.bytes);
  std::copy(date, date + 4, f.buildDate.bytes);
  std::copy(firmware.begin(), firmware.end(), f.firmwareVersion.bytes);
}

}  // namespace

std::string hexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& bytes,
                      bool lowerCase, int checksumDelta) {
  return iff::HexRecord(type, address, bytes, lowerCase, checksumDelta);
}

const std::vector<std::string>& firmwareFixtureNames() {
  static const std::vector<std::string> names = {
      "full",   "small",         "top_of_memory", "version_out_of_range", "bad_checksum",
      "type04", "address_40000", "missing_key",         "flashable", "no_data"};
  return names;
}

FirmwareFixture writeFirmwareFixture(const std::string& name, const std::string& folder) {
  FirmwareFixture f;
  f.name = name;
  iff::VersionTexts versions = defaultVersions();
  Program program;
  std::vector<std::string> data = {hexRecord(0x00, 0x0000, kDataSection)};
  std::string lineEnd = "\r\n";
  std::vector<uint8_t> firmware = {0, 0, 9, 60};

  if (name == "full") {
    program = fullProgram();
  } else if (name == "small") {
    program.Data(0x0000, kStartCode);
    program.Data(0x0010, kHighTail);
    program.End();
    data.clear();
    lineEnd = "\n";
  } else if (name == "top_of_memory") {
    program.Data(0x0000, kStartCode);
    program.Segment(0x3000);
    // The address is the segment times 16 plus the offset: 0x30000 + 0xFFFF = 0x3FFFF.
    program.Data(0xFFFF, {0xA5});  // 0x3FFFF, the last byte there is
    program.End();
    lineEnd = "\n";
  } else if (name == "version_out_of_range") {
    program = fullProgram();
    versions.firmware = "v0.0.9.49";
    firmware = {0, 0, 9, 49};
  } else if (name == "bad_checksum") {
    program = fullProgram();
    // This replaces lines[3] with the 0x0050 record, which is the same record except that its
    // checksum is moved by one.
    program.lines[3] = hexRecord(0x00, 0x0050, kShortBlock, false, 1);
    f.decodes = false;
  } else if (name == "type04") {
    program = fullProgram();
    // The extended linear address record is inserted right after the first line, so it lies inside
    // the program and not at its end.
    program.lines.insert(program.lines.begin() + 1, hexRecord(0x04, 0, {0x00, 0x01}));
    f.decodes = false;
  } else if (name == "address_40000") {
    program = fullProgram();
    program.Segment(0x3000);
    // Two bytes that start at 0x3FFFF, so the second byte falls at 0x40000.
    program.Data(0xFFFF, {0x01, 0x02});  // 0x3FFFF and 0x40000
    f.decodes = false;
  } else if (name == "flashable") {
    firmware = {0, 0, 9, 70};
    program = iff::TaggedProgram(firmware.data());
    versions.firmware = "v0.0.9.70";
    data.clear();
    lineEnd = "\n";
  } else if (name == "no_data") {
    program.End();
    data.clear();
    lineEnd = "\n";
  } else if (name == "missing_key") {
    program = fullProgram();
    // Leaving the date out drops the BUILD_DATUM key, which is why Load must refuse this file.
    versions.withDate = false;
    f.loads = false;
  } else {
    throw std::invalid_argument("no firmware fixture named " + name);
  }

  f.programText = join(program.lines);
  // The image stays empty for the cases that do not decode, as the header promises.
  if (f.decodes) f.image = program.image;
  setVersions(f, firmware);

  f.path = (std::filesystem::path(folder) / (name + ".iff")).string();
  // The file is opened in binary mode so that the chosen line ends are written exactly, with no
  // translation.
  std::ofstream out(f.path, std::ios::binary | std::ios::trunc);
  out << fileText(versions, program.lines, data, lineEnd);
  out.close();
  // Checking the stream after close catches a failed write as well as a failed open.
  if (!out) throw std::runtime_error("cannot write " + f.path);
  return f;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zq-firmware-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the pattern string's own buffer is passed
  // to it.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& bytes) const {
  const std::string path = (std::filesystem::path(path_) / name).string();
  // An existing file with the same name is truncated, so a test can write the same name more than
  // once.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

}  // namespace qelgui::testing
