// make-firmware: writes a firmware file (*.iff) that the emulated box of
// zolt-quillon-sim takes, to try the "Firmware Flash" page without a box.
//   make-firmware [--firmware vA.B.C.D] FILE
// The file fits the emulated box (its system name, boot loader version and
// build date) and carries, by default, the firmware version one above the
// box's; once flashed, the emulated box reports the file's version. The
// program is a few made-up bytes: it runs on no real box.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "device/versions.h"
#include "emulator/emulator.h"
#include "tools/firmware_writer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: make-firmware [--firmware vA.B.C.D] FILE\n"
               "Writes a firmware file for the emulated box of zolt-quillon-sim.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qelgui;
  const emu::BoxConfig box;
  uint8_t version[4];
  iff::NextFirmwareVersion(box, version);
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--firmware" && i + 1 < argc) {
      if (!iff::ParseFirmwareVersion(argv[++i], version)) {
        std::fprintf(stderr, "make-firmware: \"%s\" is not a firmware version such as v0.0.9.81\n", argv[i]);
        return 2;
      }
    } else if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    } else if (!arg.empty() && arg[0] != '-' && path.empty()) {
      path = arg;
    } else {
      return Usage();
    }
  }
  if (path.empty()) return Usage();

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << iff::EmulatedBoxFile(box, version);
  out.close();
  if (!out) {
    std::fprintf(stderr, "make-firmware: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  const iff::VersionTexts v = iff::FittingVersions(box, version);
  std::printf("%s: firmware %s for the emulated box (system \"%s\", boot loader %s, built %s)\n", path.c_str(),
              v.firmware.c_str(), v.system.c_str(), v.bootloader.c_str(), v.date.c_str());
  zolt::FirmwareVersion firmware;
  std::memcpy(firmware.bytes, version, 4);
  if (!firmware.InAcceptedRange()) {
    uint8_t lowest[4], highest[4];
    for (int i = 0; i < 4; ++i) {
      lowest[i] = static_cast<uint8_t>(zolt::kFirmwareAcceptedMin >> (8 * i));
      highest[i] = static_cast<uint8_t>(zolt::kFirmwareAcceptedMax >> (8 * i));
    }
    std::printf("Note: the tool accepts firmware %s to %s: it warns when it loads this file, and an update "
                "with it ends with an error once the box runs it.\n",
                iff::FirmwareVersionText(lowest).c_str(), iff::FirmwareVersionText(highest).c_str());
  }
  return 0;
}
