/*
 * Formats diagnostic text for the debugger and renders bytes as hex on standard output, each
 * function building its whole text before one call to the platform sink.
 */
#include "device/switchlib/debug.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/debug_sink.h"
#include "platform/std_output.h"

void dbg_printf(const char* format, ...) {
  constexpr size_t kBuffer = 4096;
  constexpr size_t kMaxText = kBuffer - 3;  // room for CR LF and NUL when cut
  char text[kBuffer];
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(text, kMaxText + 1, format, args);
  va_end(args);
  if (wanted < 0) return;
  // Cut text loses its trailing blanks and gets CR LF; n is at most 4093, so the three bytes, NUL
  // included, end at text[4095] at the latest.
  if (static_cast<size_t>(wanted) > kMaxText) {
    size_t n = kMaxText;
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
    std::memcpy(text + n, "\r\n", 3);
  }
  qelgui::platform::DebugOutput(text);
}

void hex_dump(const uint8_t* data, uint32_t length, uint32_t startAddress) {
  int digits = 0;
  // The digit count comes from the end address: start 0x1003 with length 5 ends at 0x1008, giving
  // 4 digits, 3 leading ".." cells and a first row labelled 1000.
  for (uint32_t end = startAddress + length; end != 0; end >>= 4) ++digits;
  const uint32_t lead = startAddress & 0xF;
  const uint32_t base = startAddress - lead;
  const uint32_t cells = length + lead;
  std::string out;
  char cell[32];
  for (uint32_t i = 0; i < cells; ++i) {
    if (i % 16 == 0) {
      std::snprintf(cell, sizeof cell, "%0*X: ", digits, base + i);
      out += cell;
    }
    if (i < lead) {
      out += ".. ";
    } else {
      std::snprintf(cell, sizeof cell, "%02X%s", data[i - lead], (i != 0 && (i + 1) % 16 == 0) ? "\n" : " ");
      out += cell;
    }
  }
  out += '\n';
  qelgui::platform::StdOut(out);
}

void hex_print(const char* prefix, const uint8_t* data, uint32_t count, uint32_t bytesPerLine,
               const char* separator) {
  // A width of 0 becomes 1 so that the modulo below never divides by zero.
  if (bytesPerLine == 0) bytesPerLine = 1;
  std::string out(prefix != nullptr ? prefix : "");
  char cell[8];
  for (uint32_t i = 0; i < count; ++i) {
    std::snprintf(cell, sizeof cell, "%02X", data[i]);
    out += cell;
    out += (i != 0 && (i + 1) % bytesPerLine == 0) ? "\n" : separator;
  }
  out += '\n';
  qelgui::platform::StdOut(out);
}
