/*
 * Looks up an embedded image by exact name, scanning the generated table in order.
 */
#include "gui/resource_data.h"

#include <cstring>

namespace qelgui::resources {

bool LookupResource(const std::string& name, const unsigned char** data, size_t* size) {
  for (size_t i = 0; i < kResourceCount; ++i) {
    if (name == kResourceTable[i].name) {
      *data = kResourceTable[i].data;
      *size = kResourceTable[i].size;
      return true;
    }
  }
  // No match leaves *data and *size untouched.
  return false;
}

}  // namespace qelgui::resources
