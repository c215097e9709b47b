/*
 * Tests the INI reader piece by piece: how ini_parse_line classifies single lines, the C-locale
 * strip and lower helpers, the signed-byte one-at-a-time hash, dictionary set, get, append and
 * growth, and ini_load on files written to a temporary folder. The fixture sends every reader
 * message into messages_, so tests can compare the exact error text, including the path and the
 * physical line number. Loaded values are looked up under lower-cased "section:key" names. Hex
 * lines pile up under "section:hex", joined by LF.
 */
#include "firmware/ini_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/firmware/fixtures.h"

namespace qelgui {
namespace {

using testing::TempFolder;

// Collects the reader's messages for the length of a test.
class IniReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink appends rather than replaces, so messages from several loads build up; tests that
    // load in a loop clear messages_ first.
    ini_set_message_sink([this](const std::string& text) { messages_ += text; });
  }
  // The sink lambda captures this, so it is removed before the fixture is destroyed and later
  // messages cannot reach a dead object.
  void TearDown() override { ini_set_message_sink(nullptr); }

  // Each call overwrites the same test.iff and records its path in path_, which the expected error
  // messages embed.
  std::unique_ptr<IniDictionary> loadFile(const std::string& bytes) {
    path_ = folder_.write("test.iff", bytes);
    return ini_load(path_);
  }
  static std::string valueOf(const IniDictionary* d, const char* key) {
    const std::string* v = ini_dict_get(d, key);
    return v ? *v : "<none>";
  }

  TempFolder folder_;
  std::string path_;
  std::string messages_;
};

// An empty string stands for a field that the loop below does not check for that kind.
struct ParseCase {
  const char* line;
  IniLineKind kind;
  const char* key;    // for value lines; the section for section lines
  const char* value;  // for value and hex lines
};

TEST(IniParseLine, ClassifiesEachForm) {
  const ParseCase cases[] = {
      {"", kIniEmpty, "", ""},
      {" \t\r\v\f", kIniEmpty, "", ""},
      {"# comment", kIniComment, "", ""},
      {"  ; comment = with equals", kIniComment, "", ""},
      {":10000000AB", kIniHex, "", ":10000000AB"},
      {"   :0a0b  ", kIniHex, "", ":0a0b"},
      {"[Version]", kIniSection, "version", ""},
      {"[  PrOgRaM  ]", kIniSection, "program", ""},
      {"[a]b]", kIniSection, "a", ""},
      {"[]", kIniSection, "", ""},
      {"Key = Value", kIniValue, "key", "Value"},
      {"BUILD_VERSION=v0.0.9.60", kIniValue, "build_version", "v0.0.9.60"},
      {"key = value ; comment", kIniValue, "key", "value"},
      {"key = value # comment", kIniValue, "key", "value"},
      {"key = \"a;b#c\" ; comment", kIniValue, "key", "a;b#c"},
      {"key = 'a;b#c'", kIniValue, "key", "a;b#c"},
      {"key = \"  padded  \"", kIniValue, "key", "padded"},
      {"key = \"unclosed", kIniValue, "key", "unclosed"},
      {"key = a = b", kIniValue, "key", "a = b"},
      {"Two Words = x", kIniValue, "two words", "x"},
      {"key =", kIniValue, "key", ""},
      {"key = ; only a comment", kIniValue, "key", ""},
      {"key = #", kIniValue, "key", ""},
      {"key = \"\"", kIniValue, "key", ""},
      {"key = ''", kIniValue, "key", ""},
      {"key", kIniError, "", ""},
      {"= value", kIniError, "", ""},
      {"[unclosed", kIniError, "", ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Seeding the section with a marker shows whether the call wrote to it.
    std::string section = "before";
    std::string key;
    std::string value;
    IniLineKind kind = ini_parse_line(c.line, section, key, value);
    EXPECT_EQ(kind, c.kind);
    if (kind == kIniSection) {
      EXPECT_EQ(section, c.key);
    } else {
      EXPECT_EQ(section, "before");  // only a section line changes it
    }
    if (kind == kIniValue) {
      EXPECT_EQ(key, c.key);
    }
    // For hex lines the value is the stripped record text, leading colon included.
    if (kind == kIniValue || kind == kIniHex) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(IniText, StripAndLowerUseTheCLocale) {
  EXPECT_EQ(ini_strip(" \t\v\f\r\nx  y \n"), "x  y");
  EXPECT_EQ(ini_strip("\xA0x\xA0"), "\xA0x\xA0");  // no-break space is no white space
  // \xC4 stays as it is because C-locale lowering changes only ASCII A to Z.
  EXPECT_EQ(ini_lower("Version:BUILD_Datum-\xC4"), "version:build_datum-\xC4");
}

TEST(IniHash, IsOneAtATimeWithSignedBytes) {
  // With no bytes mixed in, the final shifts and adds act on 0 and leave it 0.
  EXPECT_EQ(ini_hash(""), 0u);
  EXPECT_EQ(ini_hash("a"), 0xCA2E9442u);
  EXPECT_EQ(ini_hash("The quick brown fox jumps over the lazy dog"), 0x519E91F5u);
  // The key is in the "section:key" form that the loader builds.
  EXPECT_EQ(ini_hash("version:build_version"), 0x81836BCAu);
  // 0x80 and 0xFF count as -128 and -1 (unsigned bytes would give 0xD19D12AC).
  EXPECT_EQ(ini_hash("\x80\xFF"), 0x00D2360Du);
}

TEST(IniDictionary, SetGetAndAppend) {
  auto d = ini_dict_new();
  // A null dictionary or key gives -1 or nullptr instead of being dereferenced.
  EXPECT_EQ(ini_dict_set(nullptr, "k", "v"), -1);
  EXPECT_EQ(ini_dict_set(d.get(), nullptr, "v"), -1);
  EXPECT_EQ(ini_dict_append(d.get(), nullptr, "v"), -1);
  EXPECT_EQ(ini_dict_get(d.get(), nullptr), nullptr);
  EXPECT_EQ(ini_dict_get(nullptr, "k"), nullptr);

  // A null value stores the key without text, as a section line does.
  ASSERT_EQ(ini_dict_set(d.get(), "section", nullptr), 0);
  EXPECT_EQ(ini_dict_get(d.get(), "section"), nullptr);  // present, no value
  ASSERT_EQ(ini_dict_set(d.get(), "section:key", "one"), 0);
  ASSERT_EQ(ini_dict_set(d.get(), "section:key", "two"), 0);  // replaces
  EXPECT_EQ(*ini_dict_get(d.get(), "section:key"), "two");
  EXPECT_EQ(ini_dict_get(d.get(), "Section:Key"), nullptr);  // callers lower-case
  // Two entries, "section" and "section:key": replacing a value adds no entry.
  EXPECT_EQ(d->count, 2);

  ASSERT_EQ(ini_dict_append(d.get(), "p:hex", ":01"), 0);
  ASSERT_EQ(ini_dict_append(d.get(), "p:hex", ":02"), 0);
  ASSERT_EQ(ini_dict_append(d.get(), "p:hex", nullptr), 0);  // leaves it
  EXPECT_EQ(*ini_dict_get(d.get(), "p:hex"), ":01\n:02");

  // A key that exists without text, or with empty text, takes the appended
  // text as it is: the joined lines never start with an empty line.
  ASSERT_EQ(ini_dict_append(d.get(), "section", ":03"), 0);
  EXPECT_EQ(*ini_dict_get(d.get(), "section"), ":03");
  ASSERT_EQ(ini_dict_set(d.get(), "empty", ""), 0);
  ASSERT_EQ(ini_dict_append(d.get(), "empty", ":04"), 0);
  EXPECT_EQ(*ini_dict_get(d.get(), "empty"), ":04");
}

TEST(IniDictionary, DoublesWhenFullAndFindsEveryKey) {
  auto d = ini_dict_new();
  // The table starts with 128 slots.
  EXPECT_EQ(d->size(), 128);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(ini_dict_set(d.get(), ("s:key" + std::to_string(i)).c_str(),
                           std::to_string(i * 7).c_str()),
              0);
    // After 128 inserts (i = 127) the table is full and still 128 slots.
    if (i == 127) {
      EXPECT_EQ(d->size(), 128);
    }
    // The 129th insert doubles it to 256; later the 257th (i = 256) doubles it to 512, the size
    // checked after the loop.
    if (i == 128) {
      EXPECT_EQ(d->size(), 256);
    }
  }
  EXPECT_EQ(d->size(), 512);
  EXPECT_EQ(d->count, 300);
  // Every key must still be found after both rehashes.
  for (int i = 0; i < 300; ++i) {
    const std::string* v = ini_dict_get(d.get(), ("s:key" + std::to_string(i)).c_str());
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(*v, std::to_string(i * 7));
  }
}

TEST_F(IniReaderTest, ReadsSectionsValuesAndHexLinesWhateverTheirCase) {
  // Names are lower-cased while values keep their case, and the quotes keep the ';' inside
  // tr_system from starting a comment.
  auto d = loadFile(
      "; comment\n"
      "# comment\n"
      "\n"
      "[VERSION]\n"
      "Build_Version = v0.0.9.60\n"
      "  tr_system = \"ZOLT; Quillon\"  \n"
      "[Program]\n"
      ":10000000AA\n"
      "   :10001000bb   \n"
      "[Data]\n"
      ":0100000001FE\n"
      "[program]\n"
      ":10002000CC\n");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(valueOf(d.get(), "version:build_version"), "v0.0.9.60");
  EXPECT_EQ(valueOf(d.get(), "version:tr_system"), "ZOLT; Quillon");
  // A second [Program] section appends to the same text after an LF.
  EXPECT_EQ(valueOf(d.get(), "program:hex"), ":10000000AA\n:10001000bb\n:10002000CC");
  EXPECT_EQ(valueOf(d.get(), "data:hex"), ":0100000001FE");
  EXPECT_EQ(valueOf(d.get(), "version"), "<none>");
  EXPECT_EQ(d->count, 7);  // 3 sections, 2 values, 2 hex keys
  EXPECT_EQ(messages_, "");
}

TEST_F(IniReaderTest, LinesBeforeAnySectionBelongToTheEmptySection) {
  auto d = loadFile(":AA\nkey = v\n[Program]\n:BB\n");
  ASSERT_NE(d, nullptr);
  // With no section yet the section name is empty, so keys start with ':'.
  EXPECT_EQ(valueOf(d.get(), ":hex"), ":AA");
  EXPECT_EQ(valueOf(d.get(), ":key"), "v");
  EXPECT_EQ(valueOf(d.get(), "program:hex"), ":BB");
}

TEST_F(IniReaderTest, HexSectionBeforeProgramLinesHoldsThemWithoutEmptyFirstLine) {
  // The section line makes "program:hex" a key without a value; the hex
  // lines of [Program] then become its text.
  auto d = loadFile("[Program:hex]\n[Program]\n:01\n:02\n");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(valueOf(d.get(), "program:hex"), ":01\n:02");
}

TEST_F(IniReaderTest, JoinsContinuationLinesAndCountsBothPhysicalLines) {
  // Physical lines: 1 [S], 2 key, 3 its continuation, 4 to 6 the long value, 7 "bad line", which
  // is the number the message must show.
  auto d = loadFile("[S]\nkey = abc\\\n   def\nlong = a\\\nb\\\r\nc\nbad line\n");
  ASSERT_NE(d, nullptr);
  // The leading spaces of the continuation line are kept inside the joined value.
  EXPECT_EQ(valueOf(d.get(), "s:key"), "abc   def");
  // The CR before LF is dropped, so "b\" still continues; the result is a + b + c.
  EXPECT_EQ(valueOf(d.get(), "s:long"), "abc");
  EXPECT_EQ(messages_, "iniparser: syntax error in " + path_ + " (7):\n-> bad line\n");
}

TEST_F(IniReaderTest, SyntaxErrorIsReportedAndSkippedWhereverItStands) {
  // The bad line stands once before and once after the good value; in both cases it is skipped and
  // the good value is still stored.
  for (const char* text : {"[S]\nbad\nk = v\n", "[S]\nk = v\nbad\n"}) {
    SCOPED_TRACE(text);
    messages_.clear();
    auto d = loadFile(text);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(valueOf(d.get(), "s:k"), "v");
    EXPECT_NE(messages_.find("syntax error"), std::string::npos);
  }
}

TEST_F(IniReaderTest, EmptyFileGivesEmptyDictionary) {
  auto d = loadFile("");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->count, 0);
  EXPECT_EQ(messages_, "");
}

TEST_F(IniReaderTest, MissingFileIsReported) {
  const std::string path = folder_.path() + "/absent.iff";
  // A file that cannot be opened gives null and one "cannot open" message.
  EXPECT_EQ(ini_load(path), nullptr);
  EXPECT_EQ(messages_, "iniparser: cannot open " + path + "\n");
}

TEST_F(IniReaderTest, LineLengthLimitIsTheSameForLfAndCrLf) {
  struct Case {
    size_t length;  // characters before the line end
    const char* lineEnd;
    bool last;  // the long line is the file's last line
    bool loads;
  };
  // At most 1022 characters before the line end are allowed whatever the ending, so the CR of CR
  // LF is not counted; the last cases check a final line with and without a line end.
  const Case cases[] = {
      {1022, "\n", false, true},   {1023, "\n", false, false},
      {1022, "\r\n", false, true}, {1023, "\r\n", false, false},
      {1022, "", true, true},      {1023, "", true, false},
      {1022, "\n", true, true},    {1023, "\r\n", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.last ? " last" : "") +
                 (std::string(c.lineEnd) == "\r\n" ? " CR LF" : ""));
    messages_.clear();
    // "key = " takes 6 of the counted characters, so 1022 gives 1016 x's.
    const std::string longLine = "key = " + std::string(c.length - 6, 'x');
    // Even when the long line has no ending, the section line still needs an LF.
    std::string text = "[S]" + std::string(c.lineEnd[0] ? c.lineEnd : "\n") + longLine + c.lineEnd;
    if (!c.last) text += "other = 1\n";
    auto d = loadFile(text);
    if (c.loads) {
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(valueOf(d.get(), "s:key").size(), c.length - 6);
      EXPECT_EQ(messages_, "");
    } else {
      EXPECT_EQ(d, nullptr);
      EXPECT_EQ(messages_, "iniparser: input line too long in " + path_ + " (2)\n");
    }
  }
}

TEST_F(IniReaderTest, ContinuedLineSharesTheLimit) {
  // Both physical lines fit, but together they pass 1022 characters.
  const std::string first = "key = " + std::string(600, 'a') + "\\\n";
  EXPECT_EQ(loadFile("[S]\n" + first + std::string(500, 'b') + "\n"), nullptr);
  EXPECT_EQ(messages_, "iniparser: input line too long in " + path_ + " (3)\n");
  // 606 + 400 = 1006 fits, and the value is the two parts joined.
  auto d = loadFile("[S]\n" + first + std::string(400, 'b') + "\n");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(valueOf(d.get(), "s:key"), std::string(600, 'a') + std::string(400, 'b'));
}

TEST_F(IniReaderTest, NulEndsALineAndANulFirstLineIsEmpty) {
  // A NUL cuts a line short: "\0garbage" reads as empty and " junk" is dropped after "k = v".
  const std::string text = std::string("[S]\n") + '\0' + "garbage\n" + "k = v" + '\0' +
                           " junk\n" + '\0' + "\n" + '\0';
  auto d = loadFile(text);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(valueOf(d.get(), "s:k"), "v");
  // Only the section and s:k are stored, so the count is 2.
  EXPECT_EQ(d->count, 2);
  EXPECT_EQ(messages_, "");
}

TEST_F(IniReaderTest, LongSectionAndKeyNamesNeedNoFixedBuffer) {
  // Each line here stays under 1022 characters: 1002 for the section, 1004 for the key line.
  const std::string section(1000, 's');
  const std::string key(1000, 'k');
  auto d = loadFile("[" + section + "]\n" + key + " = v\n:01\n");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(valueOf(d.get(), (section + ":" + key).c_str()), "v");
  EXPECT_EQ(valueOf(d.get(), (section + ":hex").c_str()), ":01");
}

TEST_F(IniReaderTest, LoneCharacterLinesAreSkipped) {
  // A line holding one character and no line end (as at the end of a file)
  // counts as nothing, like a lone LF.
  auto d = loadFile("[S]\nk = v\n\n\nx");
  ASSERT_NE(d, nullptr);
  // The section and s:k are the only entries, so the trailing "x" stored nothing.
  EXPECT_EQ(d->count, 2);
  EXPECT_EQ(messages_, "");
}

}  // namespace
}  // namespace qelgui
