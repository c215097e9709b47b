// The configuration file without the pages: the printed bytes against golden
// files, what the reader makes of hand-written files (forms of layout, missing
// and empty elements, malformed and empty files, the VLAN rows a file has),
// and reading and replacing a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/xml_config_format.h"
#include "gui/xml_config_io.h"
#include "gui/xml_config_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xml_attributes.h"

namespace qelgui::xmlconfig {
namespace {

std::string Golden(const char* name) {
  std::ifstream in(std::string(ZQ_TESTS_DIR) + "/gui/xml_config_golden/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Flag(bool b) { return b ? "true" : "false"; }

std::vector<std::string> Labels(size_t rows) {
  std::vector<std::string> labels;
  for (size_t r = 1; r <= rows; ++r) labels.push_back(std::to_string(r));
  return labels;
}

// The values of all_sections.xml (see make_golden.py).
std::vector<Section> GoldenSections() {
  Section port = PortConfigLayout();
  const char* portTexts[kPortConfigValues] = {"auto", "100Mbps", "force", "10Mbps", "false", "full", "auto", "100Mbps"};
  for (size_t i = 0; i < kPortConfigValues; ++i) port.values[i].text = portTexts[i];

  Section sniffing = SniffingLayout();
  const char* sniffTexts[kSniffingValues] = {"ZOLT2", "TX only", "off", "RX only", "TX and RX"};
  for (size_t i = 0; i < kSniffingValues; ++i) sniffing.values[i].text = sniffTexts[i];

  Section vlan = VlanLayout(Labels(32), 32);
  const VlanIndex at{32, 32};
  auto& v = vlan.values;
  for (size_t r = 0; r < 4; ++r) {
    for (size_t c = 0; c < 4; ++c) v[at.Matrix(r, c)].text = Flag((r + c) % 2 == 0);
  }
  for (size_t r = 0; r < 32; ++r) {
    for (size_t i = 0; i < kMacAddress; ++i) v[at.StaticMac(r, StaticMacField(i))].text = Flag((r + i) % 3 == 0);
    char mac[18];
    std::snprintf(mac, sizeof mac, "02:00:00:00:00:%02zX", r);
    v[at.StaticMac(r, kMacAddress)].text = r % 4 == 0 ? mac : "";
    v[at.StaticMac(r, kEntryValid)].text = Flag(r % 4 == 0);
    v[at.StaticMac(r, kEntryFid)].text = r % 8 == 0 ? std::to_string(r + 3) : "";
    v[at.StaticMac(r, kEntryUseFid)].text = Flag(r % 8 == 0);
  }
  v[at.Vlan8021Q()].text = "true";
  for (size_t r = 0; r < 4; ++r) {
    v[at.Port(r, kPvid)].text = std::to_string(r + 1);
    for (size_t i = 0; i < 4; ++i) v[at.Port(r, PortField(kInsertTag + i))].text = Flag((r + i) % 2 == 1);
  }
  for (size_t r = 0; r < 32; ++r) {
    v[at.VlanRow(r, kVlanValid)].text = Flag(r < 3);
    v[at.VlanRow(r, kVid)].text = r != 3 ? std::to_string(100 + r) : "";
    v[at.VlanRow(r, kFid)].text = std::to_string(r % 16);
    for (size_t i = 0; i < 4; ++i) v[at.VlanRow(r, VlanRowField(kVlanZolt1 + i))].text = Flag((r + i) % 2 == 0);
  }

  Section life = LifeCycleLayout();
  const char* lifeTexts[kLifeCycleValues] = {
      "Listen only", "Advanced settings", "5",     "3",    "17",   "2",     "false", "true",
      "true",        "false",             "4",     "ETH_ON & CAN", "5000", "20", "",  "false",
      "true",        "true",              "false", "7FF",  "1A",   "<&>"};
  for (size_t i = 0; i < kLifeCycleValues; ++i) life.values[i].text = lifeTexts[i];
  return {port, sniffing, vlan, life};
}

TEST(XmlConfigFormat, PrintsTheGoldenFiles) {
  std::vector<Section> all = GoldenSections();
  ASSERT_FALSE(Golden("all_sections.xml").empty());
  EXPECT_EQ(PrintConfig({all[1]}), Golden("sniffing_only.xml"));
  EXPECT_EQ(PrintConfig(all), Golden("all_sections.xml"));
  // The declaration alone when no section is chosen.
  EXPECT_EQ(PrintConfig({}), "<?xml version=\"1.0\" ?>\n");
}

TEST(XmlConfigFormat, ReadsBackWhatItPrints) {
  const std::vector<Section> all = GoldenSections();
  const ConfigDocument document(Golden("all_sections.xml"));
  for (const Section& written : all) {
    Section read = written.name == kVlanSection ? VlanLayout(Labels(32), 32) : written;
    for (Value& value : read.values) value.text.reset();
    ASSERT_TRUE(document.ReadSection(read)) << written.name;
    for (size_t i = 0; i < written.values.size(); ++i) {
      EXPECT_EQ(read.values[i].text, written.values[i].text) << written.name << " value " << i;
    }
  }
}

// A file written before the static MAC rows had their entry fields: the six
// elements of each row read as before, the three later ones are missing.
TEST(XmlConfigFormat, AFileWithSixStaticMacFieldsReadsAsBefore) {
  const std::vector<Section> all = GoldenSections();
  const Section& written = all[2];
  const VlanIndex at{32, 32};
  Section read = VlanLayout(Labels(32), 32);
  ASSERT_TRUE(ConfigDocument(Golden("vlan_six_mac_fields.xml")).ReadSection(read));
  for (size_t r = 0; r < 32; ++r) {
    for (size_t f = 0; f < kStaticMacFields; ++f) {
      const size_t i = at.StaticMac(r, StaticMacField(f));
      EXPECT_EQ(read.values[i].text, f <= kMacAddress ? written.values[i].text : Text()) << "T" << r + 1 << " " << f;
    }
  }
  for (size_t i = at.Vlan8021Q(); i < at.Count(); ++i) EXPECT_EQ(read.values[i].text, written.values[i].text) << i;
  // And the golden file's rows carry them after MAC_Address, the first six
  // unchanged.
  EXPECT_NE(Golden("all_sections.xml")
                .find("            <MAC_Address>02:00:00:00:00:00</MAC_Address>\n"
                      "            <Entry_Valid>true</Entry_Valid>\n"
                      "            <FID>3</FID>\n"
                      "            <Use_FID>true</Use_FID>\n"
                      "        </T1>\n"),
            std::string::npos);
}

TEST(XmlConfigFormat, RowNames) {
  EXPECT_EQ(staticMacRowName("1"), "T1");
  EXPECT_EQ(staticMacRowName("32"), "T32");
  EXPECT_EQ(vlanRowName(0), "V0");
  EXPECT_EQ(vlanRowName(31), "V31");
  // A grid without rows still writes its group element.
  const std::string empty = PrintConfig({VlanLayout({}, 0)});
  EXPECT_NE(empty.find("    <Static_Mac/>\n"), std::string::npos);
  EXPECT_NE(empty.find("    <Vlan_Tabelle2/>\n"), std::string::npos);
}

// What the reader gives for the Sniffing section of a hand-written file.
struct ReadCase {
  const char* name;
  std::string file;
  bool found;
  std::vector<Text> texts;  // Sniffing_on_port, ZOLT1, ZOLT2, BaseTx, USB
};

TEST(XmlConfigFormat, ReaderTable) {
  const Text none;
  const ReadCase cases[] = {
      {"missing and empty elements", "<Sniffing><ZOLT1></ZOLT1><ZOLT2/><USB>off</USB></Sniffing>", true,
       {none, "", "", none, "off"}},
      {"whitespace collapsed", "<Sniffing>\n <BaseTx>   RX    only  </BaseTx>\n</Sniffing>", true,
       {none, none, none, "RX only", none}},
      {"CR LF and indented", "<?xml version=\"1.0\" ?>\r\n<Sniffing>\r\n\t\t<USB>\r\n TX and RX\r\n</USB>\r\n</Sniffing>\r\n",
       true, {none, none, none, none, "TX and RX"}},
      {"order and unknown elements do not matter",
       "<Other><USB>x</USB></Other><Sniffing><USB>off</USB><Extra>1</Extra><Sniffing_on_port>USB</Sniffing_on_port>"
       "</Sniffing>",
       true, {"USB", none, none, none, "off"}},
      {"the first element of a name counts",
       "<Sniffing><ZOLT1>a</ZOLT1><ZOLT1>b</ZOLT1></Sniffing><Sniffing><ZOLT2>c</ZOLT2></Sniffing>", true,
       {none, "a", none, none, none}},
      {"text only from a first text child", "<Sniffing><ZOLT1><X/>after</ZOLT1><ZOLT2>t<X/></ZOLT2></Sniffing>",
       true, {none, "", "t", none, none}},
      {"entities", "<Sniffing><ZOLT1>a &amp; b &lt;c&gt;</ZOLT1></Sniffing>", true, {none, "a & b <c>", none, none, none}},
      {"a section nested elsewhere is not one", "<Top><Sniffing><ZOLT1>x</ZOLT1></Sniffing></Top>", false, {}},
      {"empty file", "", false, {}},
      {"not XML", "this is no XML file", false, {}},
      {"byte-order mark", "\xEF\xBB\xBF<Sniffing><USB>off</USB></Sniffing>", true, {none, none, none, none, "off"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Section section = SniffingLayout();
    for (Value& value : section.values) value.text = "before";
    ASSERT_EQ(ConfigDocument(c.file).ReadSection(section), c.found);
    if (!c.found) {
      for (const Value& value : section.values) EXPECT_EQ(value.text, Text("before"));
      continue;
    }
    for (size_t i = 0; i < kSniffingValues; ++i) EXPECT_EQ(section.values[i].text, c.texts[i]) << i;
  }
}

TEST(XmlConfigFormat, AMalformedFileKeepsTheSectionsFinishedBeforeTheFault) {
  const std::string good = Golden("all_sections.xml");
  // Cut inside the VLAN section: Port_config and Sniffing stand, VLAN and
  // LifeCycle are gone.
  const std::string cut = good.substr(0, good.find("<Vlan_Tabelle1>"));
  const ConfigDocument document(cut);
  Section port = PortConfigLayout(), sniffing = SniffingLayout(), vlan = VlanLayout(Labels(32), 32),
          life = LifeCycleLayout();
  EXPECT_TRUE(document.ReadSection(port));
  EXPECT_TRUE(document.ReadSection(sniffing));
  EXPECT_FALSE(document.ReadSection(vlan));
  EXPECT_FALSE(document.ReadSection(life));
  EXPECT_EQ(port.values[kZolt2Flow].text, Text("force"));
  EXPECT_EQ(sniffing.values[kUsbMirror].text, Text("TX and RX"));

  // A fault after a whole section: the section before it still reads.
  const ConfigDocument broken("<Sniffing><USB>off</USB></Sniffing><LifeCycle><Mask>1</Mask></Wrong>");
  Section s = SniffingLayout(), l = LifeCycleLayout();
  EXPECT_TRUE(broken.ReadSection(s));
  EXPECT_FALSE(broken.ReadSection(l));
}

// Whether a file was read whole, and where the reader found its fault: what
// a load reports.
TEST(XmlConfigFormat, TheDocumentSaysWhetherTheFileWasWellFormed) {
  struct Case {
    const char* name;
    std::string file;
    bool wellFormed;
    int faultLine;
  };
  const Case cases[] = {
      {"golden", Golden("all_sections.xml"), true, 0},
      {"declaration only", "<?xml version=\"1.0\" ?>\n", true, 0},
      {"empty", "", false, 0},
      {"blanks only", " \n ", false, 0},
      {"text", "this is no XML file", false, 1},
      {"elements left open: the innermost", "<?xml version=\"1.0\" ?>\n<Sniffing/>\n<VLAN>\n<V0>", false, 4},
      {"a wrong end tag: the element it ends", "<Sniffing>\n</Wrong>", false, 1},
      // The reader would end the file at a NUL byte without a word.
      {"a NUL between sections", std::string("<Sniffing/>\n\0<VLAN/>\n", 22), false, 2},
      {"a NUL after the last", std::string("<Sniffing/>\n\n\0\0", 15), false, 3},
      {"a NUL first", std::string("\0<Sniffing/>", 12), false, 1},
      {"a NUL in an element: the element", std::string("<Sniffing>\n<USB>\0</USB></Sniffing>", 34), false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConfigDocument document(c.file);
    EXPECT_EQ(document.WellFormed(), c.wellFormed);
    EXPECT_EQ(document.FaultLine(), c.faultLine);
    EXPECT_FALSE(document.NestedTooDeep());
    EXPECT_EQ(document.Refusal(), "");
  }
  // The sections before a NUL are read, none after it.
  const ConfigDocument nul(std::string("<Sniffing><USB>off</USB></Sniffing>\n\0<VLAN/>", 45));
  Section sniffing = SniffingLayout();
  EXPECT_TRUE(nul.ReadSection(sniffing));
  EXPECT_EQ(sniffing.values[kUsbMirror].text, Text("off"));
  EXPECT_FALSE(nul.HasSection(kVlanSection));
}

std::string Utf16(const std::string& ascii, bool bigEndian, bool mark) {
  std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (char c : ascii) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}

// UTF-16 text, as editors save it ("Unicode"), reads as the same text in
// UTF-8; what the reader cannot take is refused saying what the file is.
TEST(XmlConfigFormat, Utf16FilesAreReadAndOtherEncodingsNamed) {
  const std::string file = Golden("sniffing_only.xml");
  Section expected = SniffingLayout();
  ASSERT_TRUE(ConfigDocument(file).ReadSection(expected));
  ASSERT_EQ(expected.values[kBaseTxMirror].text, Text("RX only"));
  for (bool bigEndian : {false, true}) {
    for (bool mark : {false, true}) {
      SCOPED_TRACE(std::string(bigEndian ? "BE" : "LE") + (mark ? " with its mark" : ""));
      const ConfigDocument document(Utf16(file, bigEndian, mark));
      EXPECT_EQ(document.Refusal(), "");
      EXPECT_TRUE(document.WellFormed());
      Section read = SniffingLayout();
      ASSERT_TRUE(document.ReadSection(read));
      for (size_t i = 0; i < kSniffingValues; ++i) EXPECT_EQ(read.values[i].text, expected.values[i].text) << i;
    }
  }
  // Characters past ASCII, a fault's line as in the text.
  const std::string text = "\xFF\xFE" + Utf16("<Sniffing><USB>", false, false) + std::string("\xE9\0\xAC\x20", 4) +
                           Utf16("</USB></Sniffing>\n\n<VLAN>", false, false);
  const ConfigDocument accented(text);
  Section read = SniffingLayout();
  ASSERT_TRUE(accented.ReadSection(read));
  EXPECT_EQ(read.values[kUsbMirror].text, Text("\xC3\xA9\xE2\x82\xAC"));
  EXPECT_FALSE(accented.WellFormed());
  EXPECT_EQ(accented.FaultLine(), 3);

  struct Refused {
    const char* name;
    std::string file;
    std::string refusal;
  };
  const std::string utf32 =
      "It is UTF-32 text. Configuration files are read as UTF-8 or UTF-16 text: save it as UTF-8.";
  auto broken = [](int line) {
    return "It is UTF-16 text, but a character on line " + std::to_string(line) +
           " is broken (half of a pair, or a last byte alone).";
  };
  std::string utf32le, utf32be;
  for (char c : std::string("<Sniffing/>")) {
    utf32le += std::string{c, '\0', '\0', '\0'};
    utf32be += std::string{'\0', '\0', '\0', c};
  }
  const Refused refused[] = {
      {"UTF-32 LE", utf32le, utf32},
      {"UTF-32 BE", utf32be, utf32},
      {"UTF-32 LE with its mark", std::string("\xFF\xFE\0\0", 4) + utf32le, utf32},
      {"UTF-16, half of a pair", Utf16("<Sniffing>\n<USB>", false, true) + std::string("\x01\xD8", 2) +
                                     Utf16("</USB></Sniffing>", false, false),
       broken(2)},
      {"UTF-16, a last byte alone", Utf16("<Sniffing/>\n\n", true, false) + "\n", broken(3)},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    const ConfigDocument document(r.file);
    EXPECT_EQ(document.Refusal(), r.refusal);
    EXPECT_FALSE(document.WellFormed());
    EXPECT_FALSE(document.HasSection(kSniffingSection));
  }
}

// The reader reads no deeper than kMostEnclosingElements: an element nested
// deeper ends the reading there, as a fault does, and says so; the sections
// finished before it are read.
TEST(XmlConfigFormat, AnElementNestedTooDeepEndsTheReadingThere) {
  auto nested = [](int elements) {
    std::string open, close;
    for (int i = 0; i < elements; ++i) {
      open += "<Deep>\n";
      close += "</Deep>";
    }
    return open + close;
  };
  const std::string sniffing = "<Sniffing><USB>off</USB></Sniffing>\n";
  struct Case {
    const char* name;
    std::string file;
    bool tooDeep;
    int faultLine;
    bool sniffingRead;
  };
  ASSERT_EQ(kMostEnclosingElements, 97);
  const Case cases[] = {
      {"inside 97 others", sniffing + nested(98), false, 0, true},
      {"inside 98: the element", sniffing + nested(99), true, 100, true},
      {"ten thousand deep, first", nested(10000), true, 99, false},
      {"ten thousand deep, after a section", sniffing + "<VLAN>\n" + nested(10000), true, 100, true},
      {"within a section", "<Sniffing>\n<USB>off</USB>\n" + nested(10000) + "</Sniffing>", true, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConfigDocument document(c.file);
    EXPECT_EQ(document.Refusal(), "");
    EXPECT_EQ(document.NestedTooDeep(), c.tooDeep);
    EXPECT_EQ(document.WellFormed(), !c.tooDeep);
    EXPECT_EQ(document.FaultLine(), c.faultLine);
    Section read = SniffingLayout();
    EXPECT_EQ(document.ReadSection(read), c.sniffingRead);
  }
}

// Rows of the static MAC and VLAN tables that a reading laid out for the
// grids does not take: names no row of the grid has (a leading zero, past
// the static MAC grid, not a row name at all) and a name given a second
// time. VLAN rows past the table are counted by VlanRows instead.
TEST(XmlConfigFormat, TheRowsAReadingDoesNotTakeAreNamed) {
  auto vlan = [](const std::string& staticMac, const std::string& vlanRows) {
    return "<VLAN><Static_Mac>" + staticMac + "</Static_Mac><Vlan_Tabelle2>" + vlanRows +
           "</Vlan_Tabelle2></VLAN>";
  };
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> staticMac, vlanRows;  // as shown
    size_t staticMacCount, vlanCount;
  };
  std::string manyBad;
  for (int i = 0; i < 25; ++i) manyBad += "<V0" + std::to_string(i) + "/>";
  const Case cases[] = {
      {"every row read", Golden("all_sections.xml"), {}, {}, 0, 0},
      {"leading zeros", vlan("", "<V00/><V0/><V01/>"), {}, {"V00", "V01"}, 0, 2},
      {"no row names", vlan("<T/><Note/>", "<V/><Vx/><V-1/><v5/><V1a/>"), {"T", "Note"},
       {"V", "Vx", "V-1", "v5", "V1a"}, 2, 5},
      {"past the static MAC grid", vlan("<T1/><T33/><T0/><T99999999999999999999/>", ""), {"T33", "T0",
       "T99999999999999999999"}, {}, 3, 0},
      {"a second time", vlan("<T3/><T3/>", "<V2/><V2/><V2/>"), {"T3 (a second time)"},
       {"V2 (a second time)", "V2 (a second time)"}, 1, 2},
      {"past the VLAN table: counted apart", vlan("", "<V4096/><V4096/><V99999999999999999999/>"), {}, {}, 0, 0},
      {"the first ten and a count", vlan("", manyBad), {}, {"V00", "V01", "V02", "V03", "V04", "V05", "V06",
       "V07", "V08", "V09"}, 0, 25},
      {"a long name, cut", vlan("<T" + std::string(60, '7') + "/>", ""),
       {"T" + std::string(39, '7') + "..."}, {}, 1, 0},
      {"rows elsewhere are no table's", "<VLAN><Other><V00/></Other></VLAN><Vlan_Tabelle2><V00/></Vlan_Tabelle2>",
       {}, {}, 0, 0},
  };
  std::vector<std::string> labels;
  for (int r = 1; r <= 32; ++r) labels.push_back(std::to_string(r));
  const Section layout = VlanLayout(labels, 32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConfigDocument document(c.file);
    const UnreadRows staticMac = document.UnreadStaticMacRows(layout);
    const UnreadRows vlanRows = document.UnreadVlanRows(layout, 4096);
    EXPECT_EQ(staticMac.shown, c.staticMac);
    EXPECT_EQ(staticMac.count, c.staticMacCount);
    EXPECT_EQ(vlanRows.shown, c.vlanRows);
    EXPECT_EQ(vlanRows.count, c.vlanCount);
    EXPECT_EQ(staticMac.firstRow, "T1");
    EXPECT_EQ(staticMac.lastRow, "T32");
    EXPECT_EQ(vlanRows.firstRow, "V0");
    EXPECT_EQ(vlanRows.lastRow, "V31");
  }
}

// A million row elements: the reading takes each of the grid's rows from
// its own element and names none as unread (the count of the rows past
// the table is VlanRows').
TEST(XmlConfigFormat, AMillionRowsAreReadRowByRow) {
  std::string file = "<VLAN><Vlan_Tabelle2>";
  for (int r = 0; r < 1000000; ++r) {
    const std::string name = "V" + std::to_string(r);
    file += r % 1000 == 7 ? "<" + name + "><VID>" + std::to_string(r % 4096) + "</VID></" + name + ">"
                          : "<" + name + "/>";
  }
  file += "</Vlan_Tabelle2></VLAN>";
  const ConfigDocument document(file);
  ASSERT_TRUE(document.WellFormed());
  EXPECT_EQ(document.VlanRows(), 1000000u);
  EXPECT_EQ(document.LastVlanRowName(), "V999999");
  Section section = VlanLayout({}, 4096);
  const VlanIndex at{0, 4096};
  ASSERT_TRUE(document.ReadSection(section));
  for (size_t r = 0; r < 4096; ++r) {
    EXPECT_EQ(section.values[at.VlanRow(r, kVid)].text, r % 1000 == 7 ? Text(std::to_string(r)) : Text())
        << "V" << r;
    EXPECT_EQ(section.values[at.VlanRow(r, kFid)].text, Text()) << "V" << r;
  }
  EXPECT_EQ(document.UnreadVlanRows(section, 4096).count, 0u);
}

// The VLAN rows a file has: one more than the highest row index named as the
// writer names rows; a file cannot make the count grow without bound. The
// highest row's name as the file spells it, however many digits it has (what
// a message names). And whether it has a VLAN section at all (a section
// without rows sizes the grid, a file without the section leaves it).
TEST(XmlConfigFormat, TheFilesVlanRowsAreCountedByTheirNames) {
  auto table = [](const std::string& rows) { return "<VLAN><Vlan_Tabelle2>" + rows + "</Vlan_Tabelle2></VLAN>"; };
  std::string digits400;
  for (int i = 0; i < 40; ++i) digits400 += "1234567890";
  struct Case {
    const char* name;
    std::string file;
    size_t rows;
    bool vlanSection;
    std::string last;
  };
  const Case cases[] = {
      {"golden", Golden("all_sections.xml"), 32, true, "V31"},
      {"no VLAN section", Golden("sniffing_only.xml"), 0, false, ""},
      {"an empty table", table(""), 0, true, ""},
      {"a VLAN section without a table", "<VLAN><Vlan_802.1Q>true</Vlan_802.1Q></VLAN>", 0, true, ""},
      {"V0 only", table("<V0/>"), 1, true, "V0"},
      {"a gap", table("<V0/><V39/><V5/>"), 40, true, "V39"},
      {"other names", table("<V1/><V007/><V-9/><Vx/><W50/><V/><V12a/><v60/>"), 2, true, "V1"},
      {"a table nested elsewhere", "<VLAN><Other><Vlan_Tabelle2><V9/></Vlan_Tabelle2></Other></VLAN>", 0, true, ""},
      {"the first VLAN section counts", "<VLAN/>" + table("<V3/>"), 0, true, ""},
      {"a VLAN section nested elsewhere", "<Top>" + table("<V3/>") + "</Top>", 0, false, ""},
      {"an index past the count's end", table("<V4100/><V99999999999999999999999/>"), kMaxCountedVlanRows, true,
       "V99999999999999999999999"},
      {"just below it", table("<V" + std::to_string(kMaxCountedVlanRows - 2) + "/>"), kMaxCountedVlanRows - 1,
       true, "V" + std::to_string(kMaxCountedVlanRows - 2)},
      {"at the count's end", table("<V1000000/><V999999/>"), kMaxCountedVlanRows, true, "V1000000"},
      {"of the same length, the higher", table("<V99999999999999999998/><V99999999999999999999/><V5000/>"),
       kMaxCountedVlanRows, true, "V99999999999999999999"},
      {"more digits, though lower at the front", table("<V900/><V1000/><V999/>"), 1001, true, "V1000"},
      {"a leading zero is no row", table("<V5/><V099999999999999999999/>"), 6, true, "V5"},
      {"four hundred digits", table("<V7/><V" + digits400 + "/>"), kMaxCountedVlanRows, true, "V" + digits400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConfigDocument document(c.file);
    EXPECT_EQ(document.VlanRows(), c.rows);
    EXPECT_EQ(document.HasSection(kVlanSection), c.vlanSection);
    EXPECT_EQ(document.LastVlanRowName(), c.last);
  }
}

// The program's files carry no attributes, and a file with a few (edited by
// hand) loads with them ignored. An element with more than the limit (on a
// start or an end tag) has the file refused before the XML reader sees it,
// whose time grows with the square of their number; text that only looks
// like attributes (in a comment, a CDATA section, a declaration, a value)
// does not count.
TEST(XmlConfigFormat, AnElementWithTooManyAttributesHasTheFileRefused) {
  auto attributes = [](size_t count, const char* form = " a%zu=\"\"") {
    std::string text;
    char one[64];
    for (size_t i = 0; i < count; ++i) {
      std::snprintf(one, sizeof one, form, i);
      text += one;
    }
    return text;
  };
  const size_t limit = kMaxAttributesPerElement;
  ASSERT_EQ(limit, 64u);
  const std::string usb = "<USB>off</USB>";
  auto refusedFor = [](const std::string& element, int line, size_t count) {
    return "Its element <" + element + "> on line " + std::to_string(line) + " carries " + std::to_string(count) +
           " attributes. Configuration files carry none, and a file with more than 64 on one element is not read.";
  };
  struct Case {
    const char* name;
    std::string file;
    std::string refusal;  // empty: read
  };
  const std::string longName(300, 'n');
  const Case cases[] = {
      {"none", "<Sniffing>" + usb + "</Sniffing>", ""},
      {"a few, edited by hand",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sniffing note=\"mine\" v='2'>\n<USB x=\"1\">off</USB>"
       "</Sniffing>",
       ""},
      {"as many as the limit", "<Sniffing" + attributes(limit) + ">" + usb + "</Sniffing>", ""},
      {"as many on every element", "<Sniffing" + attributes(limit) + "><USB" + attributes(limit) + ">off</USB" +
                                       attributes(limit) + "></Sniffing>",
       ""},
      {"one more", "<Sniffing" + attributes(limit + 1) + ">" + usb + "</Sniffing>", refusedFor("Sniffing", 1, 65)},
      {"on an end tag", "<Sniffing>" + usb + "</Sniffing" + attributes(limit + 1) + ">", refusedFor("Sniffing", 1, 65)},
      {"on a value, blanks and single quotes, the third line",
       "<?xml version=\"1.0\" ?>\n<Sniffing>\n\t<USB\n" + attributes(limit + 3, "\ta%zu = 'x>y'\r\n") +
           ">off</USB></Sniffing>",
       refusedFor("USB", 3, 67)},
      {"an empty element", "<Sniffing>" + usb + "</Sniffing>\n\n<VLAN" + attributes(100) + "/>",
       refusedFor("VLAN", 3, 100)},
      {"a long name", "<" + longName + attributes(limit + 1) + "/>", refusedFor(std::string(40, 'n') + "...", 1, 65)},
      {"a long name, cut after a whole \"\xC3\xA9\"",
       "<" + std::string(39, 'n') + "\xC3\xA9" + longName + attributes(limit + 1) + "/>",
       refusedFor(std::string(39, 'n') + "\xC3\xA9...", 1, 65)},
      {"a long name of an 8-bit file", "<" + std::string(39, 'n') + "\xE9" + longName + attributes(limit + 1) + "/>",
       refusedFor(std::string(39, 'n') + "\xE9...", 1, 65)},
      {"in a comment", "<!--<Sniffing" + attributes(100) + ">-->\n<Sniffing>" + usb + "</Sniffing>", ""},
      {"in a CDATA section", "<Sniffing>" + usb + "<Note><![CDATA[<x" + attributes(100) + ">]]></Note></Sniffing>",
       ""},
      {"in a declaration", "<?xml version=\"1.0\"" + attributes(100) + "?>\n<Sniffing>" + usb + "</Sniffing>", ""},
      {"in a document type", "<!DOCTYPE x" + attributes(100) + ">\n<Sniffing>" + usb + "</Sniffing>", ""},
      {"in a value", "<Sniffing><USB n=\"<x" + attributes(100, " a%zu=''") + ">\">off</USB></Sniffing>", ""},
      {"in a text", "<Sniffing>" + usb + "<Note>" + attributes(100) + "</Note></Sniffing>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConfigDocument document(c.file);
    EXPECT_EQ(document.Refusal(), c.refusal);
    Section sniffing = SniffingLayout();
    if (c.refusal.empty()) {
      // Read as before, attributes ignored; and the reader itself finds no
      // element with more than the limit.
      EXPECT_TRUE(document.WellFormed());
      ASSERT_TRUE(document.ReadSection(sniffing));
      EXPECT_EQ(sniffing.values[kUsbMirror].text, Text("off"));
      EXPECT_LE(testing::MostAttributesParsed(c.file), limit);
    } else {
      // Nothing of the file is read; the reader itself parses more (an end
      // tag's attributes it parses and then drops with the tag).
      EXPECT_FALSE(document.WellFormed());
      EXPECT_FALSE(document.ReadSection(sniffing));
      EXPECT_FALSE(document.HasSection(kSniffingSection));
      if (c.file.find("</Sniffing a") == std::string::npos) {
        EXPECT_GT(testing::MostAttributesParsed(c.file), limit);
      }
    }
  }

  // A hundred thousand on one element: refused without the reader's parse.
  const ConfigDocument crowded("<?xml version=\"1.0\" ?>\n<VLAN" + attributes(100000) + ">\n</VLAN>\n");
  EXPECT_EQ(crowded.Refusal(), refusedFor("VLAN", 2, 100000));
  EXPECT_FALSE(crowded.HasSection(kVlanSection));
}

// The XML reader makes an object of every node (element, attribute, text,
// comment, declaration), which takes seconds for the millions a file of
// 16 MB can hold: a file of more than kMaxNodes is refused before the reader
// sees it. End tags and white space between elements make none.
TEST(XmlConfigFormat, AFileOfMoreNodesThanTheLimitIsRefused) {
  const size_t limit = kMaxNodes;
  ASSERT_EQ(limit, 1048576u);
  auto repeated = [](const std::string& text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
  };
  const std::string usb = "<USB>off</USB>";  // three nodes with the section
  const std::string refusal =
      "It holds more than 1048576 XML nodes (elements, attributes, texts, comments). Configuration files hold some "
      "62000, and a file with more than 1048576 is not read.";
  auto sniffing = [&](const std::string& inside) { return "<Sniffing>\n" + usb + inside + "\n</Sniffing>\n"; };
  const size_t thirds = (limit - 3) / 3;  // "<a b=''>x</a>": three nodes
  struct Case {
    const char* name;
    std::string file;
    bool refused;
  };
  const Case cases[] = {
      {"elements up to the limit", sniffing(repeated("<a/>\n", limit - 3)), false},
      {"one more", sniffing(repeated("<a/>\n", limit - 2)), true},
      {"elements, attributes and texts up to the limit",
       sniffing(repeated("<a b=''>x</a>", thirds) + repeated("<a/>", limit - 3 - 3 * thirds)), false},
      {"one attribute more",
       sniffing(repeated("<a b=''>x</a>", thirds) + repeated("<a c=''/>", limit - 3 - 3 * thirds)), true},
      {"declarations, comments and CDATA up to the limit",
       repeated("<?x?>", 1000) + sniffing(repeated("<!---->", limit - 1003 - 1000) + repeated("<![CDATA[]]>", 1000)),
       false},
      {"one comment more",
       repeated("<?x?>", 1000) + sniffing(repeated("<!---->", limit - 1002 - 1000) + repeated("<![CDATA[]]>", 1000)),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConfigDocument document(c.file);
    EXPECT_EQ(document.Refusal(), c.refused ? refusal : "");
    EXPECT_EQ(document.WellFormed(), !c.refused);
    Section read = SniffingLayout();
    EXPECT_EQ(document.ReadSection(read), !c.refused);
  }
}

// The loader takes a VLAN section only when it has as many values as the
// grids' layout; a VLAN grid without rows must not make it skip the section.
TEST(XmlConfigFormat, TheIndexCountsEveryValueOfTheLayout) {
  for (size_t vlanRows : {0u, 1u, 32u}) {
    for (const std::vector<std::string>& labels : {std::vector<std::string>{}, {"1", "2", "3"}}) {
      const Section layout = VlanLayout(labels, vlanRows);
      const VlanIndex at{labels.size(), vlanRows};
      EXPECT_EQ(layout.values.size(), at.Count()) << vlanRows << " VLAN rows, " << labels.size() << " static MAC rows";
      EXPECT_EQ(layout.values[at.Vlan8021Q()].path, std::vector<std::string>{"Vlan_802.1Q"});
    }
  }
}

TEST(XmlConfigFormat, VlanRowsFollowTheGridsShape) {
  const ConfigDocument document(Golden("all_sections.xml"));
  // A VLAN grid of 10 rows takes V0 to V9; static MAC rows by label.
  const std::vector<std::string> labels = {"5", "32"};
  Section vlan = VlanLayout(labels, 10);
  const VlanIndex at{labels.size(), 10};
  ASSERT_EQ(vlan.values.size(), at.Count());
  ASSERT_TRUE(document.ReadSection(vlan));
  // T5 is the fifth row of the file (r = 4 in the scheme).
  EXPECT_EQ(vlan.values[at.StaticMac(0, kMacValid)].text, Text(Flag(4 % 3 == 0)));
  EXPECT_EQ(vlan.values[at.StaticMac(0, kMacAddress)].text, Text("02:00:00:00:00:04"));
  EXPECT_EQ(vlan.values[at.StaticMac(1, kFwdZolt1)].text, Text(Flag((31 + 1) % 3 == 0)));
  EXPECT_EQ(vlan.values[at.VlanRow(9, kVid)].text, Text("109"));
  EXPECT_EQ(vlan.values[at.VlanRow(3, kVid)].text, Text(""));  // the empty VID
  EXPECT_EQ(vlan.values[at.Port(3, kPvid)].text, Text("4"));
  EXPECT_EQ(vlan.values[at.Vlan8021Q()].text, Text("true"));
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
  }
  static std::string Read(const std::string& path) {
    std::string bytes;
    ReadFileBytes(path, &bytes);
    return bytes;
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  qelgui::testing::TempDir tempDir{"zq-xml"};
  const std::string dir = tempDir.path();
};

TEST_F(ReplaceFileTest, ReplacesWholeAndKeepsTheOldFileOnFailure) {
  const std::string target = dir + "/config.xml";
  std::string error;
  ASSERT_TRUE(ReplaceFile(target, "new", &error)) << error;
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(access(TemporaryPathFor(target).c_str(), F_OK), -1);  // no temporary file left
  EXPECT_EQ(TemporaryPathFor(target), dir + "/.config.xml.tmp");

  // The temporary file cannot be made (a folder stands there): the old file
  // stays as it was and the reason is given.
  ASSERT_EQ(mkdir(TemporaryPathFor(target).c_str(), 0755), 0);
  EXPECT_FALSE(ReplaceFile(target, "newer", &error));
  EXPECT_NE(error.find(".config.xml.tmp"), std::string::npos) << error;
  EXPECT_EQ(Read(target), "new");
  rmdir(TemporaryPathFor(target).c_str());
  // Nor a pipe (which would otherwise wait for a reader).
  ASSERT_EQ(mkfifo(TemporaryPathFor(target).c_str(), 0600), 0);
  EXPECT_FALSE(ReplaceFile(target, "newer", &error));
  EXPECT_EQ(Read(target), "new");
  unlink(TemporaryPathFor(target).c_str());

  // A folder that does not exist.
  EXPECT_FALSE(ReplaceFile(dir + "/missing/config.xml", "x", &error));
  // The target is a folder: renaming over it fails, the temporary goes.
  ASSERT_EQ(mkdir((dir + "/folder.xml").c_str(), 0755), 0);
  EXPECT_FALSE(ReplaceFile(dir + "/folder.xml", "x", &error));
  EXPECT_EQ(access(TemporaryPathFor(dir + "/folder.xml").c_str(), F_OK), -1);

  // A stale temporary file of an earlier save does not stand in the way.
  Write(TemporaryPathFor(target), "stale");
  ASSERT_TRUE(ReplaceFile(target, "third", &error)) << error;
  EXPECT_EQ(Read(target), "third");
}

TEST_F(ReplaceFileTest, KeepsPermissionsAndFollowsLinks) {
  const std::string target = dir + "/config.xml";
  Write(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(ReplaceFile(target, "new", &error)) << error;
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  const std::string link = dir + "/link.xml";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_TRUE(ReplaceFile(link, "through the link", &error)) << error;
  struct stat linkInfo {};
  ASSERT_EQ(lstat(link.c_str(), &linkInfo), 0);
  EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));
  EXPECT_EQ(Read(target), "through the link");

  // A link planted at the temporary name is not followed.
  const std::string victim = dir + "/victim";
  Write(victim, "keep");
  ASSERT_EQ(symlink(victim.c_str(), TemporaryPathFor(target).c_str()), 0);
  EXPECT_FALSE(ReplaceFile(target, "x", &error));
  EXPECT_EQ(Read(victim), "keep");
  EXPECT_EQ(Read(target), "through the link");
}

TEST_F(ReplaceFileTest, ReadingRefusesWhatIsNoFileOrTooLarge) {
  std::string bytes = "x";
  std::string reason;
  EXPECT_FALSE(ReadFileBytes(dir + "/none.xml", &bytes, &reason));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(reason, "It cannot be opened: No such file or directory.");
  EXPECT_FALSE(ReadFileBytes(dir, &bytes, &reason));
  EXPECT_EQ(reason, "It is not a regular file.");
  // A pipe without a writer is refused at once, not waited on.
  const std::string pipe = dir + "/pipe.xml";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(ReadFileBytes(pipe, &bytes));
  const std::string big = dir + "/big.xml";
  Write(big, "");
  ASSERT_EQ(truncate(big.c_str(), kMaxConfigFileBytes + 1), 0);
  EXPECT_FALSE(ReadFileBytes(big, &bytes, &reason));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(reason, "It is larger than 16 MiB.");
}

}  // namespace
}  // namespace qelgui::xmlconfig
