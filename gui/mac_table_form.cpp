/*
 * Parses typed text into six bytes with the switch library and prints them from wire[5] down to
 * wire[0] as upper-case hex pairs.
 */
#include "gui/mac_table_form.h"

#include <cstdint>
#include <cstdio>

#include "device/switchlib/tables.h"

namespace qelgui {

bool MacInTableForm(const std::string& text, std::string* shown) {
  uint8_t wire[6];
  if (!mac_text_read(text.data(), text.size(), kMacTextTyped, wire)) return false;
  char out[18];
  std::snprintf(out, sizeof out, "%02X:%02X:%02X:%02X:%02X:%02X", wire[5], wire[4], wire[3], wire[2], wire[1],
                wire[0]);
  *shown = out;
  return true;
}

}  // namespace qelgui
