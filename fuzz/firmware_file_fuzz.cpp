// Fuzz target: a firmware file (*.iff) as it comes from disk, read by the line
// reader and checked for the keys and version values; a valid file's program
// text then goes through the Intel-HEX codec as the flashing thread would.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/firmware_file.h"
#include "firmware/intel_hex.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Syntax-error messages would only slow the run down.
  qelgui::ini_set_message_sink([](const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  qelgui::FirmwareFile file;
  for (std::string_view text : {content, content.substr(size / 2)}) {  // a reload too
    if (!file.LoadText(text, "fuzz")) continue;
    if (file.systemName().text[30] != '\0') __builtin_trap();
    std::vector<std::string> lines;
    qelgui::toIntelHexLines(file.programText(), lines);
  }
  return 0;
}
