// The help book as the help window gets it: every entry of its contents and
// index, every link and every image resolves inside the zip, and the book is
// plain ASCII the HTML view can show.
#include <gtest/gtest.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>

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

TEST_F(HelpBook, TextIsAscii) {
  for (const auto& [name, text] : *files) {
    if (name.rfind("images/", 0) == 0) continue;
    for (size_t i = 0; i < text.size(); ++i)
      ASSERT_LT(static_cast<unsigned char>(text[i]), 0x80) << name << " at byte " << i;
  }
}

}  // namespace
