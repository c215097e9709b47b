/*
 * Implements the boot loader's line protocol. Feed gathers bytes into a line, dropping XON, XOFF
 * and CR, and Line answers the probe, "pf", records, "g" and any other line, checking the
 * BootFaults for silence or refusals. Record parses one hex record by itself and writes type 00
 * data into the image, at the segment base that type 02 sets. "pf" sets the programming flag,
 * counters and base, and Start clears them. The image survives Start and is cleared only by "pf".
 */
#include "emulator/boot_loader_model.h"

#include <algorithm>
#include <utility>

namespace qelgui::emu {
namespace {

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsProbe(const std::string& line) {
  // At least two characters, all 'U'; a single "U" is echoed as an ordinary line.
  return line.size() >= 2 && line.find_first_not_of('U') == std::string::npos;
}

}  // namespace

BootLoaderModel::BootLoaderModel(std::string ident, bool xoffBeforeAck)
    : ident_(std::move(ident)), xoffBeforeAck_(xoffBeforeAck) {}

void BootLoaderModel::Start() {
  line_.clear();
  lineTooLong_ = false;
  programming_ = false;
  base_ = 0;
}

bool BootLoaderModel::Feed(uint8_t byte, std::string& out, std::string& later) {
  if (byte == kXon || byte == kXoff || byte == '\r') return false;
  if (byte != '\n') {
    // A line longer than kMaxLine keeps its first 600 bytes but is refused whole at its LF.
    if (line_.size() < kMaxLine) {
      line_.push_back(static_cast<char>(byte));
    } else {
      lineTooLong_ = true;
    }
    return false;
  }
  std::string line;
  line.swap(line_);
  if (faults_.silent) return false;
  if (lineTooLong_) {
    lineTooLong_ = false;
    // An overlong record line still counts toward recordLines_, so the fault numbers silentRecord
    // and refuseRecord stay in step with the host's lines.
    if (programming_) {
      ++recordLines_;
      out += "-";
    }
    return false;
  }
  return Line(line, out, later);
}

bool BootLoaderModel::Line(const std::string& line, std::string& out, std::string& later) {
  if (line.empty()) return false;
  if (IsProbe(line)) {
    out += (faults_.banner.empty() ? ident_ : faults_.banner) + "\r\n";
    return false;
  }
  if (line[0] == ':') {
    // Record lines are numbered from 0 after "pf"; outside programming n is -1 and the record is
    // answered "-".
    const int n = programming_ ? recordLines_++ : -1;
    if (n >= 0 && n == faults_.silentRecord) return false;
    const bool accepted = programming_ && Record(line) && n != faults_.refuseRecord;
    out += accepted ? "*" : "-";
    // The end record: the boot loader checks what it wrote and complains
    // only after its acceptance has gone out.
    if (accepted && faults_.refuseAfterEnd && line.compare(7, 2, "01") == 0) later += "-";
    return false;
  }
  if (line == "pf") {
    // Erasing takes a while: the boot loader holds the host off first.
    out.push_back(static_cast<char>(kXoff));
    if (faults_.refuseProgramming) {
      out += "pf-";
      return false;
    }
    out += "pf+";
    programming_ = true;
    base_ = 0;
    records_ = 0;
    recordLines_ = 0;
    image_.clear();
    return false;
  }
  // Only "g" and echoed lines reach this optional XOFF; probes, records and "pf" never do.
  if (xoffBeforeAck_) out.push_back(static_cast<char>(kXoff));
  if (line == "g") {
    if (faults_.refuseStart) {
      out += "g-";
      return false;
    }
    out += "g+";
    programming_ = false;
    return true;
  }
  out += line + "+";
  return false;
}

bool BootLoaderModel::FindFirmwareVersion(const std::vector<uint8_t>& image, uint8_t version[4]) {
  static const uint8_t kTag[4] = {'Z', 'Q', 'F', 'W'};
  // i + 8 <= size keeps the tag and its four version bytes inside the image; the first tag found
  // wins.
  for (size_t i = 0; i + 8 <= image.size(); ++i) {
    if (std::equal(kTag, kTag + 4, image.begin() + static_cast<std::ptrdiff_t>(i))) {
      std::copy(image.begin() + static_cast<std::ptrdiff_t>(i) + 4, image.begin() + static_cast<std::ptrdiff_t>(i) + 8,
                version);
      return true;
    }
  }
  return false;
}

// ":" count(1) address(2) type(1) data(count) checksum(1), all in hex pairs,
// the bytes summing to 0 modulo 256.
bool BootLoaderModel::Record(const std::string& line) {
  // digits excludes the colon; ten digits is the shortest record: count, address, type and
  // checksum with no data.
  const size_t digits = line.size() - 1;
  if (digits < 10 || digits % 2 != 0) return false;
  std::vector<uint8_t> bytes(digits / 2);
  unsigned sum = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int hi = HexValue(line[1 + 2 * i]);
    const int lo = HexValue(line[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    sum += bytes[i];
  }
  const size_t count = bytes[0];
  // Example: ":0400000001020304F2" is nine bytes, 4 + 5, and 04+00+00+00+01+02+03+04+F2 = 0x100,
  // so it passes.
  if (bytes.size() != count + 5 || (sum & 0xFF) != 0) return false;
  const uint32_t offset = static_cast<uint32_t>(bytes[1] << 8 | bytes[2]);
  const uint8_t type = bytes[3];
  const uint8_t* data = bytes.data() + 4;
  switch (type) {
    case 0x00: {
      const uint32_t first = base_ + offset;
      // Data past the 256 KiB is refused; gaps that the image grows over read as 0xFF.
      if (first + count > kMemorySize) return false;
      if (image_.size() < first + count) image_.resize(first + count, 0xFF);
      for (size_t i = 0; i < count; ++i) image_[first + i] = data[i];
      break;
    }
    case 0x01:
      // The end record is accepted but leaves programming on; only "g" ends it.
      break;
    case 0x02:  // extended segment address
      if (count != 2) return false;
      // Example: data 10 00 gives base 0x1000 * 16 = 0x10000 for the data records that follow.
      base_ = static_cast<uint32_t>(data[0] << 8 | data[1]) * 16u;
      break;
    default:  // start addresses (03, 05), extended linear address (04) and the rest
      return false;
  }
  ++records_;
  return true;
}

}  // namespace qelgui::emu
