#include "tests/firmware/fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qelgui::testing {

namespace {

// The byte arrays the programs are made of.
const std::vector<uint8_t> kStartCode = {0x02, 0x01, 0x00, 0x75, 0x81, 0x2F, 0x12, 0x00,
                                         0x90, 0x80, 0xFE, 0xE4, 0xF5, 0xA8, 0x22, 0x7F};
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

// The [Program] lines of a fixture and the image they stand for.
class Program {
 public:
  void data(uint16_t address, const std::vector<uint8_t>& bytes, bool lowerCase = false) {
    lines.push_back(hexRecord(0x00, address, bytes, lowerCase));
    for (size_t i = 0; i < bytes.size(); ++i) {
      const size_t at = base_ + address + i;
      if (image.size() < at + 1) image.resize(at + 1, 0);
      image[at] = bytes[i];
    }
  }
  void segment(uint16_t value) {
    lines.push_back(hexRecord(0x02, 0, {static_cast<uint8_t>(value >> 8),
                                        static_cast<uint8_t>(value & 0xFF)}));
    base_ = uint32_t{value} * 16;
  }
  void end() { lines.push_back(":00000001FF"); }

  std::vector<std::string> lines;
  std::vector<uint8_t> image;

 private:
  uint32_t base_ = 0;
};

struct VersionTexts {
  std::string system = "ZOLT Quillon";
  std::string bootloader = "v1a2b";
  std::string firmware = "v0.0.9.60";
  std::string date = "2014/5/21";
  bool withDate = true;
};

Program fullProgram() {
  Program p;
  p.data(0x0000, kStartCode);
  p.data(0x0010, kSixteenZeros);          // a real record of zeros
  p.data(0x0040, kLowerCaseTable, true);  // 0x20..0x3F left open for now
  p.data(0x0050, kShortBlock);            // then a gap up to 0x10004
  p.segment(0x1000);
  p.data(0x0004, kHighBlock);             // 0x10004
  p.data(0x0014, kHighTail);              // 0x10014
  p.segment(0x0000);
  p.data(0x0030, kOutOfOrder);            // out of order; 0x20..0x2F stays zero
  p.end();                                // not the end of the text
  p.data(0x0060, kAfterEnd);
  return p;
}

std::string fileText(const VersionTexts& v, const std::vector<std::string>& program,
                     const std::vector<std::string>& data, const std::string& lineEnd) {
  std::vector<std::string> lines = {
      "; ZOLT Quillon firmware image",
      "# made for the tests",
      "",
      "[Version]",
      "TR_SYSTEM = \"" + v.system + "\"   ; the name the box reports",
      "BL_VERSION = " + v.bootloader,
      "BUILD_VERSION = " + v.firmware,
  };
  if (v.withDate) lines.push_back("BUILD_DATUM = " + v.date + " # year/month/day");
  lines.push_back("");
  lines.push_back("[Program]");
  lines.insert(lines.end(), program.begin(), program.end());
  if (!data.empty()) {
    lines.push_back("");
    lines.push_back("[Data]");
    lines.insert(lines.end(), data.begin(), data.end());
  }
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

void setVersions(FirmwareFixture& f, const std::vector<uint8_t>& firmware) {
  const char name[] = "ZOLT Quillon";
  std::copy(name, name + sizeof name - 1, f.systemName.text);
  const uint8_t bootloader[4] = {'b', 2, 'a', 1};
  const uint8_t date[4] = {21, 5, 14, 20};
  std::copy(bootloader, bootloader + 4, f.bootloaderVersion.bytes);
  std::copy(date, date + 4, f.buildDate.bytes);
  std::copy(firmware.begin(), firmware.end(), f.firmwareVersion.bytes);
}

}  // namespace

// The checksum is computed here, independently of the codec under test.
std::string hexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& bytes,
                      bool lowerCase, int checksumDelta) {
  const char* format = lowerCase ? "%02x" : "%02X";
  std::string text = ":";
  char pair[3];
  unsigned sum = 0;
  auto put = [&](unsigned byte) {
    std::snprintf(pair, sizeof pair, format, byte & 0xFF);
    text += pair;
    sum += byte;
  };
  put(static_cast<unsigned>(bytes.size()));
  put(address >> 8);
  put(address & 0xFF);
  put(type);
  for (uint8_t b : bytes) put(b);
  std::snprintf(pair, sizeof pair, format, (0x100 - (sum & 0xFF) + checksumDelta) & 0xFF);
  return text + pair;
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
  VersionTexts versions;
  Program program;
  std::vector<std::string> data = {hexRecord(0x00, 0x0000, kDataSection)};
  std::string lineEnd = "\r\n";
  std::vector<uint8_t> firmware = {0, 0, 9, 60};

  if (name == "full") {
    program = fullProgram();
  } else if (name == "small") {
    program.data(0x0000, kStartCode);
    program.data(0x0010, kHighTail);
    program.end();
    data.clear();
    lineEnd = "\n";
  } else if (name == "top_of_memory") {
    program.data(0x0000, kStartCode);
    program.segment(0x3000);
    program.data(0xFFFF, {0xA5});  // 0x3FFFF, the last byte there is
    program.end();
    lineEnd = "\n";
  } else if (name == "version_out_of_range") {
    program = fullProgram();
    versions.firmware = "v0.0.9.49";
    firmware = {0, 0, 9, 49};
  } else if (name == "bad_checksum") {
    program = fullProgram();
    program.lines[3] = hexRecord(0x00, 0x0050, kShortBlock, false, 1);
    f.decodes = false;
  } else if (name == "type04") {
    program = fullProgram();
    program.lines.insert(program.lines.begin() + 1, hexRecord(0x04, 0, {0x00, 0x01}));
    f.decodes = false;
  } else if (name == "address_40000") {
    program = fullProgram();
    program.segment(0x3000);
    program.data(0xFFFF, {0x01, 0x02});  // 0x3FFFF and 0x40000
    f.decodes = false;
  } else if (name == "flashable") {
    // 64 bytes without an all-zero line, the version tag at 0x20.
    for (uint16_t address = 0; address < 0x40; address += 16) {
      std::vector<uint8_t> bytes(16);
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x41 + address + i);
      if (address == 0x20) bytes = {'Z', 'Q', 'F', 'W', 0, 0, 9, 70, 0xC3, 0x3C, 0x5A, 0xA5, 0x01, 0x80, 0x7F, 0xFE};
      program.data(address, bytes);
    }
    program.end();
    versions.firmware = "v0.0.9.70";
    firmware = {0, 0, 9, 70};
    data.clear();
    lineEnd = "\n";
  } else if (name == "no_data") {
    program.end();
    data.clear();
    lineEnd = "\n";
  } else if (name == "missing_key") {
    program = fullProgram();
    versions.withDate = false;
    f.loads = false;
  } else {
    throw std::invalid_argument("no firmware fixture named " + name);
  }

  f.programText = join(program.lines);
  if (f.decodes) f.image = program.image;
  setVersions(f, firmware);

  f.path = (std::filesystem::path(folder) / (name + ".iff")).string();
  std::ofstream out(f.path, std::ios::binary | std::ios::trunc);
  out << fileText(versions, program.lines, data, lineEnd);
  out.close();
  if (!out) throw std::runtime_error("cannot write " + f.path);
  return f;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zq-firmware-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& bytes) const {
  const std::string path = (std::filesystem::path(path_) / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

}  // namespace qelgui::testing
