// Configuration files the program could not have written, through the main
// window's commands with the emulated box: an element crowded with
// attributes is refused at once and changes nothing, a few attributes are
// ignored, a file of very many whole sections loads its first ones, and the
// message for VLAN rows past the table names the file's highest row as the
// file spells it.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "gui/reg_controls.h"
#include "gui/sniffing_panel.h"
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
// read again, nothing goes to the box, the store controls stay dark. The
// time bound is far above the refusal's (milliseconds) and far below the
// parse's; the figure itself is in the benchmarks.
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

  const auto start = std::chrono::steady_clock::now();
  Load("crowded.xml", kAllPages);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message.ToStdString(),
            "The configuration could not be loaded from\n" + dir + "/crowded.xml\n\nIts element <VLAN> on line " +
                std::to_string(vlanLine) +
                " carries 100000 attributes. Configuration files carry none, and a file with more than 64 on one "
                "element is not read.");
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_EQ(messages[0].style, wxOK | wxICON_ERROR);
  EXPECT_LT(seconds, 5.0);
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

// VLAN rows past what the table holds: the message names the highest row the
// file has, however large its number; one with very many digits is named by
// its first digits and their count. Names the writer would not write (a
// leading zero) are no rows, and static MAC rows the grid does not have are
// left out without a word, whatever their number.
TEST_F(XmlConfigForeignFilesTest, TheMessageNamesTheFilesHighestVlanRow) {
  ConnectWithVlanHandling();
  Save("read.xml", kVlanOnly);
  std::string digits400;
  for (int i = 0; i < 40; ++i) digits400 += "1234567890";
  auto rows = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += "<" + name + "><VID>5</VID><FID>1</FID></" + name + ">";
    return "<Vlan_Tabelle2>" + text + "</Vlan_Tabelle2>";
  };
  struct Case {
    const char* name;
    std::string inside;  // the VLAN section's elements
    std::string row;     // as the message names the highest row; empty: no message
  };
  const Case cases[] = {
      {"just past the table", rows({"V0", "V4100"}), "V4100"},
      {"a million", rows({"V1000000"}), "V1000000"},
      {"twenty digits", rows({"V0", "V99999999999999999999"}), "V99999999999999999999"},
      {"the highest, not the last", rows({"V99999999999999999999", "V5000", "V99999999999999999998"}),
       "V99999999999999999999"},
      {"four hundred digits", rows({"V1", "V" + digits400}),
       "V12345678901234567890... (a number of 400 digits, far too large)"},
      {"the table's last row", rows({"V0", "V4095"}), ""},
      {"a leading zero", rows({"V1", "V099999999999999999999"}), ""},
      {"a static MAC row",
       "<Static_Mac><T99999999999999999999><Valid>true</Valid></T99999999999999999999>"
       "</Static_Mac>",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteVlan("rows.xml", c.inside);
    messages.clear();
    Load("rows.xml", kVlanOnly);
    if (c.row.empty()) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message.ToStdString(),
              "The configuration was loaded only in part from\n" + dir + "/rows.xml\n\nIts VLAN table has rows up to " +
                  c.row + "; the VLAN Table tab holds 4096 rows at most. The rows from V4096 on were not loaded.");
    EXPECT_EQ(messages[0].caption, "Error");
  }
}

}  // namespace
}  // namespace qelgui::testing
