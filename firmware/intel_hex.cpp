#include "firmware/intel_hex.h"

#include <cstdio>
#include <iterator>

namespace qelgui {

namespace {

constexpr uint8_t kTypeData = 0x00;
constexpr uint8_t kTypeEnd = 0x01;
constexpr uint8_t kTypeSegment = 0x02;

// ':' + count, address, type + checksum: the characters every record has.
constexpr size_t kRecordFixedChars = 1 + 2 + 4 + 2 + 2;
constexpr size_t kDataStart = 9;  // first data character
constexpr size_t kBytesPerLine = 16;

uint8_t hexDigitValue(char c) {
  const uint8_t u = static_cast<uint8_t>(c);
  if (u >= 'a') return static_cast<uint8_t>(u - 0x57);
  if (u >= 'A') return static_cast<uint8_t>(u - 0x37);
  if (u >= '0') return static_cast<uint8_t>(u - 0x30);
  return 0;
}

// The byte at character position pos of a record; the caller has checked
// that the record is long enough.
uint8_t pairAt(std::string_view record, size_t pos) {
  return decodeHexPair(record[pos], record[pos + 1]);
}

// Decodes one record into image; segmentBase carries the extended segment
// address from record to record.
bool decodeRecord(std::string_view record, uint32_t& segmentBase, std::vector<uint8_t>& image) {
  // The start character is not examined. Every field sits at a fixed
  // position, so a record too short for them, or for its count, is refused
  // before anything past its end could be read.
  if (record.size() < kRecordFixedChars) return false;
  const uint8_t count = pairAt(record, 1);
  if (record.size() < kRecordFixedChars + 2u * count) return false;
  const uint8_t addressHigh = pairAt(record, 3);
  const uint8_t addressLow = pairAt(record, 5);
  const uint8_t type = pairAt(record, 7);
  uint8_t sum = static_cast<uint8_t>(count + addressHigh + addressLow + type);

  switch (type) {
    case kTypeData: {
      const uint32_t address = segmentBase + (static_cast<uint32_t>(addressHigh) << 8 | addressLow);
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t byte = pairAt(record, kDataStart + 2 * i);
        sum = static_cast<uint8_t>(sum + byte);
        if (address + i >= kMaxImageSize) return false;
        if (image.size() < address + i + 1) image.resize(address + i + 1, 0);
        image[address + i] = byte;
      }
      break;
    }
    case kTypeEnd:
      // Not the end of the decoding: records after it are read too.
      break;
    case kTypeSegment: {
      if (count != 2) return false;
      const uint8_t high = pairAt(record, kDataStart);
      const uint8_t low = pairAt(record, kDataStart + 2);
      sum = static_cast<uint8_t>(sum + high + low);
      segmentBase = (static_cast<uint32_t>(high) << 8 | low) * 16;
      break;
    }
    default:
      return false;
  }
  sum = static_cast<uint8_t>(sum + pairAt(record, kDataStart + 2u * count));
  return sum == 0;
}

// Upper-case hexadecimal digits, written straight into the record text.
constexpr char kHexDigits[] = "0123456789ABCDEF";

char* putHexByte(char* out, unsigned value) {
  out[0] = kHexDigits[(value >> 4) & 0x0F];
  out[1] = kHexDigits[value & 0x0F];
  return out + 2;
}

// length is at most kBytesPerLine.
std::string dataRecord(const uint8_t* bytes, size_t length, uint16_t address) {
  char text[kRecordFixedChars + 2 * kBytesPerLine + 1];
  char* p = text;
  *p++ = ':';
  p = putHexByte(p, static_cast<unsigned>(length));
  p = putHexByte(p, static_cast<unsigned>(address >> 8));
  p = putHexByte(p, static_cast<unsigned>(address & 0xFF));
  p = putHexByte(p, kTypeData);
  unsigned sum = static_cast<unsigned>(length) + (address >> 8) + (address & 0xFF);
  for (size_t i = 0; i < length; ++i) {
    p = putHexByte(p, bytes[i]);
    sum += bytes[i];
  }
  p = putHexByte(p, (0u - sum) & 0xFF);
  *p++ = '\n';
  return std::string(text, p);
}

std::string segmentRecord(uint16_t segment) {
  char text[32];
  const unsigned sum = 2 + 0 + 0 + kTypeSegment + (segment >> 8) + (segment & 0xFF);
  std::snprintf(text, sizeof text, ":02000002%04X%02X\n", static_cast<unsigned>(segment),
                (0u - sum) & 0xFF);
  return text;
}

}  // namespace

uint8_t decodeHexPair(char high, char low) {
  return static_cast<uint8_t>(hexDigitValue(high) * 16 + hexDigitValue(low));
}

bool parseIntelHex(std::string_view text, std::vector<uint8_t>& image) {
  uint32_t segmentBase = 0;
  size_t start = 0;
  // Every piece between LFs is one record; an empty piece after the last LF
  // ends the text, an empty piece anywhere else is a record too short.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (!decodeRecord(text.substr(start, end - start), segmentBase, image)) return false;
    start = end + 1;
  }
  return true;
}

bool appendIntelHexLines(const std::vector<uint8_t>& image, std::vector<std::string>& lines) {
  if (image.size() > kMaxImageSize) return false;
  std::vector<std::string> made;
  // A record per slice and per 64 KiB segment, and the end record.
  made.reserve(image.size() / kBytesPerLine + image.size() / 0x10000 + 2);
  for (size_t offset = 0; offset < image.size(); offset += kBytesPerLine) {
    if (offset > 0 && offset % 0x10000 == 0) {
      // Sent even when the slice after it is all zero.
      made.push_back(segmentRecord(static_cast<uint16_t>(offset / 16)));
    }
    const size_t length = image.size() - offset < kBytesPerLine ? image.size() - offset
                                                                : kBytesPerLine;
    bool allZero = true;
    for (size_t i = 0; i < length; ++i) allZero = allZero && image[offset + i] == 0;
    if (allZero) continue;
    made.push_back(dataRecord(&image[offset], length, static_cast<uint16_t>(offset & 0xFFFF)));
  }
  made.push_back(":00000001FF\n");
  lines.insert(lines.end(), std::make_move_iterator(made.begin()),
               std::make_move_iterator(made.end()));
  return true;
}

bool toIntelHexLines(std::string_view text, std::vector<std::string>& lines) {
  std::vector<uint8_t> image;
  if (!parseIntelHex(text, image)) return false;
  return appendIntelHexLines(image, lines);
}

}  // namespace qelgui
