// Configuration files through the main window's commands, with the emulated
// box: saving what the pages show, loading a file back into the pages and
// the box, the value forms as the controls take them, the requests a load
// makes, the store controls afterwards, a file that cannot be loaded or only
// in part, and a save that cannot be written or whose write fails part-way.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/can_settings_panel.h"
#include "gui/port_based_vlan_tab.h"
#include "gui/port_config_panel.h"
#include "gui/reg_controls.h"
#include "gui/sniffing_panel.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_panel.h"
#include "gui/xml_config.h"
#include "gui/xml_config_io.h"
#include "tests/device/switchlib/mac_text_cases.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"
#include "tests/gui/xml_config_actions.h"
#include "tests/support/temp_dir.h"

namespace qelgui::testing {
namespace {

using controls::ZOLTRegComboBox;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Golden(const char* name) { return ReadAll(std::string(ZQ_TESTS_DIR) + "/gui/xml_config_golden/" + name); }

void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// What the two pages show: every choice's selection and the check box.
struct Shown {
  std::vector<int> selections;
  bool autoNegotiation;
  bool operator==(const Shown& o) const { return selections == o.selections && autoNegotiation == o.autoNegotiation; }
  bool operator!=(const Shown& o) const { return !(*this == o); }
};

void PrintTo(const Shown& shown, std::ostream* os) {
  *os << "{";
  for (int s : shown.selections) *os << s << " ";
  *os << (shown.autoNegotiation ? "auto" : "manual") << "}";
}

class XmlConfigTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    GuiFixture::TearDown();
  }

  void Connect() {
    box = &driver_->AddBox({});
    OpenMainWindow();
    ASSERT_EQ(StatusText(2), "Connected");
  }

  std::vector<ZOLTRegComboBox*> Choices() const {
    PortConfigPanel* p = frame->portConfigPage;
    SniffingPanel* s = frame->sniffingPage;
    return {p->zolt1FlowChoice,    p->zolt1SpeedChoice,    p->zolt2FlowChoice,     p->zolt2SpeedChoice,
            p->baseTxDuplexChoice, p->baseTxFlowChoice,    p->baseTxSpeedChoice,   s->sniffPortChoice,
            s->zolt1MirrorChoice,  s->zolt2MirrorChoice,   s->baseTxMirrorChoice,  s->usbMirrorChoice};
  }
  Shown Show() const {
    Shown shown{{}, frame->portConfigPage->autoNegotiationCheck->IsChecked()};
    for (ZOLTRegComboBox* c : Choices()) shown.selections.push_back(c->GetSelection());
    return shown;
  }

  // The box's registers behind the two pages.
  std::vector<uint16_t> BoxRegisters() const {
    std::vector<uint16_t> regs;
    for (uint8_t phy : {uint8_t{0x18}, uint8_t{0x19}}) regs.push_back(box->MdioRegister(phy, 0x00));
    for (uint8_t reg : {uint8_t{0x00}, uint8_t{0x04}}) regs.push_back(box->MdioRegister(0x06, reg));
    for (int p = 1; p <= 4; ++p) regs.push_back(box->Switch().Register(0x06, SniffReg(p)));
    regs.push_back(box->Switch().Register(0x06, 0x01));
    return regs;
  }

  // Save and load through the main window's commands.
  void Save(const std::string& path, const Ticks& ticks) {
    ScriptedFileDialog files(path);
    AnswerSelection(ticks);
    RunCommand(ID_SAVE_CONFIG);
  }
  void Load(const std::string& path, const Ticks& ticks) {
    ScriptedFileDialog files(path);
    AnswerSelection(ticks);
    RunCommand(ID_LOAD_CONFIG);
  }

  emu::Box* box = nullptr;
  TempDir tempDir{"zq-xmlcfg"};
  const std::string dir = tempDir.path();
};

constexpr Ticks kPortConfigOnly = {true, false, false, false};
constexpr Ticks kSniffingOnly = {false, true, false, false};
constexpr Ticks kBoth = {true, true, false, false};

TEST_F(XmlConfigTest, SavingSniffingOnlyWritesTheGoldenFile) {
  box = &driver_->AddBox({});
  // Port 3 ("ZOLT2") the sniffer port; port 4 TX only, port 2 RX only,
  // port 1 TX and RX.
  const uint8_t regs[4] = {0x65, 0x45, 0x85, 0x25};
  for (int p = 1; p <= 4; ++p) box->Switch().SetRegister(0x06, SniffReg(p), regs[p - 1]);
  OpenMainWindow();
  const std::string path = dir + "/sniffing.xml";
  ScriptedFileDialog files(path);
  AnswerSelection(kSniffingOnly);
  RunCommand(ID_SAVE_CONFIG);

  EXPECT_EQ(ReadAll(path), Golden("sniffing_only.xml"));
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(files.requests.size(), 1u);
  EXPECT_EQ(files.requests[0].title, "Save XML file");
  EXPECT_EQ(files.requests[0].wildcard, "XML files (*.xml)|*.xml");
  EXPECT_EQ(files.requests[0].style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  EXPECT_TRUE(files.fromSelectionDialog[0]);
}

TEST_F(XmlConfigTest, SaveChangeEverythingLoadRestoresPagesAndBox) {
  Connect();
  // Values away from the power-on ones, so that the file holds something.
  Click(frame->portConfigPage->autoNegotiationCheck, false);
  Choose(frame->portConfigPage->zolt1FlowChoice, 1);
  Choose(frame->portConfigPage->baseTxDuplexChoice, 0);
  Choose(frame->sniffingPage->sniffPortChoice, 4);
  Choose(frame->sniffingPage->zolt2MirrorChoice, 2);
  const Shown saved = Show();
  const std::vector<uint16_t> savedRegs = BoxRegisters();
  const std::string path = dir + "/both.xml";
  Save(path, kBoth);
  ASSERT_FALSE(ReadAll(path).empty());
  EXPECT_EQ(Show(), saved);

  // The user changes every control (each change goes to the box).
  Click(frame->portConfigPage->autoNegotiationCheck, true);
  Click(frame->portConfigPage->autoNegotiationCheck, false);  // frees the greyed choices
  for (ZOLTRegComboBox* choice : Choices()) {
    if (!choice->IsEnabled()) continue;
    Choose(choice, (choice->GetSelection() + 1) % static_cast<int>(choice->GetCount()));
  }
  Click(frame->portConfigPage->autoNegotiationCheck, true);
  ASSERT_NE(Show(), saved);
  ASSERT_NE(BoxRegisters(), savedRegs);

  Load(path, kBoth);
  EXPECT_EQ(Show(), saved);
  EXPECT_EQ(BoxRegisters(), savedRegs);
  EXPECT_TRUE(messages.empty());
  // The page's greying follows the loaded auto-negotiation (off: usable).
  EXPECT_TRUE(frame->portConfigPage->baseTxDuplexChoice->IsEnabled());
}

TEST_F(XmlConfigTest, ValueFormsAsTheControlsTakeThem) {
  Connect();
  PortConfigPanel* page = frame->portConfigPage;
  const Shown asRead = Show();
  struct Case {
    const char* name;
    const char* baseTx;  // inside <BaseTx>
    bool autoNegotiation;
    int baseTxFlow;  // selection after the load
  };
  const int readFlow = asRead.selections[5];
  const Case cases[] = {
      {"true checks", "<Auto_negotiation>true</Auto_negotiation>", true, readFlow},
      {"True unchecks", "<Auto_negotiation>True</Auto_negotiation>", false, readFlow},
      {"1 unchecks", "<Auto_negotiation>1</Auto_negotiation>", false, readFlow},
      {"empty unchecks", "<Auto_negotiation></Auto_negotiation>", false, readFlow},
      {"padded true checks", "<Auto_negotiation>  true </Auto_negotiation>", true, readFlow},
      {"missing leaves the read value", "", asRead.autoNegotiation, readFlow},
      {"a choice in capitals", "<Flow_control>FORCE</Flow_control>", asRead.autoNegotiation, 1},
      {"a choice in mixed case", "<Flow_control>Force</Flow_control>", asRead.autoNegotiation, 1},
      {"an unknown choice stays as read", "<Flow_control>sometimes</Flow_control>", asRead.autoNegotiation, readFlow},
      {"an empty choice stays as read", "<Flow_control/>", asRead.autoNegotiation, readFlow},
  };
  const std::string path = dir + "/forms.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(path, std::string("<?xml version=\"1.0\" ?>\n<Port_config><BaseTx>") + c.baseTx +
                       "</BaseTx></Port_config>\n");
    // The page shows something else before: the load re-reads first.
    page->autoNegotiationCheck->SetValue(!asRead.autoNegotiation);
    page->baseTxFlowChoice->SetSelection(1 - readFlow);
    Load(path, kPortConfigOnly);
    EXPECT_EQ(page->autoNegotiationCheck->IsChecked(), c.autoNegotiation);
    EXPECT_EQ(page->baseTxFlowChoice->GetSelection(), c.baseTxFlow);
    // The user puts the box back to its first values for the next case.
    Click(page->autoNegotiationCheck, asRead.autoNegotiation);
    Choose(page->baseTxFlowChoice, readFlow);
  }
}

TEST_F(XmlConfigTest, ASniffingSectionSetsOnlyWhatItNames) {
  // Port 4 ("ZOLT1") the sniffer port: with none, every row shows "off".
  box = &driver_->AddBox({});
  box->Switch().SetRegister(0x06, SniffReg(4), 0x80);
  OpenMainWindow();
  ASSERT_EQ(frame->sniffingPage->sniffPortChoice->GetSelection(), 1);
  const Shown before = Show();
  const std::string path = dir + "/one.xml";
  WriteAll(path, "<Sniffing><BaseTx>RX only</BaseTx></Sniffing>");
  box->ClearReceived();
  Load(path, kSniffingOnly);
  Shown want = before;
  want.selections[10] = 2;  // "RX only" in the "100BaseTx:" choice
  EXPECT_EQ(Show(), want);

  // The load re-read the page (SMI reads only) and then applied it (writes):
  // no read comes after the first write, and nothing touched the Port Config
  // page's registers (MDIO).
  const std::vector<Message> requests = Received(*box);
  size_t firstWrite = requests.size(), lastRead = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    ASSERT_EQ(requests[i][0], 0xF0);
    ASSERT_TRUE(requests[i][1] == 0x05 || requests[i][1] == 0x06) << "request " << i;
    if (requests[i][1] == 0x05 && firstWrite == requests.size()) firstWrite = i;
    if (requests[i][1] == 0x06 && firstWrite == requests.size()) lastRead = i;
  }
  ASSERT_LT(firstWrite, requests.size());
  EXPECT_GE(lastRead, 4u);  // the five choices were read
  // Port 2's sniff register now mirrors received packets.
  EXPECT_EQ(box->Switch().Register(0x06, SniffReg(2)) & 0x60, 0x40);
}

// A load that applied a section has sent the box values that a store keeps:
// the store controls light, and leaving the program asks. Life Cycle
// settings reach the box only when sent, so their load alone leaves the
// controls dark.
TEST_F(XmlConfigTest, TheStoreControlsLightAfterALoadThatAppliedASection) {
  Connect();
  ASSERT_FALSE(frame->storeLabel->IsEnabled());
  const std::string path = dir + "/all.xml";
  Save(path, kAllPages);
  struct Case {
    const char* name;
    Ticks ticks;
    bool lit;
  };
  const Case cases[] = {
      {"Port Config", kPortConfigOnly, true},
      {"Sniffing", kSniffingOnly, true},
      {"Port Config and Sniffing", kBoth, true},
      {"VLAN", {false, false, true, false}, true},
      {"Life Cycle, not yet sent", {false, false, false, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame->settingsModified = false;
    frame->UpdateStoreButton();
    messages.clear();
    Load(path, c.ticks);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(frame->storeLabel->IsEnabled(), c.lit);
    EXPECT_EQ(ToolEnabled(ID_STORE), c.lit);
    EXPECT_EQ(MenuItemEnabled(ID_STORE), c.lit);
    if (!c.lit) continue;
    if (c.ticks == kPortConfigOnly) SaveScreenshot(frame, "xml_load_store_lit");
    // File, Exit asks about the unstored settings ("No" keeps the window).
    RunCommand(ID_EXIT);
    ASSERT_TRUE(frame);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Exclamation");
  }
}

// A page whose section the file lacks is left as it is, though ticked: not
// read from the box, not applied, the VLAN matrix not written, the store
// controls not lit.
TEST_F(XmlConfigTest, APageWhoseSectionTheFileLacksIsLeftAlone) {
  Connect();
  PortConfigPanel* port = frame->portConfigPage;
  SniffingPanel* sniff = frame->sniffingPage;
  wxCheckBox* matrixBox = frame->vlanPage->portBasedVlanTab->checkBoxes[1];
  // The pages show what the box does not hold (set without events).
  port->zolt1FlowChoice->SetSelection(1 - port->zolt1FlowChoice->GetSelection());
  sniff->usbMirrorChoice->SetSelection((sniff->usbMirrorChoice->GetSelection() + 1) % 4);
  matrixBox->SetValue(!matrixBox->IsChecked());
  const Shown before = Show();
  const bool matrixBefore = matrixBox->IsChecked();
  const std::vector<uint16_t> regs = BoxRegisters();
  const std::string path = dir + "/lifecycle.xml";
  WriteAll(path, "<?xml version=\"1.0\" ?>\n<LifeCycle>\n    <TrafficTime>4321</TrafficTime>\n</LifeCycle>\n");
  box->ClearReceived();

  Load(path, kAllPages);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(frame->canPage->timeToSleepText->GetValue(), "4321");
  EXPECT_EQ(Show(), before);
  EXPECT_EQ(matrixBox->IsChecked(), matrixBefore);
  EXPECT_EQ(BoxRegisters(), regs);
  for (const Message& m : Received(*box)) {
    SCOPED_TRACE(::testing::PrintToString(m));
    EXPECT_NE(m[0], 0xF2);  // no table request (the VLAN tabs)
    if (m[0] != 0xF0) continue;
    EXPECT_NE(m[1], 0x01);  // no MDIO write (the matrix, the Port Config page)
    EXPECT_NE(m[1], 0x02);  // no MDIO read (the matrix, the Port Config page)
    EXPECT_NE(m[1], 0x05);  // no SMI write (the Sniffing page)
    EXPECT_NE(m[1], 0x06);  // no SMI read
  }
  EXPECT_FALSE(frame->storeLabel->IsEnabled());
  EXPECT_FALSE(ToolEnabled(ID_STORE));
}

TEST_F(XmlConfigTest, NothingChosenNothingDone) {
  Connect();
  const std::string path = dir + "/none.xml";
  struct Case {
    const char* name;
    int command;
    Ticks ticks;
    int button;
    wxString fileAnswer;
    std::vector<wxString> shown;  // messages
    size_t fileDialogs;
  };
  const Ticks none = {false, false, false, false};
  const Case cases[] = {
      {"save cancelled", ID_SAVE_CONFIG, kBoth, XmlConfigDialog::ID_CANCEL, path, {}, 0},
      {"load cancelled", ID_LOAD_CONFIG, kBoth, XmlConfigDialog::ID_CANCEL, path, {}, 0},
      {"save without a page", ID_SAVE_CONFIG, none, XmlConfigDialog::ID_OK, path,
       {wxString::FromUTF8("You didn\xC2\xB4t specify any panel to save XML Config")}, 0},
      {"load without a page", ID_LOAD_CONFIG, none, XmlConfigDialog::ID_OK, path,
       {wxString::FromUTF8("You didn\xC2\xB4t specify any panel to load XML Config ")}, 0},
      {"save, file dialog cancelled", ID_SAVE_CONFIG, kBoth, XmlConfigDialog::ID_OK, "", {}, 1},
      {"load, file dialog cancelled", ID_LOAD_CONFIG, kBoth, XmlConfigDialog::ID_OK, "", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    box->ClearReceived();
    ScriptedFileDialog files(c.fileAnswer);
    AnswerSelection(c.ticks, c.button);
    RunCommand(c.command);
    ASSERT_EQ(messages.size(), c.shown.size());
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(messages[i].message, c.shown[i]);
      EXPECT_EQ(messages[i].caption, "Info");
      EXPECT_EQ(messages[i].style, wxOK | wxICON_INFORMATION);
    }
    EXPECT_EQ(files.requests.size(), c.fileDialogs);
    EXPECT_EQ(access(path.c_str(), F_OK), -1);
    EXPECT_TRUE(Received(*box).empty());  // no page was read or written
  }
  // The open dialog as a load asks it.
  ScriptedFileDialog files("");
  AnswerSelection(kBoth);
  RunCommand(ID_LOAD_CONFIG);
  ASSERT_EQ(files.requests.size(), 1u);
  EXPECT_EQ(files.requests[0].title, "Choose a file to open");
  EXPECT_EQ(files.requests[0].wildcard, "*.xml");
  EXPECT_EQ(files.requests[0].style, wxFD_OPEN);
  EXPECT_TRUE(files.fromSelectionDialog[0]);
}

// A file's static MAC rows with the MAC texts the tab takes or refuses: an
// address that reads shows in the tab's form; one that does not (a piece
// above FF, a seventh piece, a piece that is no number) stays as the file has
// it, its row marked, and a store names the first such row and writes
// nothing. Before, the first rows here loaded cut to fit and were stored so.
TEST_F(XmlConfigTest, LoadedMacAddressesThatDoNotReadAreMarkedAndStopTheStore) {
  Connect();
  box->Switch().SetRegister(0x06, 0x05, 0x80);  // 802.1Q on
  std::string rows;
  int row = 0;
  for (const MacTextCase& c : kMacTextCases) {
    const std::string tag = "T" + std::to_string(++row);
    rows += "<" + tag + "><Valid>true</Valid><MAC_Address>" + c.text + "</MAC_Address></" + tag + ">";
  }
  ASSERT_LE(row, 32);
  const std::string path = dir + "/mac.xml";
  WriteAll(path, "<VLAN><Static_Mac>" + rows + "</Static_Mac></VLAN>");
  Load(path, {false, false, true, false});
  EXPECT_TRUE(messages.empty());

  wxGrid* grid = frame->vlanPage->staticMacTab->grid;
  row = 0;
  for (const MacTextCase& c : kMacTextCases) {
    SCOPED_TRACE(c.text);
    // (A tab in the file's text comes out as a blank.)
    if (!std::strchr(c.text, '\t')) {
      EXPECT_EQ(grid->GetCellValue(row, StaticMacAdressTab::kMacColumn), c.address ? c.address : c.text);
    }
    EXPECT_EQ(grid->GetCellBackgroundColour(row, StaticMacAdressTab::kMacColumn),
              c.address ? wxColour(255, 255, 255) : wxColour(255, 0, 0));
    ++row;
  }
  ASSERT_EQ(kMacTextCases[0].address, nullptr);
  const std::vector<uint8_t> before = box->E2p();
  RunCommand(ID_STORE);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, wxString("Static MAC Address Table, row 1: the MAC address \"") +
                                     kMacTextCases[0].text + "\" cannot be read. Nothing was stored.");
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_EQ(box->E2p(), before);
}

// A file that cannot be loaded says so in an "Error" message that names the
// file and the reason, and changes nothing: the pages are not read from the
// box again and keep what they show (Life Cycle settings loaded and not yet
// sent too), nothing is sent to the box, and the store controls stay as they
// were.
TEST_F(XmlConfigTest, AFileThatCannotBeLoadedSaysWhyAndChangesNothing) {
  Connect();
  CanSettingsPanel* can = frame->canPage;
  const std::string held = dir + "/held.xml";
  WriteAll(held, "<LifeCycle><TrafficTime>4321</TrafficTime><Mask>abc</Mask></LifeCycle>");
  Load(held, {false, false, false, true});
  ASSERT_TRUE(messages.empty());
  ASSERT_EQ(can->timeToSleepText->GetValue(), "4321");
  ASSERT_TRUE(can->HoldsLoadedSettings());
  ASSERT_FALSE(frame->storeLabel->IsEnabled());
  PortConfigPanel* port = frame->portConfigPage;

  const std::string pipe = dir + "/pipe.xml";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string big = dir + "/big.xml";
  WriteAll(big, "");
  ASSERT_EQ(truncate(big.c_str(), xmlconfig::kMaxConfigFileBytes + 1), 0);
  // A section whose element carries one attribute more than a file may.
  std::string crowded = "<?xml version=\"1.0\" ?>\n<Port_config";
  for (int i = 0; i < 65; ++i) crowded += " a" + std::to_string(i) + "=\"\"";
  crowded += ">\n    <ZOLT1>\n        <Flow_control>force</Flow_control>\n    </ZOLT1>\n</Port_config>\n";
  struct Case {
    const char* name;
    std::string path;
    const char* bytes;  // written to the path first; null: the path as it is
    const char* reason;
    Ticks ticks;
  };
  const Case cases[] = {
      {"missing", dir + "/missing.xml", nullptr, "It cannot be opened: No such file or directory.", kAllPages},
      {"a folder", dir, nullptr, "It is not a regular file.", kAllPages},
      {"a pipe", pipe, nullptr, "It is not a regular file.", kAllPages},
      {"too large", big, nullptr, "It is larger than 16 MiB.", kAllPages},
      {"empty", dir + "/empty.xml", "", "It is empty.", kAllPages},
      {"not XML", dir + "/text.xml", "this is no XML file", "It is not well-formed XML: the fault is on line 1.",
       kAllPages},
      {"binary", dir + "/binary.xml", "\x01", "It is not well-formed XML: the fault is on line 1.", kAllPages},
      {"blanks only", dir + "/blank.xml", "  \n", "It is not well-formed XML.", kAllPages},
      {"cut short inside the first section", dir + "/cut.xml",
       "<?xml version=\"1.0\" ?>\n<Sniffing>\n    <USB>off</USB>\n",
       "It is not well-formed XML: the fault is on line 2.", kAllPages},
      {"none of the ticked sections", dir + "/other.xml",
       "<?xml version=\"1.0\" ?>\n<LifeCycle>\n    <Mask>1</Mask>\n</LifeCycle>\n",
       "It holds no section for the pages chosen (Port Config Panel, Sniffing Panel).", kBoth},
      {"an element with too many attributes", dir + "/crowded.xml", crowded.c_str(),
       "Its element <Port_config> on line 2 carries 65 attributes. Configuration files carry none, and a file with "
       "more than 64 on one element is not read.",
       kAllPages},
      {"a section of no page", dir + "/counter.xml",
       "<?xml version=\"1.0\" ?>\n<Counter>\n    <Mask>1</Mask>\n</Counter>\n",
       "It holds no section for the pages chosen (Port Config Panel, Sniffing Panel, VLAN Panel, Life Cycle Panel).",
       kAllPages},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes) WriteAll(c.path, c.bytes);
    // The Port Config page shows a value the box does not hold (set without
    // an event, as a load leaves it): a re-read would replace it.
    port->zolt1FlowChoice->SetSelection(1 - port->zolt1FlowChoice->GetSelection());
    const Shown before = Show();
    messages.clear();
    box->ClearReceived();
    Load(c.path, c.ticks);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message.ToStdString(), "The configuration could not be loaded from\n" + c.path + "\n\n" + c.reason);
    EXPECT_EQ(messages[0].caption, "Error");
    EXPECT_EQ(messages[0].style, wxOK | wxICON_ERROR);
    EXPECT_EQ(Show(), before);
    EXPECT_EQ(can->timeToSleepText->GetValue(), "4321");
    EXPECT_EQ(can->maskText->GetValue(), "abc");
    EXPECT_TRUE(can->HoldsLoadedSettings());
    EXPECT_TRUE(can->modified);
    EXPECT_TRUE(Received(*box).empty()) << "the box was read or written";
    EXPECT_FALSE(frame->storeLabel->IsEnabled());
    EXPECT_FALSE(ToolEnabled(ID_STORE));
    EXPECT_FALSE(MenuItemEnabled(ID_STORE));
  }
}

// A file with a fault after a whole section: the section loads and the
// message says that the rest did not. A file that has only some of the
// ticked sections loads them without a word.
TEST_F(XmlConfigTest, AFileCutShortLoadsWhatEndsBeforeTheFaultAndSaysSo) {
  Connect();
  PortConfigPanel* page = frame->portConfigPage;
  ASSERT_EQ(page->zolt1FlowChoice->GetSelection(), 0);  // "auto"
  const std::string path = dir + "/cut.xml";
  WriteAll(path,
           "<?xml version=\"1.0\" ?>\n<Port_config>\n    <ZOLT1>\n        <Flow_control>force</Flow_control>\n"
           "    </ZOLT1>\n</Port_config>\n<Sniffing>\n    <USB>TX only");
  Load(path, kBoth);
  EXPECT_EQ(page->zolt1FlowChoice->GetSelection(), 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message.ToStdString(), "The configuration was loaded only in part from\n" + path +
                                     "\n\nIt is not well-formed XML: the fault is on line 8. The sections that end "
                                     "before the fault were loaded (Port Config Panel), the rest was not.");
  EXPECT_EQ(messages[0].caption, "Error");

  messages.clear();
  Choose(page->zolt1FlowChoice, 0);
  WriteAll(path, "<?xml version=\"1.0\" ?>\n<Port_config>\n    <ZOLT1>\n        <Flow_control>force</Flow_control>\n"
                 "    </ZOLT1>\n</Port_config>\n");
  Load(path, kBoth);
  EXPECT_EQ(page->zolt1FlowChoice->GetSelection(), 1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(XmlConfigTest, ASaveThatCannotBeWrittenSaysSoAndKeepsTheOldFile) {
  Connect();
  const std::string path = dir + "/config.xml";
  WriteAll(path, "old contents");
  // Tests run with every permission: a folder where the save's temporary
  // file must go stops it as a read-only folder would.
  ASSERT_EQ(mkdir((dir + "/.config.xml.tmp").c_str(), 0755), 0);
  Save(path, kBoth);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_EQ(messages[0].style, wxOK | wxICON_ERROR);
  EXPECT_NE(messages[0].message.Find(wxString(path)), wxNOT_FOUND) << messages[0].message;
  EXPECT_EQ(ReadAll(path), "old contents");

  // A folder that does not exist.
  messages.clear();
  Save(dir + "/no/such/folder/config.xml", kBoth);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Error");

  // Once the way is free the save replaces the file.
  messages.clear();
  rmdir((dir + "/.config.xml.tmp").c_str());
  Save(path, kBoth);
  EXPECT_TRUE(messages.empty());
  EXPECT_NE(ReadAll(path).find("<Port_config>"), std::string::npos);
}

// One write under a file size limit (as "ulimit -f" sets one): a write that
// would grow the file past `limit` is cut short, and one that starts there
// fails with EFBIG and raises SIGXFSZ, whose default action ends the process.
ssize_t WriteUnderSizeLimit(int fd, const void* data, size_t size, rlim_t limit) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit cut = old;
  cut.rlim_cur = limit;
  if (setrlimit(RLIMIT_FSIZE, &cut) != 0) {
    ADD_FAILURE() << "no file size limit";
    return ::write(fd, data, size);
  }
  const ssize_t n = ::write(fd, data, size);
  const int err = errno;
  setrlimit(RLIMIT_FSIZE, &old);
  errno = err;
  return n;
}

// A save whose write stops part-way, under a real file size limit and on a
// disk that fills up (while writing, or found only when the file is
// flushed): the tool lives on, the old file stays whole, no temporary file is
// left, and "Error" shows the reason.
TEST_F(XmlConfigTest, ASaveWhoseWriteFailsPartWayKeepsTheOldFileWhole) {
  Connect();
  const std::string path = dir + "/config.xml";
  Save(path, kAllPages);
  const std::string old = ReadAll(path);
  ASSERT_GT(old.size(), 2048u);
  ASSERT_TRUE(messages.empty());
  // The next save would write something else.
  emu::CanSettings can = box->Can();
  can.sleepTimeMs = 4321;
  box->SetCan(can);

  size_t written = 0;  // bytes the file took before the write failed
  const auto sizeLimit1500 = [&](int fd, const void* data, size_t size) -> ssize_t {
    const ssize_t n = WriteUnderSizeLimit(fd, data, size, 1500);
    if (n > 0) written += static_cast<size_t>(n);
    return n;
  };
  const auto diskFullAfter1k = [&](int fd, const void* data, size_t size) -> ssize_t {
    if (written >= 1024) {
      errno = ENOSPC;
      return -1;
    }
    const ssize_t n = ::write(fd, data, std::min<size_t>(size, 1024 - written));
    if (n > 0) written += static_cast<size_t>(n);
    return n;
  };
  const auto diskFullAtFlush = [](int) {
    errno = ENOSPC;
    return -1;
  };
  struct Case {
    const char* name;
    xmlconfig::FileWriteOps ops;
    size_t writtenBeforeFailure;  // 0: all of it
    const char* reason;
  };
  const Case cases[] = {
      {"file size limit", {sizeLimit1500, nullptr}, 1500, "File too large"},
      {"disk full while writing", {diskFullAfter1k, nullptr}, 1024, "No space left on device"},
      {"disk full at the flush", {nullptr, diskFullAtFlush}, 0, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    written = 0;
    xmlconfig::SetFileWriteOpsForTesting(c.ops);
    Save(path, kAllPages);
    xmlconfig::SetFileWriteOpsForTesting({});
    if (c.writtenBeforeFailure != 0) {
      EXPECT_EQ(written, c.writtenBeforeFailure) << "the write stopped part-way";
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Error");
    EXPECT_EQ(messages[0].style, wxOK | wxICON_ERROR);
    EXPECT_NE(messages[0].message.Find(c.reason), wxNOT_FOUND) << messages[0].message;
    EXPECT_NE(messages[0].message.Find(wxString(path)), wxNOT_FOUND) << messages[0].message;
    EXPECT_TRUE(ReadAll(path) == old) << "the old file is not whole";
    EXPECT_EQ(access(xmlconfig::TemporaryPathFor(path).c_str(), F_OK), -1) << "a temporary file is left";
  }

  // With room again the save replaces the file.
  messages.clear();
  Save(path, kAllPages);
  EXPECT_TRUE(messages.empty());
  EXPECT_NE(ReadAll(path).find("<TrafficTime>4321</TrafficTime>"), std::string::npos);
}

}  // namespace
}  // namespace qelgui::testing
