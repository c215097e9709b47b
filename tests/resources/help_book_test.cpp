// The help book as the help window gets it: every entry of its contents and
// index, every link (to a page and to a place on it) and every image resolves
// inside the zip, every picture fits the help view, and the book is plain
// ASCII the HTML view can show.
#include <gtest/gtest.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdint>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::string> ReadZip(const char* path) {
  std::map<std::string, std::string> files;
  wxFFileInputStream in(path);
  if (!in.IsOk()) return files;
  wxZipInputStream zip(in);
  for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
    if (entry->IsDir()) continue;
    std::string data;
    char buffer[4096];
    while (zip.Read(buffer, sizeof buffer).LastRead() > 0) data.append(buffer, zip.LastRead());
    files[entry->GetName(wxPATH_UNIX).ToStdString()] = data;
  }
  return files;
}

std::string Folder(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// "a/b/../c.html#x" -> "a/c.html"
std::string Resolve(const std::string& base, std::string target) {
  target = target.substr(0, target.find('#'));
  std::string path = Folder(base) + target;
  std::string out;
  size_t start = 0;
  std::vector<std::string> parts;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) found.push_back((*it)[1]);
  return found;
}

using Book = std::map<std::string, std::string>;

bool IsPage(const std::string& name) { return name.size() > 5 && name.substr(name.size() - 5) == ".html"; }

// The places a page names for links to reach: <a name="...">, the form the
// help view jumps to.
std::vector<std::string> AnchorsOf(const std::string& page) {
  return Matches(page, std::regex(R"(<a\s[^>]*\bname="([^"]*)\")", std::regex::icase));
}

// Every link with a "#place" that does not reach that place: links of the
// pages and the entries of the contents and the index. A target without a
// page is a place on the linking page itself; for the contents and the index
// it is a page of the book's root. Each problem is one line of text.
std::vector<std::string> BrokenAnchorLinks(const Book& book) {
  std::map<std::string, std::set<std::string>> anchors;
  std::vector<std::string> problems;
  for (const auto& [name, text] : book) {
    if (!IsPage(name)) continue;
    auto& own = anchors[name];
    for (const auto& anchor : AnchorsOf(text))
      if (!own.insert(anchor).second) problems.push_back(name + " names #" + anchor + " twice");
  }
  auto check = [&](const std::string& from, const std::string& target) {
    const auto hash = target.find('#');
    if (hash == std::string::npos) return;
    const std::string place = target.substr(hash + 1);
    const std::string page = hash == 0 ? from : Resolve(IsPage(from) ? from : "", target);
    const auto found = anchors.find(page);
    if (place.empty()) {
      problems.push_back(from + " links to " + target + ", a place without a name");
    } else if (found == anchors.end() || !found->second.count(place)) {
      problems.push_back(from + " links to " + target + ", which " + page + " does not name");
    }
  };
  const std::regex link(R"(href="([^"]*)\")", std::regex::icase);
  const std::regex local(R"(name="Local" value="([^"]*)\")");
  for (const auto& [name, text] : book) {
    if (IsPage(name)) {
      for (const auto& target : Matches(text, link))
        if (target.find("://") == std::string::npos && target.rfind("mailto:", 0) != 0) check(name, target);
    } else if (name == "doc.hhc" || name == "doc.hhk") {
      for (const auto& target : Matches(text, local)) check(name, target);
    }
  }
  return problems;
}

// A PNG's width from its header; 0 when the data is not a PNG.
uint32_t PngWidth(const std::string& data) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (data.size() < 24 || data.compare(0, 8, kSignature, 8) != 0 || data.compare(12, 4, "IHDR") != 0) return 0;
  uint32_t width = 0;
  for (int i = 16; i < 20; ++i) width = width << 8 | static_cast<unsigned char>(data[i]);
  return width;
}

// The help window opens 920 pixels wide; beside its contents pane, wide
// enough for every title of the contents, the view shows about 600 pixels of
// a page. A wider picture is cut at the right.
constexpr uint32_t kHelpViewWidth = 580;

class HelpBook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { files = new std::map<std::string, std::string>(ReadZip(ZQ_HELP_BOOK)); }
  static void TearDownTestSuite() { delete files; }
  static std::map<std::string, std::string>* files;
};
std::map<std::string, std::string>* HelpBook::files = nullptr;

TEST_F(HelpBook, ProjectFileAtTheRootNamesContentsIndexTitleAndTopic) {
  ASSERT_TRUE(files->count("doc.hhp")) << "no doc.hhp at the root of " << ZQ_HELP_BOOK;
  const std::string& project = files->at("doc.hhp");
  for (const char* key : {"Contents file=doc.hhc", "Index file=doc.hhk", "Title=ZOLT Quillon Help",
                          "Default topic=index.html"})
    EXPECT_NE(project.find(key), std::string::npos) << key;
  for (const char* file : {"doc.hhc", "doc.hhk", "index.html"}) EXPECT_TRUE(files->count(file)) << file;
  // Every page the project lists is there.
  const auto filesSection = project.find("[FILES]");
  ASSERT_NE(filesSection, std::string::npos);
  for (const auto& name : Matches(project.substr(filesSection), std::regex(R"(\n([^\n\[]+\.html))")))
    EXPECT_TRUE(files->count(name)) << name;
}

TEST_F(HelpBook, TopContentsEntryIsContents) {
  const std::string& contents = files->at("doc.hhc");
  const auto names = Matches(contents, std::regex(R"(name="Name" value="([^"]*)\")"));
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "Contents");
}

TEST_F(HelpBook, ContentsAndIndexEntriesResolve) {
  for (const char* list : {"doc.hhc", "doc.hhk"}) {
    const auto locals = Matches(files->at(list), std::regex(R"(name="Local" value="([^"]*)\")"));
    EXPECT_FALSE(locals.empty()) << list;
    for (const auto& local : locals) EXPECT_TRUE(files->count(Resolve("", local))) << list << ": " << local;
  }
}

TEST_F(HelpBook, LinksAndImagesResolveAndEveryImageIsUsed) {
  std::set<std::string> usedImages;
  const std::regex link(R"(href="([^"]*)\")", std::regex::icase);
  const std::regex image(R"(<img[^>]*src="([^"]*)\")", std::regex::icase);
  for (const auto& [name, text] : *files) {
    if (name.size() < 5 || name.substr(name.size() - 5) != ".html") continue;
    for (const auto& target : Matches(text, link)) {
      if (target.rfind("http", 0) == 0 || target.rfind("mailto:", 0) == 0 || target[0] == '#') continue;
      EXPECT_TRUE(files->count(Resolve(name, target))) << name << " links to " << target;
    }
    for (const auto& src : Matches(text, image)) {
      const std::string path = Resolve(name, src);
      EXPECT_TRUE(files->count(path)) << name << " shows " << src;
      EXPECT_EQ(path.substr(path.size() - 4), ".png") << src;
      usedImages.insert(path);
    }
    EXPECT_EQ(text.find("<script"), std::string::npos) << name;
    EXPECT_EQ(text.find("<style"), std::string::npos) << name;
  }
  for (const auto& [name, data] : *files)
    if (name.rfind("images/", 0) == 0) { EXPECT_TRUE(usedImages.count(name)) << name << " is shown nowhere"; }
}

TEST_F(HelpBook, LinksToPlacesOnPagesFindThem) {
  for (const auto& problem : BrokenAnchorLinks(*files)) ADD_FAILURE() << problem;
}

TEST_F(HelpBook, PicturesFitTheHelpView) {
  for (const auto& [name, data] : *files) {
    if (name.rfind("images/", 0) != 0) continue;
    const uint32_t width = PngWidth(data);
    EXPECT_GT(width, 0u) << name << " is no PNG";
    EXPECT_LE(width, kHelpViewWidth) << name;
  }
}

// The anchor check itself, on a small book: each broken link is found, and
// nothing else.
TEST(HelpBookAnchors, EachLinkToAMissingPlaceIsReported) {
  const Book book = {
      {"a.html", R"(<a name="top"></a><a href="#top">up</a> <a href="#gone">x</a> <a href="b.html#list">b</a>)"
                 R"( <a href="b.html#none">b</a> <a href="c.html#top">c</a> <a href="#">empty</a>)"
                 R"( <a href="http://example.com/#x">web</a>)"},
      {"b.html", R"(<A NAME="list"></A><a name="two"></a><a name="two"></a><a href="a.html#top">a</a>)"},
      {"doc.hhk", R"(<param name="Local" value="b.html#list"><param name="Local" value="a.html#gone">)"},
      {"doc.hhc", R"(<param name="Local" value="a.html">)"},
  };
  const std::vector<std::string> expected = {
      "b.html names #two twice",
      "a.html links to #gone, which a.html does not name",
      "a.html links to b.html#none, which b.html does not name",
      "a.html links to c.html#top, which c.html does not name",
      "a.html links to #, a place without a name",
      "doc.hhk links to a.html#gone, which a.html does not name",
  };
  EXPECT_EQ(BrokenAnchorLinks(book), expected);
}

TEST(HelpBookPictures, WidthIsReadFromThePngHeader) {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x02\x6c\0\0\x01\x00", 24);
  EXPECT_EQ(PngWidth(png), 620u);
  png[18] = '\x02';
  png[19] = '\xf8';
  EXPECT_EQ(PngWidth(png), 760u);
  EXPECT_EQ(PngWidth("GIF89a and more than twenty-four bytes"), 0u);
}

TEST_F(HelpBook, TextIsAscii) {
  for (const auto& [name, text] : *files) {
    if (name.rfind("images/", 0) == 0) continue;
    for (size_t i = 0; i < text.size(); ++i)
      ASSERT_LT(static_cast<unsigned char>(text[i]), 0x80) << name << " at byte " << i;
  }
}

}  // namespace
