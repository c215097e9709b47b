// Intel-HEX: decoding a firmware file's program text into a memory image that
// starts at address 0, and encoding an image as the record lines that the
// boot loader receives (16 data bytes a line, all-zero lines left out, an
// extended segment address record at every 64 KiB boundary, one end record).
// Record types 00 data, 01 end of file and 02 extended segment address are
// read; every other type is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelgui {

// Addresses at and above this are refused: the box has 256 KiB of flash.
constexpr uint32_t kMaxImageSize = 0x40000;

// The byte of two hex digit characters, upper or lower case. Characters that
// are no hex digits are not checked here; the record's checksum catches them.
uint8_t decodeHexPair(char high, char low);

// Decodes the whole text, one record a line (LF-separated; a last line
// without LF counts), into image, which grows to one past the highest
// address written. False when a record is refused: too short for its fields
// or its count, a type other than 00/01/02, a type 02 record whose count is
// not 2, an address at or above kMaxImageSize, or a wrong checksum. Bytes
// stored before the refused record stay in image.
bool parseIntelHex(std::string_view text, std::vector<uint8_t>& image);

// Appends the record lines of image (each ending with LF, upper-case hex) to
// lines. False, with nothing appended, for an image above kMaxImageSize.
bool appendIntelHexLines(const std::vector<uint8_t>& image, std::vector<std::string>& lines);

// Decodes text into a fresh image and appends its record lines to lines.
// False, with nothing appended, when the text does not decode.
bool toIntelHexLines(std::string_view text, std::vector<std::string>& lines);

}  // namespace qelgui
