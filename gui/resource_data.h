// The images embedded in the executable at build time: the stand-in for
// resources found by name. The table is generated from resources/*.png.
#pragma once

#include <cstddef>
#include <string>

namespace qelgui::resources {

struct ResourceEntry {
  const char* name;  // the file name without ".png", e.g. "LOGO"
  const unsigned char* data;
  size_t size;
};

extern const ResourceEntry kResourceTable[];
extern const size_t kResourceCount;

// Finds the resource with exactly this name (byte by byte, so case-sensitive).
// The data stays valid for the life of the process.
bool LookupResource(const std::string& name, const unsigned char** data, size_t* size);

}  // namespace qelgui::resources
