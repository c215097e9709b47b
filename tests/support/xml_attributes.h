// What the XML reader itself makes of a file's attributes, for the checks of
// the configuration-file reader's own limit on them.
#pragma once

#include <tinyxml2.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace qelgui::testing {

// The most attributes the XML reader keeps on one element of the bytes (a
// malformed file it empties). Its time grows with the square of the count:
// only for bytes small enough.
inline size_t MostAttributesParsed(const std::string& bytes) {
  tinyxml2::XMLDocument doc;
  doc.Parse(bytes.data(), bytes.size());
  size_t most = 0;
  std::vector<const tinyxml2::XMLElement*> open;
  for (const tinyxml2::XMLElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) open.push_back(e);
  while (!open.empty()) {
    const tinyxml2::XMLElement* e = open.back();
    open.pop_back();
    size_t count = 0;
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) ++count;
    most = std::max(most, count);
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) open.push_back(c);
  }
  return most;
}

}  // namespace qelgui::testing
