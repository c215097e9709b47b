// The four version values of a box (and of a firmware file).
#pragma once

#include <cstdint>
#include <string>

namespace qelgui::zolt {

struct FirmwareVersion {
  uint8_t bytes[4] = {};
  std::string ToString() const;  // "%02d.%02d.%02d.%02d"
  uint32_t AsNumber() const;     // the bytes read as little-endian
  bool InAcceptedRange() const;  // 0x32090000 .. 0x63090000
};
struct BuildDate {
  uint8_t bytes[4] = {};  // 3 century, 2 year, 1 month, 0 day
  std::string ToString() const;  // "%02d%02d/%02d/%02d"
};
struct BootloaderVersion {
  uint8_t bytes[4] = {};  // 3 number, 2 character, 1 number, 0 character
  std::string ToString() const;  // "%02d%c%02d%c"
};
struct SystemName {
  char text[31] = {};
  std::string ToString() const;
};

constexpr uint32_t kFirmwareAcceptedMin = 0x32090000;
constexpr uint32_t kFirmwareAcceptedMax = 0x63090000;

}  // namespace qelgui::zolt
