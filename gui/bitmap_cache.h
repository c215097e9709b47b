// The process-wide cache of the program's images: each one is decoded from
// the embedded PNG data the first time it is asked for by name and kept.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

#include <cstddef>
#include <map>
#include <string>

namespace qelgui {

class ResourceBitmapCache {
 public:
  ResourceBitmapCache();

  // A copy (sharing the image data) of the named image, or the null bitmap
  // when there is no such resource; a miss is not remembered.
  wxBitmap GetBitmap(const std::string& name);

  // The embedded data of the named resource; false when there is none.
  static bool LoadResourceData(const wxString& name, const void** data, size_t* size);
  // Decodes PNG data into a bitmap (not valid when the data is no PNG image).
  static wxBitmap LoadPngBitmap(const void* data, size_t size);

  // Names held so far (for tests).
  size_t CachedCount() const { return bitmaps.size(); }

 private:
  std::map<std::string, wxBitmap> bitmaps;  // GUI thread only: no lock
};

// The one cache; none until its first user creates it (BitmapCache() does).
extern ResourceBitmapCache* bitmapCache;
// The cache, created on first use.
ResourceBitmapCache& BitmapCache();

}  // namespace qelgui
