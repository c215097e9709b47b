/*
 * Loads a firmware file's key-value dictionary and turns its version texts into packed byte
 * values. Load and LoadText clear the kept texts and the validity flag, then TakeDictionary looks
 * up the keys and copies the program and data texts. Only after the copies succeed does it pack
 * the four version fields and mark the file valid. The pack functions read their text through
 * VersionScanner, which moves one position forward and reports whether each expected field was
 * there.
 */
#include "firmware/firmware_file.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace qelgui {

namespace {

// Reads the fields of the version forms as sscanf reads %d, %u and %c:
// numbers skip leading white space and take an optional sign; literals must
// match exactly. Numbers keep their low 32 bits; only the low 8 are used.
class VersionScanner {
 public:
  explicit VersionScanner(std::string_view text) : text_(text) {}

  // Unlike number, a literal does not skip white space.
  bool literal(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Digits wrap modulo 2^32, and a minus sign negates in unsigned arithmetic, so "-1" gives
  // 0xFFFFFFFF, whose low byte is 255.
  bool number(uint32_t& out) {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    bool negative = false;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      negative = text_[pos_] == '-';
      ++pos_;
    }
    size_t begin = pos_;
    uint32_t value = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      value = value * 10 + static_cast<uint32_t>(text_[pos_] - '0');
      ++pos_;
    }
    // A sign with no digits fails, after the white space and the sign have already been consumed.
    if (pos_ == begin) return false;
    out = negative ? 0u - value : value;
    return true;
  }
  // Takes any next character, white space and digits included.
  bool character(char& out) {
    if (pos_ >= text_.size()) return false;
    out = text_[pos_++];
    return true;
  }

 private:
  static bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  }

  std::string_view text_;
  size_t pos_ = 0;
};

uint8_t low8(uint32_t value) { return static_cast<uint8_t>(value & 0xFF); }
uint8_t low8(int32_t value) { return static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFF); }

const char* const kSystemKey = "Version:TR_SYSTEM";
const char* const kBootloaderKey = "Version:BL_VERSION";
const char* const kFirmwareKey = "Version:BUILD_VERSION";
const char* const kDateKey = "Version:BUILD_DATUM";
const char* const kProgramKey = "Program:hex";
const char* const kDataKey = "Data:hex";

// The key is lower-cased first, so it matches only keys that the dictionary stores in lower case.
const std::string* lookUp(const IniDictionary* dictionary, const char* key) {
  return ini_dict_get(dictionary, ini_lower(key).c_str());
}

}  // namespace

zolt::SystemName packSystemName(std::string_view text) {
  zolt::SystemName name;  // all 31 bytes zero
  // At most sizeof text - 1 bytes are copied, so the last byte stays zero and the text stays
  // terminated.
  size_t n = text.size() < sizeof name.text - 1 ? text.size() : sizeof name.text - 1;
  std::memcpy(name.text, text.data(), n);
  return name;
}

zolt::BuildDate packBuildDate(std::string_view text) {
  zolt::BuildDate date;
  VersionScanner scan(text);
  uint32_t y, m, d;
  if (!(scan.number(y) && scan.literal('/') && scan.number(m) && scan.literal('/') &&
        scan.number(d))) {
    return date;
  }
  // The year is read as signed, so division and remainder truncate toward zero; "1234/5/6" gives
  // bytes 6, 5, 34, 12 from index 0 up.
  const int32_t year = static_cast<int32_t>(y);
  date.bytes[3] = low8(year / 100);
  date.bytes[2] = low8(year % 100);
  date.bytes[1] = low8(m);
  date.bytes[0] = low8(d);
  return date;
}

zolt::FirmwareVersion packFirmwareVersion(std::string_view text) {
  zolt::FirmwareVersion version;
  VersionScanner scan(text);
  uint32_t n[4];
  if (!(scan.literal('v') && scan.number(n[0]) && scan.literal('.') && scan.number(n[1]) &&
        scan.literal('.') && scan.number(n[2]) && scan.literal('.') && scan.number(n[3]))) {
    return version;
  }
  for (int i = 0; i < 4; ++i) version.bytes[i] = low8(n[i]);
  return version;
}

zolt::BootloaderVersion packBootloaderVersion(std::string_view text) {
  zolt::BootloaderVersion version;
  VersionScanner scan(text);
  uint32_t major, minor;
  char first, second;
  // Each character field takes whatever follows its number: "v1a2b" packs as 'b', 2, 'a', 1 from
  // index 0 up, and text that ends right after the second number fails.
  if (!(scan.literal('v') && scan.number(major) && scan.character(first) && scan.number(minor) &&
        scan.character(second))) {
    return version;
  }
  version.bytes[3] = low8(major);
  version.bytes[2] = static_cast<uint8_t>(first);
  version.bytes[1] = low8(minor);
  version.bytes[0] = static_cast<uint8_t>(second);
  return version;
}

bool FirmwareFile::Load(const std::string& path) {
  // Only validity and the texts are reset here; the version values stay as they were until a
  // successful load replaces them.
  valid_ = false;
  programText_.clear();
  dataText_.reset();
  return TakeDictionary(ini_load(path));
}

bool FirmwareFile::LoadText(std::string_view content, const std::string& name) {
  valid_ = false;
  programText_.clear();
  dataText_.reset();
  return TakeDictionary(ini_load_text(content, name));
}

bool FirmwareFile::TakeDictionary(std::unique_ptr<IniDictionary> dictionary) {
  // The previous dictionary goes; the texts kept are copies, so nothing
  // points into it.
  dictionary_ = std::move(dictionary);
  if (!dictionary_) return false;

  const std::string* system = lookUp(dictionary_.get(), kSystemKey);
  const std::string* bootloader = lookUp(dictionary_.get(), kBootloaderKey);
  const std::string* firmware = lookUp(dictionary_.get(), kFirmwareKey);
  const std::string* date = lookUp(dictionary_.get(), kDateKey);
  const std::string* program = lookUp(dictionary_.get(), kProgramKey);
  const std::string* data = lookUp(dictionary_.get(), kDataKey);
  // The data key is optional; any other missing key leaves the file invalid.
  if (!system || !bootloader || !firmware || !date || !program) return false;

  std::string programCopy;
  std::optional<std::string> dataCopy;
  // The copies are made before any other member changes, so running out of memory leaves the file
  // invalid with its texts still empty.
  try {
    programCopy = *program;
    if (data) dataCopy = *data;
  } catch (const std::bad_alloc&) {
    return false;
  }

  // Packing never fails: a malformed text just yields zero bytes.
  systemName_ = packSystemName(*system);
  buildDate_ = packBuildDate(*date);
  firmwareVersion_ = packFirmwareVersion(*firmware);
  bootloaderVersion_ = packBootloaderVersion(*bootloader);
  programText_ = std::move(programCopy);
  dataText_ = std::move(dataCopy);
  valid_ = true;
  return true;
}

}  // namespace qelgui
