/*
 * Turns embedded PNG resources into bitmaps on demand and keeps each one under its name. GetBitmap
 * first looks in the map; on a miss, LoadResourceData finds the bytes in the resource table and
 * LoadPngBitmap decodes them. The constructor registers the PNG handler that the decoding needs.
 */
#include "gui/bitmap_cache.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "gui/resource_data.h"

namespace qelgui {

ResourceBitmapCache* bitmapCache = nullptr;

ResourceBitmapCache& BitmapCache() {
  if (!bitmapCache) bitmapCache = new ResourceBitmapCache;
  return *bitmapCache;
}

ResourceBitmapCache::ResourceBitmapCache() {
  // The handler is added only when none is registered, so building a second cache does not add a
  // second handler.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
}

wxBitmap ResourceBitmapCache::GetBitmap(const std::string& name) {
  auto found = bitmaps.find(name);
  if (found != bitmaps.end()) return found->second;
  const void* data = nullptr;
  size_t size = 0;
  if (!LoadResourceData(wxString::FromUTF8(name.c_str()), &data, &size)) return wxNullBitmap;
  // A resource that exists but fails to decode is stored as its invalid bitmap, so later calls
  // return it without decoding again.
  auto inserted = bitmaps.emplace(name, LoadPngBitmap(data, size));
  return inserted.first->second;
}

bool ResourceBitmapCache::LoadResourceData(const wxString& name, const void** data, size_t* size) {
  const unsigned char* bytes = nullptr;
  if (!resources::LookupResource(name.utf8_string(), &bytes, size)) return false;
  *data = bytes;
  return true;
}

wxBitmap ResourceBitmapCache::LoadPngBitmap(const void* data, size_t size) {
  wxMemoryInputStream stream(data, size);
  wxImage image;
  // A bad image gives a bitmap that is not valid; the toolkit would log the
  // decoder's complaint, which is not the user's business.
  wxLogNull quiet;
  if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxBitmap();
  return wxBitmap(image);
}

}  // namespace qelgui
