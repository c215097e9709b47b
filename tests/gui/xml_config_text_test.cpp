// The text below a configuration file's XML structure: a value element's
// text with its references resolved as the XML reader's own reading resolves
// them (checked against that reading itself), the encodings a file's bytes
// are told apart by, UTF-16 made into UTF-8, and names as messages show them.
#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "gui/xml_config_text.h"

namespace qelgui::xmlconfig {
namespace {

// The text of <a>body</a> as the XML reader's own reading gives it (entities
// processed, white space collapsed), and as ValueText gives it from the
// reader's raw text. "<error>" when the body is no element's content.
std::string LibraryText(const std::string& body) {
  const std::string file = "<a>" + body + "</a>";
  tinyxml2::XMLDocument doc(true, tinyxml2::COLLAPSE_WHITESPACE);
  if (doc.Parse(file.data(), file.size()) != tinyxml2::XML_SUCCESS) return "<error>";
  const char* text = doc.FirstChildElement()->GetText();
  return text ? text : "";
}

std::string OwnText(const std::string& body) {
  const std::string file = "<a>" + body + "</a>";
  tinyxml2::XMLDocument doc(false, tinyxml2::PRESERVE_WHITESPACE);
  if (doc.Parse(file.data(), file.size()) != tinyxml2::XML_SUCCESS) return "<error>";
  const tinyxml2::XMLNode* first = doc.FirstChildElement()->FirstChild();
  const tinyxml2::XMLText* text = first ? first->ToText() : nullptr;
  if (!text) return "";
  return ValueText(text->Value(), std::strlen(text->Value()), text->CData());
}

TEST(XmlConfigText, ReferencesAndWhiteSpaceAsTheReaderResolvesThem) {
  struct Case {
    const char* body;
    std::string text;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"  a \t\r\n b  ", "a b"},
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"&#65;&#x42;&#x6a;", "ABj"},
      {"&#233;", "\xC3\xA9"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"a&#32;&#32;&#32;b&#10;", "a b"},          // references to blanks collapse with the others
      {"&#65", "&#65"},                           // no ";"
      {"&#6 5;", "&#6 5;"},                        // not digits alone
      {"&#x4G;", "&#x4G;"},
      {"&#X41;", "&#X41;"},                        // "X" is no hexadecimal mark to the reader
      {"&#12#65;", "A"},                           // the reader reads back from ";" to the nearest "#"
      {"&#xZZx41;", "A"},                          // and to the nearest "x"
      {"&#&#&#65;", "A"},                          // so "&#" before it are swallowed
      {"a&#", "a#"},                               // "&#" at the end: the reader drops the "&"
      {"a&#x", "a&#x"},
      {"a&#;b", "a"},                              // the character 0 ends the text
      {"a&#x100000000;b", "a"},                    // so does a value that wraps to 0
      {"&#2097152;x", "x"},                        // one past what the reader writes: dropped
      {"&foo; &lt &am;p &", "&foo; &lt &am;p &"},  // other "&" are kept
      {"<![CDATA[ &amp;  a\r\nb ]]>", " &amp;  a\nb "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(OwnText(c.body), c.text);
    EXPECT_EQ(LibraryText(c.body), c.text);
  }
  // Where the reader goes wrong: an "&" that starts no reference, after the
  // text has grown shorter (a reference, a Windows line end), becomes a byte
  // of the text as it stood before ("& m b", "a bbc"). It is kept as the "&"
  // it is.
  EXPECT_EQ(OwnText("&amp; & b"), "& & b");
  EXPECT_EQ(OwnText("a\r\nb&c"), "a b&c");
}

// Whether two long texts are the same, naming the first difference (not
// the texts).
::testing::AssertionResult Same(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return ::testing::AssertionFailure() << "lengths " << a.size() << " and " << b.size() << ", first difference at "
                                       << i << ": [" << a.substr(i, 20) << "] against [" << b.substr(i, 20) << "]";
}

// Texts made of the pieces references are made of, each read both ways.
// An "&" that starts no reference comes only before the text has grown
// shorter (see above).
TEST(XmlConfigText, GeneratedTextsReadAsTheReaderReadsThem) {
  const char plain[] = "#x;0123456789aAfFgGX \t\r\nlmpqtuos>\"'";
  const char inReference[] = "#x;0123456789aAfFgGX \n";
  const char* const known[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
  const char* const unknown[] = {"&", "&lt", "&foo;", "&am", "& "};
  std::mt19937 random(20261215);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  int differ = 0;
  for (int n = 0; n < 200000; ++n) {
    std::string body;
    for (size_t i = pick(4); i > 0; --i) {
      const char c = plain[pick(sizeof plain - 1)];
      if (pick(2) == 0) {
        body += unknown[pick(5)];
      } else if (c != '\r' && c != '\n' && c != ';') {
        body += c;
      }
    }
    for (size_t i = pick(24); i > 0; --i) {
      const size_t kind = pick(8);
      if (kind < 2) {
        body += kind == 0 ? "&#" : "&#x";
        for (size_t j = pick(7); j > 0; --j) body += inReference[pick(sizeof inReference - 1)];
      } else if (kind == 2) {
        body += known[pick(5)];
      } else {
        body += plain[pick(sizeof plain - 1)];
      }
    }
    if (n % 7 == 0) body = "<![CDATA[" + body + "]]>";
    if (OwnText(body) != LibraryText(body) && ++differ <= 5) {
      ADD_FAILURE() << "[" << body << "]: " << OwnText(body) << " against " << LibraryText(body);
    }
  }
  EXPECT_EQ(differ, 0);
}

// Texts of "&#" far from a ";": the reader's own reading looks for the ";"
// over the rest of the text for each of them. Read whole, as that reading
// gives them (16 KiB: the library's reading takes a moment already).
TEST(XmlConfigText, LongTextsOfReferencesReadAsTheReaderReadsThem) {
  std::string refs;
  while (refs.size() < 16384) refs += "&#";
  const std::string digits(30000, '7');
  const std::string bodies[] = {refs, refs + "65;", refs + "x" + digits + ";", "&#" + digits + "a;" + refs,
                                refs + "&#x" + digits + ";b", refs + " " + refs};
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(body.size() - 20));
    EXPECT_TRUE(Same(OwnText(body), LibraryText(body)));
  }
  // Every "&" stays but the last, which the reader drops; a ";" at the end
  // makes the whole text one reference.
  EXPECT_TRUE(Same(OwnText(refs), refs.substr(0, refs.size() - 2) + "#"));
  EXPECT_EQ(OwnText(refs + "65;"), "A");
}

std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes;
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

TEST(XmlConfigText, EncodingsAreToldApartByTheirFirstBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    Encoding encoding;
  };
  const Case cases[] = {
      {"UTF-8", "<?xml version=\"1.0\" ?>", Encoding::kEightBit},
      {"UTF-8 with its mark", "\xEF\xBB\xBF<a/>", Encoding::kEightBit},
      {"one byte", "<", Encoding::kEightBit},
      {"empty", "", Encoding::kEightBit},
      {"UTF-16 LE with its mark", Utf16(u"\uFEFF<a/>", false), Encoding::kUtf16Le},
      {"UTF-16 BE with its mark", Utf16(u"\uFEFF<a/>", true), Encoding::kUtf16Be},
      {"UTF-16 LE", Utf16(u"<a/>", false), Encoding::kUtf16Le},
      {"UTF-16 BE", Utf16(u"\n<a/>", true), Encoding::kUtf16Be},
      {"UTF-32 LE with its mark", std::string("\xFF\xFE\0\0<\0\0\0", 8), Encoding::kUtf32Le},
      {"UTF-32 BE with its mark", std::string("\0\0\xFE\xFF\0\0\0<", 8), Encoding::kUtf32Be},
      {"UTF-32 LE", std::string("<\0\0\0a\0\0\0", 8), Encoding::kUtf32Le},
      {"UTF-32 BE", std::string("\0\0\0<\0\0\0a", 8), Encoding::kUtf32Be},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodingOf(c.bytes), c.encoding);
  }
}

TEST(XmlConfigText, Utf16BecomesUtf8LineByLine) {
  const std::u16string text = u"\uFEFF<a>\r\n\u00E9\u20AC\U0001F600</a>\n";
  const std::string utf8 = "\xEF\xBB\xBF<a>\r\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</a>\n";
  for (bool bigEndian : {false, true}) {
    std::string out;
    int line = 0;
    ASSERT_TRUE(Utf16ToUtf8(Utf16(text, bigEndian), bigEndian, &out, &line));
    EXPECT_EQ(out, utf8);
  }
  struct Broken {
    const char* name;
    std::string bytes;
    int line;
  };
  const Broken broken[] = {
      {"a high half alone", Utf16(u"<a>\n\n", false) + std::string("\x3D\xD8", 2) + Utf16(u"x", false), 3},
      {"a low half alone", Utf16(u"\n", false) + std::string("\x00\xDE", 2), 2},
      {"a high half at the end", Utf16(u"<a/>", false) + std::string("\x3D\xD8", 2), 1},
      {"a last byte alone", Utf16(u"<a/>\n", false) + "<", 2},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.name);
    std::string out;
    int line = 0;
    EXPECT_FALSE(Utf16ToUtf8(b.bytes, false, &out, &line));
    EXPECT_EQ(line, b.line);
  }
}

TEST(XmlConfigText, NamesAreCutWhereACharacterStarts) {
  const std::string e = "\xC3\xA9";  // é
  EXPECT_EQ(ShownName("Sniffing"), "Sniffing");
  EXPECT_EQ(ShownName(std::string(40, 'n')), std::string(40, 'n'));
  EXPECT_EQ(ShownName(std::string(41, 'n')), std::string(40, 'n') + "...");
  // Forty characters, whatever their bytes; never half of one.
  EXPECT_EQ(ShownName(std::string(39, 'n') + e + "nnn"), std::string(39, 'n') + e + "...");
  const std::string fortyExactly = std::string(20, 'n') + e + e + std::string(18, 'n');
  EXPECT_EQ(ShownName(fortyExactly), fortyExactly);
  std::string many;
  for (int i = 0; i < 50; ++i) many += e;
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += e;
  EXPECT_EQ(ShownName(many), forty + "...");
  // A name that is no UTF-8 (an 8-bit file) counts bytes.
  EXPECT_EQ(ShownName(std::string(45, '\xE9')), std::string(40, '\xE9') + "...");
  EXPECT_EQ(ShownName("a\tb\x7F"), "a?b?");
}

}  // namespace
}  // namespace qelgui::xmlconfig
