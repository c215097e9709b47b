// The resource image cache: every image the program asks for, decoded once.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstring>
#include <iterator>

#include "gui/bitmap_cache.h"
#include "gui/resource_data.h"
#include "tests/gui/gui_fixture.h"

namespace qelgui::testing {
namespace {

// One expected image: the resource name, matched exactly as written, and the pixel size its
// decoded bitmap must have.
struct ImageSpec {
  const char* name;
  int width;
  int height;
};

// Every embedded image. The first test also checks this list's length against
// resources::kResourceCount, so a new resource must be added here too.
const ImageSpec kImages[] = {
    {"SPLASH", 500, 300},     {"LOGO", 32, 32},        {"OPENCONFIG", 16, 16}, {"SAVECONFIG", 16, 16},
    {"EXIT", 24, 24},         {"STORE_RED", 16, 16},   {"HOME", 22, 22},       {"FAQ", 22, 22},
    {"DOWNLOAD", 24, 24},     {"GUIDE", 24, 24},       {"HELPWINDOW", 24, 24}, {"INFO", 24, 24},
    {"UPDATE", 16, 16},       {"RESET", 21, 21},       {"CONSOLE", 24, 24},    {"PORTCONFIG", 32, 32},
    {"VLAN", 32, 32},         {"SNIFFING", 32, 32},    {"COUNTER", 32, 32},    {"CANSETTINGS", 32, 32},
    {"SOFTWAREUPDATE", 32, 32}, {"START", 16, 16},     {"STOP", 16, 16},       {"CLEAR", 32, 32},
};

TEST(ResourceCacheTest, EveryImageIsThereInItsSizeWithAlphaExceptTheSplash) {
  ResourceBitmapCache cache;
  for (const ImageSpec& image : kImages) {
    SCOPED_TRACE(image.name);
    const wxBitmap bitmap = cache.GetBitmap(image.name);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetSize(), wxSize(image.width, image.height));
    // Only the splash is expected to decode without an alpha channel.
    EXPECT_EQ(bitmap.ConvertToImage().HasAlpha(), std::string(image.name) != "SPLASH");
  }
  // Each name was asked once, so the cache holds exactly one entry per image.
  EXPECT_EQ(cache.CachedCount(), std::size(kImages));
  EXPECT_EQ(resources::kResourceCount, std::size(kImages));  // and nothing else is embedded
}

TEST(ResourceCacheTest, AnImageIsDecodedOnceAndSharedByItsCopies) {
  ResourceBitmapCache cache;
  const wxBitmap first = cache.GetBitmap("LOGO");
  const wxBitmap second = cache.GetBitmap("LOGO");
  // IsSameAs compares the shared bitmap data, so this shows the second lookup returned the cached
  // entry instead of decoding again.
  EXPECT_TRUE(first.IsSameAs(second));
  EXPECT_EQ(first.GetSize(), wxSize(32, 32));
  EXPECT_EQ(cache.CachedCount(), 1u);
}

TEST(ResourceCacheTest, UnknownNamesGiveTheNullBitmapAndAreNotRemembered) {
  ResourceBitmapCache cache;
  // Lookups match exactly: a lowercase name, an added extension and the empty string find nothing,
  // and asking the same unknown name twice still leaves no entry.
  for (const char* name : {"NO_SUCH_IMAGE", "NO_SUCH_IMAGE", "logo", "LOGO.png", ""}) {
    EXPECT_FALSE(cache.GetBitmap(name).IsOk()) << name;
  }
  EXPECT_EQ(cache.CachedCount(), 0u);
  const void* data = nullptr;
  size_t size = 0;
  // LoadResourceData hands out the embedded bytes undecoded; "Logo" fails because the name match
  // is case-sensitive.
  EXPECT_FALSE(ResourceBitmapCache::LoadResourceData("Logo", &data, &size));
  ASSERT_TRUE(ResourceBitmapCache::LoadResourceData("LOGO", &data, &size));
  EXPECT_GT(size, 8u);
  EXPECT_EQ(std::memcmp(data, "\x89PNG\r\n\x1a\n", 8), 0);
}

TEST(ResourceCacheTest, DataThatIsNoPngGivesAnInvalidBitmap) {
  // The bytes start like a PNG header but are not a PNG; the zero-length call covers empty input.
  const unsigned char garbage[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 4, 5};
  EXPECT_FALSE(ResourceBitmapCache::LoadPngBitmap(garbage, sizeof garbage).IsOk());
  EXPECT_FALSE(ResourceBitmapCache::LoadPngBitmap(garbage, 0).IsOk());
}

TEST(ResourceCacheTest, DrawingOnACopyLeavesTheCachedImageAlone) {
  ResourceBitmapCache cache;
  wxBitmap copy = cache.GetBitmap("SPLASH");
  {
    // The DC is scoped so the drawing is finished and the bitmap released before the copy is
    // converted.
    wxMemoryDC dc(copy);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, 500, 300);
  }
  const wxImage cached = cache.GetBitmap("SPLASH").ConvertToImage();
  const wxImage drawn = copy.ConvertToImage();
  // The black rectangle covers the whole 500 by 300 splash, so the copy reads 0 here while the
  // cache still reads 255.
  EXPECT_EQ(drawn.GetRed(250, 250), 0);
  EXPECT_EQ(cached.GetRed(250, 250), 255);  // the splash's white lower half
}

TEST(ResourceCacheTest, TheProcessWideCacheIsMadeOnce) {
  ResourceBitmapCache& first = BitmapCache();
  // BitmapCache() returns the object held in bitmapCache, and every later call returns that same
  // object.
  EXPECT_EQ(&first, bitmapCache);
  EXPECT_EQ(&BitmapCache(), &first);
}

}  // namespace
}  // namespace qelgui::testing
