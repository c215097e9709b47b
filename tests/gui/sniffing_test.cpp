// The "Sniffing" page against the emulated box: which mirror-mode choices the
// sniff-port selection allows, what a user's change writes (SMI requests in
// order), what a read shows, applying the page and its stored records, and
// the page after a configuration file is loaded onto it.
#include <gtest/gtest.h>
#include <wx/html/htmlwin.h>
#include <wx/stattext.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "device/switchlib/e2p_cfg.h"
#include "device/switchlib/mirroring.h"
#include "device/switchlib/sniff_port.h"
#include "gui/reg_controls.h"
#include "gui/sniffing_panel.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"
#include "tests/gui/static_mac_fixture.h"
#include "tests/gui/xml_config_actions.h"
#include "tests/support/temp_dir.h"

namespace qelgui::testing {
namespace {

using controls::ZOLTControl;
using controls::ZOLTRegComboBox;
using Regs = std::array<uint8_t, 4>;  // sniff registers of ports 1..4

// Choice items by index.
enum SniffItem { kDisabled = 0, kZolt1 = 1, kZolt2 = 2, kBaseTx = 3, kUsb = 4 };
enum MirrorItem { kOff = 0, kTxOnly = 1, kRxOnly = 2, kTxRx = 3 };

class SniffingTest : public GuiFixture {
 protected:
  void Connect(const Regs& regs = {0x1E, 0x1E, 0x1E, 0x1E}) {
    box = &driver_->AddBox({});
    SetPorts(regs);
    OpenMainWindow();
    page = frame->sniffingPage;
    ASSERT_EQ(StatusText(2), "Connected");
  }
  void SetPorts(const Regs& regs) {
    for (int p = 1; p <= 4; ++p) box->Switch().SetRegister(0x06, SniffReg(p), regs[p - 1]);
  }
  Regs Ports() const {
    Regs regs{};
    for (int p = 1; p <= 4; ++p) regs[p - 1] = static_cast<uint8_t>(box->Switch().Register(0x06, SniffReg(p)));
    return regs;
  }
  // The mirror-mode rows from "ZOLT1:" to "USB:".
  std::array<ZOLTRegComboBox*, 4> Rows() const {
    return {page->zolt1MirrorChoice, page->zolt2MirrorChoice, page->baseTxMirrorChoice, page->usbMirrorChoice};
  }
  std::array<wxStaticText*, 4> Labels() const {
    return {page->zolt1MirrorLabel, page->zolt2MirrorLabel, page->baseTxMirrorLabel, page->usbMirrorLabel};
  }
  std::array<int, 4> RowSelections() const {
    std::array<int, 4> out{};
    for (int i = 0; i < 4; ++i) out[i] = Rows()[i]->GetSelection();
    return out;
  }
  std::array<bool, 4> RowsEnabled() const {
    std::array<bool, 4> out{};
    for (int i = 0; i < 4; ++i) {
      out[i] = Rows()[i]->IsThisEnabled();
      EXPECT_EQ(Labels()[i]->IsThisEnabled(), out[i]) << "label of row " << i;
    }
    return out;
  }
  void SelectRows(int item) {
    for (ZOLTRegComboBox* row : Rows()) row->SetSelection(item);
  }
  void ReEnterPage() {
    TurnToPage(kPortConfigPage);
    TurnToPage(kSniffingPage);
  }
  std::vector<Message> SmiOnly() const {
    std::vector<Message> out;
    for (const Message& m : Received(*box)) {
      if (m.size() >= 2 && m[0] == 0xF0 && (m[1] == 0x05 || m[1] == 0x06)) out.push_back(m);
    }
    return out;
  }

  emu::Box* box = nullptr;
  SniffingPanel* page = nullptr;
};

TEST_F(SniffingTest, ChoicesHoldTheirPortsBindingsInPageOrder) {
  OpenMainWindow();  // no box: nothing has been read
  page = frame->sniffingPage;
  const std::vector<ZOLTControl*> order = {page->sniffPortChoice, page->zolt1MirrorChoice, page->zolt2MirrorChoice,
                                           page->baseTxMirrorChoice, page->usbMirrorChoice};
  EXPECT_EQ(page->Controls(), order);
  struct Binding {
    ZOLTRegComboBox* choice;
    GetFnc get;
    SetFnc set;
    StoreFnc store;
  };
  // "ZOLT1:" is port 4 (the ZOLT2_ triple), "ZOLT2:" port 3.
  for (const Binding& b : {Binding{page->sniffPortChoice, sniff_port_get, sniff_port_set, sniff_port_store},
                           Binding{page->zolt1MirrorChoice, ZOLT2_sniff_get, ZOLT2_sniff_set, ZOLT2_sniff_store},
                           Binding{page->zolt2MirrorChoice, ZOLT1_sniff_get, ZOLT1_sniff_set, ZOLT1_sniff_store},
                           Binding{page->baseTxMirrorChoice, BaseTx_sniff_get, BaseTx_sniff_set, BaseTx_sniff_store},
                           Binding{page->usbMirrorChoice, USB_sniff_get, USB_sniff_set, USB_sniff_store}}) {
    EXPECT_EQ(b.choice->getFnc, b.get);
    EXPECT_EQ(b.choice->setFnc, b.set);
    EXPECT_EQ(b.choice->storeFnc, b.store);
  }
  using Items = std::vector<std::pair<wxString, int32_t>>;
  auto items = [](ZOLTRegComboBox* choice) {
    Items out;
    for (unsigned n = 0; n < choice->GetCount(); ++n) out.emplace_back(choice->GetString(n), choice->ItemValue(n));
    return out;
  };
  EXPECT_EQ(items(page->sniffPortChoice),
            (Items{{"Disabled", 0}, {"ZOLT1", 1}, {"ZOLT2", 2}, {"100BaseTX", 3}, {"USB", 4}}));
  for (ZOLTRegComboBox* row : Rows()) {
    EXPECT_EQ(items(row), (Items{{"off", 0}, {"TX only", 3}, {"RX only", 2}, {"TX and RX", 4}}));
  }
  EXPECT_EQ(page->sniffPortLabel->GetLabel(), "Sniff on Port:");
  const char* labels[] = {"ZOLT1:", "ZOLT2:", "100BaseTx:", "USB:"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Labels()[i]->GetLabel(), labels[i]);

  // Until the first read nothing is selected and everything is usable.
  EXPECT_EQ(page->sniffPortChoice->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(RowSelections(), (std::array<int, 4>{wxNOT_FOUND, wxNOT_FOUND, wxNOT_FOUND, wxNOT_FOUND}));
  EXPECT_EQ(RowsEnabled(), (std::array<bool, 4>{true, true, true, true}));

  EXPECT_EQ(page->helpWindow->GetName(), "htmlWindow");
  EXPECT_EQ(page->helpWindow->GetOpenedPageTitle(), "");
  const wxString help = page->helpWindow->ToText();
  EXPECT_NE(help.Find("How to use Port Mirroring"), wxNOT_FOUND);
  EXPECT_NE(help.Find("Packets on this port will not be mirrored to the sniffer port."), wxNOT_FOUND);
}

TEST_F(SniffingTest, EveryChoiceShowsItsLongestItemWhole) {
  Connect();
  std::vector<ZOLTRegComboBox*> choices = {page->sniffPortChoice};
  for (ZOLTRegComboBox* row : Rows()) choices.push_back(row);
  for (ZOLTRegComboBox* choice : choices) {
    int longest = 0;
    for (unsigned n = 0; n < choice->GetCount(); ++n)
      longest = std::max(longest, choice->GetTextExtent(choice->GetString(n)).GetWidth());
    // No narrower than the page was drawn with; as wide as the toolkit needs.
    EXPECT_GE(choice->GetSize().GetWidth(), 100);
    EXPECT_GE(choice->GetSize().GetWidth(), choice->GetSizeFromTextSize(longest).GetWidth());
  }
  Choose(page->sniffPortChoice, kBaseTx);
  Choose(page->zolt1MirrorChoice, kTxRx);
  TurnToPage(kSniffingPage);
  SaveScreenshot(frame, "sniffing_page");
}

TEST_F(SniffingTest, TheSniffPortDecidesWhichRowsAreUsable) {
  Connect();
  struct Case {
    int sniffPort;
    std::array<bool, 4> enabled;
    std::array<int, 4> selections;  // every row showed "TX only" before
  };
  const int T = kTxOnly;
  const Case cases[] = {
      {wxNOT_FOUND, {false, false, false, false}, {T, T, T, T}},
      {kDisabled, {false, false, false, false}, {kOff, kOff, kOff, kOff}},
      {kZolt1, {false, true, true, true}, {kOff, T, T, T}},
      {kZolt2, {true, false, true, true}, {T, kOff, T, T}},
      {kBaseTx, {true, true, false, true}, {T, T, kOff, T}},
      {kUsb, {true, true, true, false}, {T, T, T, kOff}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sniffPort);
    SelectRows(kTxOnly);
    page->sniffPortChoice->SetSelection(c.sniffPort);
    box->ClearReceived();
    page->Invalidate();
    EXPECT_EQ(RowsEnabled(), c.enabled);
    EXPECT_EQ(RowSelections(), c.selections);
    EXPECT_TRUE(page->sniffPortChoice->IsThisEnabled());
    EXPECT_TRUE(page->sniffPortLabel->IsThisEnabled());
    EXPECT_TRUE(Received(*box).empty());  // only what the page shows changes
  }
}

TEST_F(SniffingTest, AUsersChoiceWritesTheSniffRegisters) {
  Connect();
  struct Case {
    const char* name;
    int sniffPortBefore;  // selected without an event before the change
    ZOLTRegComboBox* SniffingPanel::*choice;
    int item;
    Regs before;
    std::vector<Message> requests;
    Regs after;
    std::array<bool, 4> enabled;
    std::array<int, 4> selections;
  };
  using S = SniffingPanel;
  const Case cases[] = {
      // Port 3 becomes the sniffer port; the others lose their sniffer bit
      // and keep their receive and transmit bits, which the rows then show.
      {"ZOLT2 as sniffer port", kDisabled, &S::sniffPortChoice, kZolt2, {0x65, 0xA5, 0x45, 0x85},
       {SmiRead(0x21), SmiRead(0x21), SmiWrite(0x21, 0x65), SmiRead(0x31), SmiRead(0x31), SmiWrite(0x31, 0x25),
        SmiRead(0x41), SmiRead(0x41), SmiWrite(0x41, 0x85), SmiRead(0x51), SmiRead(0x51), SmiWrite(0x51, 0x05),
        SmiRead(0x51), SmiRead(0x41), SmiRead(0x31), SmiRead(0x21)},
       {0x65, 0x25, 0x85, 0x05}, {true, false, true, true}, {kOff, kOff, kTxOnly, kTxRx}},
      // A box read without a sniffer port shows every row "off" but keeps its
      // bits; once a sniffer port is chosen the rows show them.
      {"USB after mirroring without sniffer", kDisabled, &S::sniffPortChoice, kUsb, {0x40, 0x20, 0x60, 0x00},
       {SmiRead(0x21), SmiRead(0x21), SmiWrite(0x21, 0x80), SmiRead(0x31), SmiRead(0x31), SmiWrite(0x31, 0x20),
        SmiRead(0x41), SmiRead(0x41), SmiWrite(0x41, 0x60), SmiRead(0x51), SmiRead(0x51), SmiWrite(0x51, 0x00),
        SmiRead(0x51), SmiRead(0x41), SmiRead(0x31), SmiRead(0x21)},
       {0x80, 0x20, 0x60, 0x00}, {true, true, true, false}, {kOff, kTxRx, kTxOnly, kOff}},
      // No sniffer port: ports 3, 4, 2, 1 cleared, in that order.
      {"Disabled", kZolt2, &S::sniffPortChoice, kDisabled, {0x65, 0xA5, 0x85, 0x45},
       {SmiRead(0x41), SmiWrite(0x41, 0x05), SmiRead(0x51), SmiWrite(0x51, 0x05), SmiRead(0x31), SmiWrite(0x31, 0x05),
        SmiRead(0x21), SmiWrite(0x21, 0x05), SmiRead(0x51), SmiRead(0x41), SmiRead(0x31), SmiRead(0x21)},
       {0x05, 0x05, 0x05, 0x05}, {false, false, false, false}, {kOff, kOff, kOff, kOff}},
      // With "USB" the sniffer port, "RX only" on "ZOLT1:" is port 4's 010.
      {"RX only on ZOLT1", kUsb, &S::zolt1MirrorChoice, kRxOnly, {0x85, 0x05, 0x05, 0x25},
       {SmiRead(0x51), SmiWrite(0x51, 0x45)},
       {0x85, 0x05, 0x05, 0x45}, {true, true, true, false}, {kRxOnly, kOff, kOff, kOff}},
      {"TX and RX on 100BaseTx", kUsb, &S::baseTxMirrorChoice, kTxRx, {0x85, 0x1E, 0x05, 0x05},
       {SmiRead(0x31), SmiWrite(0x31, 0x7E)},
       {0x85, 0x7E, 0x05, 0x05}, {true, true, true, false}, {kOff, kOff, kTxRx, kOff}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectRows(kOff);
    page->sniffPortChoice->SetSelection(c.sniffPortBefore);
    page->Invalidate();
    SetPorts(c.before);
    frame->settingsModified = false;
    frame->UpdateStoreButton();
    box->ClearReceived();
    Choose(page->*c.choice, c.item);
    EXPECT_EQ(Received(*box), c.requests);
    EXPECT_EQ(Ports(), c.after);
    EXPECT_EQ(RowsEnabled(), c.enabled);
    EXPECT_EQ(RowSelections(), c.selections);
    EXPECT_TRUE(ToolEnabled(ID_STORE));
    EXPECT_TRUE(frame->storeLabel->IsEnabled());
  }
}

TEST_F(SniffingTest, ReadingShowsTheSnifferPortAndTheMirroredPorts) {
  Connect();
  struct Case {
    const char* name;
    Regs regs;
    int sniffPort;
    std::array<int, 4> selections;  // every row showed "off" before
    std::array<bool, 4> enabled;
  };
  const Case cases[] = {
      {"ZOLT1 sniffs", {0x20, 0x60, 0x40, 0x80}, kZolt1, {kOff, kRxOnly, kTxRx, kTxOnly}, {false, true, true, true}},
      // Port 2 is asked after port 4 and wins; port 4's own row has no mode
      // to show and keeps its selection.
      {"two sniffer bits", {0x00, 0x80, 0x20, 0x80}, kBaseTx, {kOff, kTxOnly, kOff, kOff}, {true, true, false, true}},
      // Mirroring without a sniffer port shows as "Disabled": all rows "off".
      {"no sniffer port", {0x40, 0x20, 0x60, 0x00}, kDisabled, {kOff, kOff, kOff, kOff}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectRows(kOff);
    SetPorts(c.regs);
    box->ClearReceived();
    ReEnterPage();
    EXPECT_EQ(page->sniffPortChoice->GetSelection(), c.sniffPort);
    EXPECT_EQ(RowSelections(), c.selections);
    EXPECT_EQ(RowsEnabled(), c.enabled);
    // Reading writes nothing: the box keeps its bits.
    EXPECT_EQ(Ports(), c.regs);
    EXPECT_EQ(SmiOnly(), (std::vector<Message>{SmiRead(0x51), SmiRead(0x41), SmiRead(0x31), SmiRead(0x21),
                                               SmiRead(0x51), SmiRead(0x41), SmiRead(0x31), SmiRead(0x21)}));
  }
}

TEST_F(SniffingTest, AnUnreadSnifferPortKeepsItsSelectionAndItsStoredRecord) {
  Connect({0x00, 0x00, 0x00, 0x80});
  ASSERT_EQ(page->sniffPortChoice->GetSelection(), kZolt1);
  // The first SMI read of the next refresh, port 4's, goes unanswered.
  emu::Fault drop;
  drop.kind = emu::Fault::Drop;
  drop.type = 0xF0;
  drop.command = 0x06;
  box->AddFault(drop);
  page->RefreshAllRegisters();
  page->Invalidate();
  EXPECT_EQ(page->sniffPortChoice->GetSelection(), kZolt1);
  std::vector<RegisterRecord> sw, phy1, phy2;
  page->StoreAllRegisters(sw, phy1, phy2);
  ASSERT_EQ(sw.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(sw[0].bytes, sw[0].bytes + 5), (std::vector<uint8_t>{0x55, 0x06, 0x51, 0x80, 0x00}));
}

TEST_F(SniffingTest, ApplyingWritesEveryChoiceThenTheSnifferPortAgain) {
  Connect({0x25, 0x05, 0x05, 0x85});
  ASSERT_EQ(page->sniffPortChoice->GetSelection(), kZolt1);
  ASSERT_EQ(page->usbMirrorChoice->GetSelection(), kTxOnly);
  SetPorts({0x05, 0x05, 0x05, 0x05});
  box->ClearReceived();
  page->ApplyAllRegisters();
  auto sniffer4 = [](const Regs& before) {  // port 4 made the sniffer port
    std::vector<Message> m;
    for (int q = 1; q <= 4; ++q) {
      const uint8_t reg = SniffReg(q);
      const uint8_t bits = q == 4 ? 0x80 : static_cast<uint8_t>(before[q - 1] & 0x60);
      m.insert(m.end(), {SmiRead(reg), SmiRead(reg), SmiWrite(reg, static_cast<uint8_t>((before[q - 1] & 0x1F) | bits))});
    }
    return m;
  };
  std::vector<Message> want = sniffer4({0x05, 0x05, 0x05, 0x05});
  for (const Message& m : std::vector<Message>{
           SmiRead(0x51), SmiWrite(0x51, 0x05),  // "ZOLT1:" shows "off": port 4 loses its sniffer bit
           SmiRead(0x41), SmiWrite(0x41, 0x05),  // "ZOLT2:" off
           SmiRead(0x31), SmiWrite(0x31, 0x05),  // "100BaseTx:" off
           SmiRead(0x21), SmiWrite(0x21, 0x25)}) {  // "USB:" TX only
    want.push_back(m);
  }
  const std::vector<Message> again = sniffer4({0x25, 0x05, 0x05, 0x05});
  want.insert(want.end(), again.begin(), again.end());
  EXPECT_EQ(Received(*box), want);
  EXPECT_EQ(Ports(), (Regs{0x25, 0x05, 0x05, 0x85}));
}

TEST_F(SniffingTest, StoringHandsOverTheSnifferPortThenTheMirroredPorts) {
  Connect();
  struct Case {
    const char* name;
    int sniffPort;
    std::array<int, 4> rows;
    std::vector<std::vector<uint8_t>> records;
  };
  const Case cases[] = {
      {"100BaseTX sniffs ZOLT2", kBaseTx, {kOff, kTxRx, kOff, kOff},
       {{0x55, 0x06, 0x31, 0x80, 0x00}, {0x55, 0x06, 0x41, 0x60, 0x00}}},
      {"USB sniffs the rest", kUsb, {kTxOnly, kRxOnly, kTxRx, kOff},
       {{0x55, 0x06, 0x21, 0x80, 0x00},
        {0x55, 0x06, 0x51, 0x20, 0x00},
        {0x55, 0x06, 0x41, 0x40, 0x00},
        {0x55, 0x06, 0x31, 0x60, 0x00}}},
      {"Disabled", kDisabled, {kOff, kOff, kOff, kOff}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->sniffPortChoice->SetSelection(c.sniffPort);
    for (int i = 0; i < 4; ++i) Rows()[i]->SetSelection(c.rows[i]);
    std::vector<RegisterRecord> sw, phy1, phy2;
    page->StoreAllRegisters(sw, phy1, phy2);
    std::vector<std::vector<uint8_t>> got;
    for (const RegisterRecord& r : sw) got.emplace_back(r.bytes, r.bytes + 5);
    EXPECT_EQ(got, c.records);
    EXPECT_TRUE(phy1.empty());
    EXPECT_TRUE(phy2.empty());
  }
}

// A configuration file loaded onto the page: the rows' greying follows the
// loaded sniffer port as it does when the page is entered, so a usable row
// keeps the user's next choice instead of snapping back to "off".
TEST_F(SniffingTest, AfterALoadTheRowsFollowTheLoadedSnifferPort) {
  Connect();
  const TempDir dir("zq-sniffload");
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/sniffing.xml";
  struct Case {
    const char* name;
    Regs before;                      // the box, as the page showed it before
    std::array<const char*, 5> file;  // Sniffing_on_port, ZOLT1, ZOLT2, BaseTx, USB
    std::array<bool, 4> enabled;
    std::array<int, 4> selections;
    Regs after;
  };
  const Case cases[] = {
      {"Disabled after ZOLT1", {0x1E, 0x1E, 0x1E, 0x9E}, {"Disabled", "off", "off", "off", "off"},
       {false, false, false, false}, {kOff, kOff, kOff, kOff}, {0x1E, 0x1E, 0x1E, 0x1E}},
      {"ZOLT2 after Disabled", {0x1E, 0x1E, 0x1E, 0x1E}, {"ZOLT2", "TX only", "off", "RX only", "TX and RX"},
       {true, false, true, true}, {kTxOnly, kOff, kRxOnly, kTxRx}, {0x7E, 0x5E, 0x9E, 0x3E}},
      {"100BaseTX after USB", {0x9E, 0x1E, 0x1E, 0x1E}, {"100BaseTX", "off", "RX only", "off", "TX only"},
       {true, true, false, true}, {kOff, kRxOnly, kOff, kTxOnly}, {0x3E, 0x9E, 0x5E, 0x1E}},
      // As a box mirroring without a sniffer port saves: the box takes the
      // file's bits, the rows show "off" as when the page is entered.
      {"Disabled with a mirrored row, after 100BaseTX", {0x1E, 0x9E, 0x1E, 0x1E},
       {"Disabled", "RX only", "off", "off", "off"}, {false, false, false, false}, {kOff, kOff, kOff, kOff},
       {0x1E, 0x1E, 0x1E, 0x5E}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPorts(c.before);
    ReEnterPage();
    const char* const names[5] = {"Sniffing_on_port", "ZOLT1", "ZOLT2", "BaseTx", "USB"};
    std::string file = "<?xml version=\"1.0\" ?>\n<Sniffing>\n";
    for (int i = 0; i < 5; ++i) {
      file += std::string("    <") + names[i] + ">" + c.file[i] + "</" + names[i] + ">\n";
    }
    std::ofstream(path) << file << "</Sniffing>\n";
    {
      ScriptedFileDialog files(path);
      AnswerSelection({false, true, false, false});
      RunCommand(ID_LOAD_CONFIG);
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(page->sniffPortChoice->GetStringSelection(), c.file[0]);
    EXPECT_EQ(RowsEnabled(), c.enabled);
    EXPECT_EQ(RowSelections(), c.selections);
    EXPECT_EQ(Ports(), c.after);
    if (c.enabled[0]) SaveScreenshot(frame, "sniffing_after_load");
    // Entering the page again shows the same.
    ReEnterPage();
    EXPECT_EQ(RowsEnabled(), c.enabled);
    EXPECT_EQ(RowSelections(), c.selections);
    // A usable row keeps what the user chooses.
    for (int i = 0; i < 4; ++i) {
      if (!c.enabled[i]) continue;
      const int item = c.selections[i] == kTxRx ? kTxOnly : kTxRx;
      Choose(Rows()[i], item);
      EXPECT_EQ(Rows()[i]->GetSelection(), item) << "row " << i;
    }
  }
}

}  // namespace
}  // namespace qelgui::testing
