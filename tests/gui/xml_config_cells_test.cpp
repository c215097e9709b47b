// What the VLAN page's cells take from a configuration file, without the
// toolkit: every loaded value element's text against the cell text it gives
// and whether the tab takes it, why a static MAC row cannot be written, and
// when a file's rows replace a tab's rows whole.
#include "gui/xml_config_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelgui::xmlcells {
namespace {

using xmlconfig::PortField;
using xmlconfig::StaticMacField;
using xmlconfig::VlanRowField;

TEST(XmlConfigCellsTest, EachLoadedValueGivesItsCellOrIsKeptAsTheFileHasIt) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    Cell (*cellOf)(const std::string&);
    std::string text;
    Cell cell;
  };
  auto mac = [](const std::string& t) { return StaticMacCell(xmlconfig::kMacAddress, t); };
  auto fid = [](const std::string& t) { return StaticMacCell(xmlconfig::kEntryFid, t); };
  auto entryValid = [](const std::string& t) { return StaticMacCell(xmlconfig::kEntryValid, t); };
  auto useFid = [](const std::string& t) { return StaticMacCell(xmlconfig::kEntryUseFid, t); };
  auto stOverride = [](const std::string& t) { return StaticMacCell(xmlconfig::kMacValid, t); };
  auto fwdUsb = [](const std::string& t) { return StaticMacCell(xmlconfig::kFwdUsb, t); };
  auto vid = [](const std::string& t) { return VlanRowCell(xmlconfig::kVid, t); };
  auto vlanFid = [](const std::string& t) { return VlanRowCell(xmlconfig::kFid, t); };
  auto vlanTick = [](const std::string& t) { return VlanRowCell(xmlconfig::kVlanUsb, t); };
  auto pvid = [](const std::string& t) { return PortCell(xmlconfig::kPvid, t); };
  auto portTick = [](const std::string& t) { return PortCell(xmlconfig::kRemoveTag, t); };
  const Case cases[] = {
      // The ticks of the first writer: ticked exactly by "true".
      {"override", stOverride, "true", {"1", true}},
      {"override", stOverride, "TRUE", {"", true}},
      {"override", stOverride, "1", {"", true}},
      {"override", stOverride, "", {"", true}},
      {"forward", fwdUsb, "false", {"", true}},
      {"forward", fwdUsb, " true", {"", true}},
      {"VLAN tick", vlanTick, "true", {"1", true}},
      {"VLAN tick", vlanTick, "yes", {"", true}},
      {"port tick", portTick, "true", {"1", true}},
      // The entry's own ticks: "true" or "false"; other text kept.
      {"entry valid", entryValid, "true", {"1", true}},
      {"entry valid", entryValid, "false", {"", true}},
      {"entry valid", entryValid, "", {"", true}},
      {"entry valid", entryValid, "TRUE", {"TRUE", false}},
      {"entry valid", entryValid, "1", {"1", true}},
      {"entry valid", entryValid, "0", {"", true}},
      {"entry valid", entryValid, "yes", {"yes", false}},
      {"entry valid", entryValid, " true", {" true", false}},
      {"use FID", useFid, "yes", {"yes", false}},
      {"use FID", useFid, "true", {"1", true}},
      // The static MAC FID: shown in decimal, or kept.
      {"FID", fid, "10", {"10", true}},
      {"FID", fid, "0x7f", {"127", true}},
      {"FID", fid, " 017 ", {"15", true}},
      {"FID", fid, "000", {"0", true}},
      {"FID", fid, "", {"", true}},
      {"FID", fid, "200", {"200", false}},
      {"FID", fid, "128", {"128", false}},
      {"FID", fid, "abc", {"abc", false}},
      {"FID", fid, "-1", {"-1", false}},
      {"FID", fid, "+5", {"+5", false}},
      {"FID", fid, "08", {"08", false}},
      {"FID", fid, "  ", {"  ", false}},
      {"FID", fid, "4294967306", {"4294967306", false}},  // no wrap to 10
      {"FID", fid, "5\0"s, {"5\0"s, false}},
      // The address: the table's form, or kept.
      {"MAC", mac, "aa-bb-cc-dd-ee-ff", {"AA:BB:CC:DD:EE:FF", true}},
      {"MAC", mac, "1:2:3", {"01:02:03:00:00:00", true}},
      {"MAC", mac, "", {"", true}},
      {"MAC", mac, "00:zz", {"00:zz", false}},
      {"MAC", mac, "00:11:22:33:44:55:66", {"00:11:22:33:44:55:66", false}},
      {"MAC", mac, "0000.0000.00ff", {"0000.0000.00ff", false}},
      {"MAC", mac, "00:11:22:33:44:\xc3\xa9", {"00:11:22:33:44:\xc3\xa9", false}},
      // VLAN grid and port grid numbers: kept as they are, taken in range.
      {"VID", vid, "4095", {"4095", true}},
      {"VID", vid, " 0x10 ", {" 0x10 ", true}},
      {"VID", vid, "4096", {"4096", false}},
      {"VID", vid, "", {"", false}},
      {"VID", vid, "7\0"s + "1", {"7\0"s + "1", false}},
      {"VLAN FID", vlanFid, "127", {"127", true}},
      {"VLAN FID", vlanFid, "200", {"200", false}},
      {"PVID", pvid, "-3", {"-3", false}},
      {"PVID", pvid, "12", {"12", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " \"" + c.text + "\"");
    const Cell cell = c.cellOf(c.text);
    EXPECT_EQ(cell.text, c.cell.text);
    EXPECT_EQ(cell.taken, c.cell.taken);
  }
}

TEST(XmlConfigCellsTest, AnEntryTickIsSavedInTheFilesFormOrAsItWasLoaded) {
  const std::pair<const char*, const char*> cases[] = {
      {"true", "true"}, {"1", "true"}, {"false", "false"}, {"0", "false"}, {"", "false"},
      {"TRUE", "TRUE"}, {"yes", "yes"}, {"2", "2"}};
  for (const auto& [loaded, saved] : cases) {
    SCOPED_TRACE(loaded);
    EXPECT_EQ(EntryFlagText(EntryFlagCell(loaded).text), saved);
  }
}

TEST(XmlConfigCellsTest, AStaticMacRowThatCannotBeWrittenSaysWhy) {
  struct Case {
    StaticMacRowCells row;
    const char* problem;
  };
  const Case cases[] = {
      {{"1", "10", "1", "00:11:22:33:44:55"}, ""},
      {{"", "", "", ""}, ""},  // an empty row that is not valid
      {{"1", "", "", ""}, "the MAC address \"\" cannot be read"},
      {{"", "", "", "00:zz"}, "the MAC address \"00:zz\" cannot be read"},
      {{"1", "200", "1", "02:00:00:00:00:01"}, "the FID \"200\" is not a number from 0 to 127"},
      {{"", "abc", "", ""}, "the FID \"abc\" is not a number from 0 to 127"},
      {{"TRUE", "", "", "02:00:00:00:00:01"}, "the Valid tick \"TRUE\" is neither true nor false"},
      {{"", "7", "yes", "02:00:00:00:00:01"}, "the Use FID tick \"yes\" is neither true nor false"},
      // The address is named first.
      {{"1", "abc", "yes", "00:zz"}, "the MAC address \"00:zz\" cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(StaticMacRowProblem(c.row), c.problem);
  }
}

}  // namespace
}  // namespace qelgui::xmlcells
