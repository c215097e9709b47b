// Configuration files the program could not have written, through the main
// window's commands with the emulated box: an element crowded with
// attributes is refused at once and changes nothing, a few attributes are
// ignored, a file of very many whole sections loads its first ones, the
// message names the rows that were not loaded (VLAN rows past the table by
// the file's highest row as the file spells it, rows of names the tabs have
// no row of by their names), and says what a file is that cannot be read
// (UTF-32, broken UTF-16, nested too deep), while UTF-16 text loads.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/reg_controls.h"
#include "gui/sniffing_panel.h"
#include "gui/vlan_table_tab_rows.h"
#include "gui/xml_config_io.h"
#include "tests/gui/xml_config_vlan_fixture.h"

namespace qelgui::testing {
namespace {

constexpr Ticks kSniffingOnly = {false, true, false, false};

class XmlConfigForeignFilesTest : public XmlConfigVlanTest {
 protected:
  // Everything a load could change on the VLAN page and the Sniffing page.
  struct Shown {
    std::vector<std::vector<wxString>> staticMac, ports, vlans;
    uint16_t matrix;
    std::vector<int> sniffing;
    bool operator==(const Shown& o) const {
      return staticMac == o.staticMac && ports == o.ports && vlans == o.vlans && matrix == o.matrix &&
             sniffing == o.sniffing;
    }
  };
  Shown Show() const {
    SniffingPanel* s = frame->sniffingPage;
    return {
        Cells(staticMac->grid),
        Cells(vlanTab->portGrid),
        Cells(vlanTab->vlanGrid),
        portBased->ComposeMask(),
        {s->sniffPortChoice->GetSelection(), s->zolt1MirrorChoice->GetSelection(), s->zolt2MirrorChoice->GetSelection(),
         s->baseTxMirrorChoice->GetSelection(), s->usbMirrorChoice->GetSelection()}};
  }
};

// n attributes as a hand-made file might carry them.
std::string Attributes(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += " attribute" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  return text;
}

// The XML library checks each attribute of an element against the earlier
// ones: a hundred thousand on one element kept the window frozen for half a
// minute. The load refuses such a file before the library parses it, with
// the "Error" message naming the element, and nothing changes: no page is
// read again, nothing goes to the box, the store controls stay dark. (The
// library, given the file, would read it and load it without a word; how
// long the refusal takes is measured in the load benchmark.)
TEST_F(XmlConfigForeignFilesTest, AnElementWithTooManyAttributesIsRefusedAtOnceAndChangesNothing) {
  ConnectWithVlanHandling();
  Save("read.xml", kAllPages);  // the tabs have been read from the box
  std::string file = Golden();
  const size_t vlanAt = file.find("<VLAN>");
  ASSERT_NE(vlanAt, std::string::npos);
  const int vlanLine = 1 + static_cast<int>(std::count(file.begin(), file.begin() + vlanAt, '\n'));
  file.replace(vlanAt, 6, "<VLAN" + Attributes(100000) + ">");
  ASSERT_GT(file.size(), 1500000u);
  Write("crowded.xml", file);
  frame->settingsModified = false;
  frame->UpdateStoreButton();
  const Shown before = Show();
  box->ClearReceived();
  messages.clear();

  Load("crowded.xml", kAllPages);

  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message.ToStdString(),
            "The configuration could not be loaded from\n" + dir + "/crowded.xml\n\nIts element <VLAN> on line " +
                std::to_string(vlanLine) +
                " carries 100000 attributes. Configuration files carry none, and a file with more than 64 on one "
                "element is not read.");
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_EQ(messages[0].style, wxOK | wxICON_ERROR);
  EXPECT_TRUE(Show() == before);
  EXPECT_TRUE(Received(*box).empty()) << "the box was read or written";
  EXPECT_FALSE(frame->storeLabel->IsEnabled());

  // A file edited by hand, with a few attributes: they are ignored, the
  // values load.
  std::string edited = Golden();
  edited.replace(edited.find("<Sniffing>"), 10, "<Sniffing edited=\"yes\" by='me'>");
  edited.replace(edited.find("<USB>"), 5, "<USB" + Attributes(64) + ">");
  Write("edited.xml", edited);
  messages.clear();
  Load("edited.xml", kSniffingOnly);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(frame->sniffingPage->usbMirrorChoice->GetStringSelection(), "TX and RX");
  EXPECT_EQ(frame->sniffingPage->baseTxMirrorChoice->GetStringSelection(), "RX only");
}

// A file of a hundred thousand whole sections (8 MB) is no crowded file: it
// loads, the first section of each name counting.
TEST_F(XmlConfigForeignFilesTest, AFileOfVeryManyWholeSectionsLoadsItsFirst) {
  Connect();
  std::string file = Golden("sniffing_only.xml");
  const std::string other =
      "<Sniffing>\n    <ZOLT1>off</ZOLT1>\n    <BaseTx>off</BaseTx>\n    <USB>off</USB>\n</Sniffing>\n";
  while (file.size() < 8000000) file += other;
  ASSERT_LT(file.size(), xmlconfig::kMaxConfigFileBytes);
  Write("many.xml", file);
  Load("many.xml", kSniffingOnly);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(frame->sniffingPage->usbMirrorChoice->GetStringSelection(), "TX and RX");
  EXPECT_EQ(frame->sniffingPage->baseTxMirrorChoice->GetStringSelection(), "RX only");
}

// Rows a load does not read are named in its message: VLAN rows past what
// the table holds by the file's highest row, however large its number (one
// with very many digits by its first digits and their count); rows of names
// the tab has no row of (a leading zero, past the static MAC grid) and rows
// named a second time, by their names.
TEST_F(XmlConfigForeignFilesTest, TheMessageNamesTheRowsThatWereNotLoaded) {
  ConnectWithVlanHandling();
  Save("read.xml", kVlanOnly);
  std::string digits400;
  for (int i = 0; i < 40; ++i) digits400 += "1234567890";
  auto rows = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += "<" + name + "><VID>5</VID><FID>1</FID></" + name + ">";
    return "<Vlan_Tabelle2>" + text + "</Vlan_Tabelle2>";
  };
  auto pastTable = [](const std::string& row) {
    return "Its VLAN table has rows up to " + row +
           "; the VLAN Table tab holds 4096 rows at most. The rows from V4096 on were not loaded.";
  };
  auto vlanRows = [](const std::string& names) {
    return "Its VLAN table has rows that were not loaded: " + names +
           ". VLAN rows are named V0, V1, V2 and so on, without leading zeros, each once.";
  };
  auto staticMacRows = [](const std::string& names) {
    return "Its static MAC table has rows that were not loaded: " + names +
           ". The Static MAC Address Table has the rows T1 to T32, each named once.";
  };
  std::string manyZeros;
  for (int i = 0; i < 12; ++i) manyZeros += "<V0" + std::to_string(i) + "/>";
  struct Case {
    const char* name;
    std::string inside;  // the VLAN section's elements
    std::string reasons;  // the message's reasons; empty: no message
  };
  const Case cases[] = {
      {"just past the table", rows({"V0", "V4100"}), pastTable("V4100")},
      {"a million", rows({"V1000000"}), pastTable("V1000000")},
      {"twenty digits", rows({"V0", "V99999999999999999999"}), pastTable("V99999999999999999999")},
      {"the highest, not the last", rows({"V99999999999999999999", "V5000", "V99999999999999999998"}),
       pastTable("V99999999999999999999")},
      {"four hundred digits", rows({"V1", "V" + digits400}),
       pastTable("V12345678901234567890... (a number of 400 digits, far too large)")},
      {"the table's last row", rows({"V0", "V4095"}), ""},
      {"a leading zero", rows({"V1", "V099999999999999999999"}), vlanRows("V099999999999999999999")},
      {"leading zeros alone", rows({"V00", "V01"}), vlanRows("V00, V01")},
      {"no row names", rows({"V", "Vx", "v3"}), vlanRows("V, Vx, v3")},
      {"a second time", rows({"V3", "V4", "V3"}), vlanRows("V3 (a second time)")},
      {"twelve, ten named", "<Vlan_Tabelle2>" + manyZeros + "</Vlan_Tabelle2>",
       vlanRows("V00, V01, V02, V03, V04, V05, V06, V07, V08, V09 and 2 more")},
      {"a static MAC row past the grid",
       "<Static_Mac><T99999999999999999999><Valid>true</Valid></T99999999999999999999></Static_Mac>",
       staticMacRows("T99999999999999999999")},
      {"static MAC rows of other names", "<Static_Mac><T0/><T01/><T32/><T33/><T32/></Static_Mac>",
       staticMacRows("T0, T01, T33, T32 (a second time)")},
      {"all at once",
       "<Static_Mac><T33/></Static_Mac>" + rows({"V0", "V00", "V5000"}),
       pastTable("V5000") + "\n\n" + staticMacRows("T33") + "\n\n" + vlanRows("V00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteVlan("rows.xml", c.inside);
    messages.clear();
    Load("rows.xml", kVlanOnly);
    if (c.reasons.empty()) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message.ToStdString(),
              "The configuration was loaded only in part from\n" + dir + "/rows.xml\n\n" + c.reasons);
    EXPECT_EQ(messages[0].caption, "Error");
  }
}

// Rows named with a leading zero are no rows of the table: a file that
// holds only such rows leaves the VLAN table as it was (the box's rows),
// and names them; beside a row the table takes, the table is the file's.
TEST_F(XmlConfigForeignFilesTest, RowsWithALeadingZeroLeaveTheTableAsItWas) {
  ConnectWithVlanHandling();
  ShowVlanPageWith(vlanTab);
  wxGrid* grid = vlanTab->vlanGrid;
  grid->SetCellValue(2, kVlanColVid, "77");
  grid->SetCellValue(2, kVlanColFid, "3");
  const auto before = Cells(grid);
  WriteVlan("zeros.xml", "<Vlan_Tabelle2><V00><VID>5</VID><FID>1</FID></V00><V02><VID>6</VID><FID>1</FID></V02>"
                         "</Vlan_Tabelle2>");
  messages.clear();
  Load("zeros.xml", kVlanOnly);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].message.Find("rows that were not loaded: V00, V02."), wxNOT_FOUND);
  EXPECT_TRUE(Cells(grid) == before);

  WriteVlan("mixed.xml", "<Vlan_Tabelle2><V00><VID>5</VID><FID>1</FID></V00><V1><VID>6</VID><FID>2</FID></V1>"
                         "</Vlan_Tabelle2>");
  messages.clear();
  Load("mixed.xml", kVlanOnly);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].message.Find("rows that were not loaded: V00."), wxNOT_FOUND);
  EXPECT_EQ(grid->GetNumberRows(), 32);
  for (int row = 0; row < grid->GetNumberRows(); ++row) {
    EXPECT_EQ(grid->GetCellValue(row, kVlanColVid), row == 1 ? "6" : "") << row;
  }
}

std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}

// What the file is, said: UTF-16 text loads as the same file in UTF-8 would;
// UTF-32 and broken UTF-16 text, an element nested deeper than the program
// reads, more XML nodes than it reads and a NUL byte are named, and a file
// refused changes nothing.
TEST_F(XmlConfigForeignFilesTest, TheMessageSaysWhatTheFileIs) {
  ConnectWithVlanHandling();
  Save("read.xml", kAllPages);
  const std::string sniffing = Golden("sniffing_only.xml");
  const int sniffingLines = static_cast<int>(std::count(sniffing.begin(), sniffing.end(), '\n'));
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<Deep>\n";
  std::string utf32;
  for (char c : sniffing) utf32 += std::string{c, '\0', '\0', '\0'};
  auto failed = [&](const std::string& reason) {
    return "The configuration could not be loaded from\n" + dir + "/file.xml\n\n" + reason;
  };
  auto partly = [&](const std::string& reason, const std::string& before) {
    return "The configuration was loaded only in part from\n" + dir + "/file.xml\n\n" + reason +
           " The sections that end before " + before + " were loaded (Sniffing Panel), the rest was not.";
  };
  auto tooDeep = [](int line) {
    return "It is nested too deep: its element on line " + std::to_string(line) +
           " lies inside 98 others, and this program reads no deeper (configuration files nest 4 deep).";
  };
  const std::string e = "\xC3\xA9";  // é
  struct Case {
    const char* name;
    std::string file;
    std::string message;  // empty: loaded without one
  };
  const Case cases[] = {
      {"UTF-16 LE", Utf16(sniffing, false), ""},
      {"UTF-16 BE", Utf16(sniffing, true), ""},
      {"UTF-32", utf32,
       failed("It is UTF-32 text. Configuration files are read as UTF-8 or UTF-16 text: save it as UTF-8.")},
      {"broken UTF-16", Utf16(sniffing, false) + "\n",
       failed("It is UTF-16 text, but a character on line " + std::to_string(sniffingLines + 1) +
              " is broken (half of a pair, or a last byte alone).")},
      {"nested too deep", "<Sniffing>\n" + deep, failed(tooDeep(99))},
      {"nested too deep after a section", sniffing + "<VLAN>\n" + deep,
       partly(tooDeep(sniffingLines + 99), "it")},
      {"a NUL after a section", sniffing + std::string(1, '\0') + "<VLAN/>",
       partly("It is not well-formed XML: the fault is on line " + std::to_string(sniffingLines + 1) + ".",
              "the fault")},
      {"four million elements", "<Sniffing>" + [] {
         std::string many;
         for (int i = 0; i < 4000000; ++i) many += "<a/>";
         return many;
       }() + "</Sniffing>",
       failed("It holds more than 1048576 XML nodes (elements, attributes, texts, comments). Configuration files hold "
              "some 62000, and a file with more than 1048576 is not read.")},
      {"a long name with an accent", "<" + std::string(39, 'n') + e + std::string(60, 'n') + Attributes(65) + "/>",
       failed("Its element <" + std::string(39, 'n') + e +
              "...> on line 1 carries 65 attributes. Configuration files carry none, and a file with more than 64 "
              "on one element is not read.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame->sniffingPage->usbMirrorChoice->SetSelection(0);
    frame->sniffingPage->baseTxMirrorChoice->SetSelection(0);
    frame->settingsModified = false;
    frame->UpdateStoreButton();
    const Shown before = Show();
    Write("file.xml", c.file);
    box->ClearReceived();
    messages.clear();
    Load("file.xml", {false, true, true, false});
    if (c.message.empty()) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].message, wxString::FromUTF8(c.message));
      EXPECT_EQ(messages[0].caption, "Error");
    }
    if (c.message.empty() || c.message.find("only in part") != std::string::npos) {
      // The Sniffing section loaded.
      EXPECT_EQ(frame->sniffingPage->usbMirrorChoice->GetStringSelection(), "TX and RX");
      EXPECT_EQ(frame->sniffingPage->baseTxMirrorChoice->GetStringSelection(), "RX only");
    } else {
      // Refused: nothing changed, nothing read from or sent to the box.
      EXPECT_TRUE(Show() == before);
      EXPECT_TRUE(Received(*box).empty()) << "the box was read or written";
      EXPECT_FALSE(frame->storeLabel->IsEnabled());
    }
  }
}

}  // namespace
}  // namespace qelgui::testing
