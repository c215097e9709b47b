/*
 * Turns the four 4-byte values a box reports into display text, and checks the firmware version
 * against the accepted range by reading its bytes as one number.
 */
#include "device/versions.h"

#include <cstdio>
#include <cstring>

namespace qelgui::zolt {

std::string FirmwareVersion::ToString() const {
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d.%02d", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

uint32_t FirmwareVersion::AsNumber() const {
  // bytes[3] is most significant: bytes {0x00, 0x00, 0x09, 0x32} give 0x32090000, the lower bound.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool FirmwareVersion::InAcceptedRange() const {
  const uint32_t v = AsNumber();
  // Both ends are inclusive.
  return v >= kFirmwareAcceptedMin && v <= kFirmwareAcceptedMax;
}

std::string BuildDate::ToString() const {
  char text[32];
  // Printed from byte 3 down: bytes {1, 2, 3, 4} give "0403/02/01".
  std::snprintf(text, sizeof text, "%02d%02d/%02d/%02d", bytes[3], bytes[2], bytes[1], bytes[0]);
  return text;
}

std::string BootloaderVersion::ToString() const {
  char text[32];
  std::snprintf(text, sizeof text, "%02d%c%02d%c", bytes[3], bytes[2], bytes[1], bytes[0]);
  return text;
}

// A name filling all 31 bytes with no NUL gives 31 characters, and nothing past the array is read.
std::string SystemName::ToString() const { return std::string(text, strnlen(text, sizeof text)); }

}  // namespace qelgui::zolt
