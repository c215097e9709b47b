// Writes the fuzz seed corpora from the test fixtures: every fixture as a
// firmware file into the first folder, and every fixture's program text (and
// a few hand-made texts) into the second; with a third folder, small
// configuration files whose static MAC rows, VLAN rows and port rows hold
// values of every kind, taken or not.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/firmware/fixtures.h"

namespace {

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A Static_Mac row element with all nine values.
std::string staticMacRow(int label, const std::string& mac, const std::string& valid, const std::string& fid,
                         const std::string& useFid) {
  const std::string name = "T" + std::to_string(label);
  return "<" + name + "><Valid>false</Valid><Fwd_ZOLT1>true</Fwd_ZOLT1><Fwd_ZOLT2>false</Fwd_ZOLT2>" +
         "<Fwd_100BTX>false</Fwd_100BTX><Fwd_USB>true</Fwd_USB><MAC_Address>" + mac + "</MAC_Address><Entry_Valid>" +
         valid + "</Entry_Valid><FID>" + fid + "</FID><Use_FID>" + useFid + "</Use_FID></" + name + ">";
}

std::string vlanRow(int index, const std::string& vid, const std::string& fid) {
  const std::string name = "V" + std::to_string(index);
  return "<" + name + "><Valid>true</Valid><VID>" + vid + "</VID><FID>" + fid + "</FID><ZOLT1>false</ZOLT1>" +
         "<ZOLT2>true</ZOLT2><ET_100BTX>false</ET_100BTX><USB>true</USB></" + name + ">";
}

void writeConfigSeeds(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::string declaration = "<?xml version=\"1.0\" ?>\n";
  writeFile(folder / "static_mac_taken.xml",
            declaration + "<VLAN><Static_Mac>" + staticMacRow(1, "80:01:02:03:04:05", "true", "10", "true") +
                staticMacRow(2, "0:1b:21", "false", "0x7f", "false") + staticMacRow(3, "", "1", "017", "0") +
                "</Static_Mac></VLAN>\n");
  writeFile(folder / "static_mac_refused.xml",
            declaration + "<VLAN><Static_Mac>" + staticMacRow(4, "00:11:22:33:44:66", "true", "200", "true") +
                staticMacRow(6, "02:00:00:00:00:06", "true", "abc", "true") +
                staticMacRow(8, "00:zz", "TRUE", "", "false") + staticMacRow(9, "0000.0000.00ff", "", "-1", "yes") +
                staticMacRow(32, "00:11:22:33:44:55:66", "false", "4294967306", "true") + "</Static_Mac></VLAN>\n");
  // Bare values: the target takes short input as the text of every kind of
  // value as well.
  const char* const values[] = {"10", "0x7f", "017", "200", "abc", "-1", "4095", "true", "TRUE",
                                "80:01:02:03:04:05", "0:1b:21", "0000.0000.00ff", "00:zz"};
  int n = 0;
  for (const char* value : values) writeFile(folder / ("value" + std::to_string(++n)), value);
  writeFile(folder / "vlan_rows.xml",
            declaration + "<VLAN><Vlan_802.1Q>true</Vlan_802.1Q><Vlan_Tabelle1><ZOLT1><PVID>5000</PVID>" +
                "<Insert_Tag>true</Insert_Tag></ZOLT1><USB><PVID>0x10</PVID></USB></Vlan_Tabelle1><Vlan_Tabelle2>" +
                vlanRow(0, "7", "1") + vlanRow(1, "5000", "1") + vlanRow(2, "-3", "200") + vlanRow(3, " 4095 ", "") +
                vlanRow(31, "0x20", "077") + "</Vlan_Tabelle2></VLAN>\n");
  // Rows no grid row is named by, and names given twice.
  writeFile(folder / "rows_unread.xml",
            declaration + "<VLAN><Static_Mac><T33/><T01/>" + staticMacRow(2, "", "true", "1", "true") +
                staticMacRow(2, "", "true", "1", "true") + "</Static_Mac><Vlan_Tabelle2><V00/><Vx/>" +
                vlanRow(1, "7", "1") + vlanRow(1, "8", "1") + "<V4096/></Vlan_Tabelle2></VLAN>\n");
  // References the reader resolves in its own way, and white space.
  writeFile(folder / "references.xml",
            declaration + "<LifeCycle><Filter1>&#65;&#x42;&#&#12#67;&#x;</Filter1><Filter2>&amp;&lt;&gt; &quot;"
                          "&apos;&#x1F600;</Filter2><Mask> a \r\n b <![CDATA[&amp;]]></Mask><TrafficTime>&#&#&#"
                          "</TrafficTime></LifeCycle>\n");
  // Nested deeper than the reader reads, after a whole section.
  std::string deep = declaration + "<Sniffing><USB>off</USB></Sniffing>\n<VLAN>";
  for (int i = 0; i < 120; ++i) deep += "<D>";
  writeFile(folder / "nested_too_deep.xml", deep);
  // UTF-16 text with its mark, as editors save it.
  const std::string ascii = declaration + "<Sniffing><USB>off</USB><ZOLT1>TX only</ZOLT1></Sniffing>\n";
  std::string utf16 = "\xFF\xFE";
  for (char c : ascii) utf16 += std::string{c, '\0'};
  writeFile(folder / "utf16.xml", utf16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s <firmware file folder> <program text folder> [configuration file folder]\n",
                 argv[0]);
    return 2;
  }
  const std::filesystem::path files = argv[1];
  const std::filesystem::path texts = argv[2];
  std::filesystem::create_directories(files);
  std::filesystem::create_directories(texts);
  if (argc == 4) writeConfigSeeds(argv[3]);
  try {
    for (const std::string& name : qelgui::testing::firmwareFixtureNames()) {
      const auto fixture = qelgui::testing::writeFirmwareFixture(name, files.string());
      writeFile(texts / (name + ".hex"), fixture.programText);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  writeFile(texts / "segments.hex",
            ":020000021000EC\n:0100000001FE\n:020000023000CC\n:01FFFF00A55C\n:00000001FF\n");
  writeFile(texts / "end_first.hex", ":00000001FF\n:10000000000102030405060708090A0B0C0D0E0F78");
  writeFile(files / "continued.iff",
            "[Version]\nTR_SYSTEM = 'ZOLT; Quillon' \\\n  # \nBL_VERSION = v1a2b\n"
            "BUILD_VERSION = v0.0.9.60\nBUILD_DATUM = 2014/5/21\n[Program:hex]\n[Program]\n"
            ":0100000001FE\n[program]\n:00000001FF\nkey =\nother = \"\"\n");
  return 0;
}
