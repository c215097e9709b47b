// Fuzz target: program text for the Intel-HEX decoder. What decodes must
// encode, and the record lines must decode to the same image again (up to the
// zero bytes at its end that no record carries).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/intel_hex.h"

namespace {

std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> image;
  const bool decoded = qelgui::parseIntelHex(text, image);
  std::vector<std::string> lines;
  if (qelgui::toIntelHexLines(text, lines) != decoded) __builtin_trap();
  if (!decoded) {
    if (!lines.empty()) __builtin_trap();
    return 0;
  }
  if (image.size() > qelgui::kMaxImageSize) __builtin_trap();

  std::vector<uint8_t> again;
  if (!qelgui::parseIntelHex(join(lines), again)) __builtin_trap();
  if (again.size() > image.size()) __builtin_trap();
  for (size_t i = 0; i < image.size(); ++i) {
    const uint8_t expected = i < again.size() ? again[i] : 0;
    if (image[i] != expected) __builtin_trap();
  }
  // The image read back is canonical: its record lines read back to itself.
  // (Its record lines may differ from the first ones: segment records stand
  // at 64 KiB boundaries even where only zero bytes follow.)
  std::vector<std::string> linesAgain;
  std::vector<uint8_t> third;
  if (!qelgui::appendIntelHexLines(again, linesAgain)) __builtin_trap();
  if (!qelgui::parseIntelHex(join(linesAgain), third) || third != again) __builtin_trap();
  return 0;
}
