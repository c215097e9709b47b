// The "Port Config" page against the emulated box: what it shows, what a
// user's change writes (MDIO requests in order), when the 100BaseTX controls
// are greyed, and the records it hands to a store.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/switchlib/bindings.h"
#include "device/switchlib/e2p_cfg.h"
#include "gui/port_config_panel.h"
#include "gui/reg_controls.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"
#include "tests/gui/static_mac_fixture.h"

namespace qelgui::testing {
namespace {

using controls::ZOLTControl;
using controls::ZOLTRegComboBox;
using controls::ZOLTRegStaticText;

// Device byte of every switch request; the PHYs of ports 3 and 4 have device addresses of their
// own, so a case names each register by device and number together.
constexpr uint8_t kSw = 0x06;
constexpr uint8_t kPhy3 = 0x18;  // port 3, the page's "ZOLT2"
constexpr uint8_t kPhy4 = 0x19;  // port 4, the page's "ZOLT1"

// One register value put straight into the emulated switch. Set applies a list in order, so a
// later preset of the same register wins, and the page sees it only when it next reads.
struct Preset {
  uint8_t device;
  uint8_t reg;
  uint16_t value;
};

// What the page shows, control by control.
struct Shown {
  // Labels of the read-only texts and selections of the choices; an empty string means the control
  // shows nothing, as before the first read.
  wxString zolt1Role, zolt1Flow, zolt1Speed;
  wxString zolt2Role, zolt2Flow, zolt2Speed;
  bool autoNegotiation;
  wxString baseTxDuplex, baseTxFlow, baseTxSpeed;
  wxString usbDuplex, usbFlow, usbSpeed;
};

// Static texts are compared by label, choices by GetStringSelection, which is empty when no item
// is selected, and the check box by IsChecked. EXPECT does not stop the test, so each mismatch is
// reported on its own.
void ExpectShown(PortConfigPanel* page, const Shown& want) {
  EXPECT_EQ(page->zolt1RoleText->GetLabel(), want.zolt1Role);
  EXPECT_EQ(page->zolt1FlowChoice->GetStringSelection(), want.zolt1Flow);
  EXPECT_EQ(page->zolt1SpeedChoice->GetStringSelection(), want.zolt1Speed);
  EXPECT_EQ(page->zolt2RoleText->GetLabel(), want.zolt2Role);
  EXPECT_EQ(page->zolt2FlowChoice->GetStringSelection(), want.zolt2Flow);
  EXPECT_EQ(page->zolt2SpeedChoice->GetStringSelection(), want.zolt2Speed);
  EXPECT_EQ(page->autoNegotiationCheck->IsChecked(), want.autoNegotiation);
  EXPECT_EQ(page->baseTxDuplexChoice->GetStringSelection(), want.baseTxDuplex);
  EXPECT_EQ(page->baseTxFlowChoice->GetStringSelection(), want.baseTxFlow);
  EXPECT_EQ(page->baseTxSpeedChoice->GetStringSelection(), want.baseTxSpeed);
  EXPECT_EQ(page->usbDuplexText->GetLabel(), want.usbDuplex);
  EXPECT_EQ(page->usbFlowText->GetLabel(), want.usbFlow);
  EXPECT_EQ(page->usbSpeedText->GetLabel(), want.usbSpeed);
}

// The 100BaseTX duplex, flow and speed controls with their labels.
std::vector<wxWindow*> BaseTxValueWindows(PortConfigPanel* page) {
  // Callers check each window's own enabled state, so greying must reach the labels as well as the
  // choices.
  return {page->baseTxDuplexLabel,  page->baseTxFlowLabel,  page->baseTxSpeedLabel,
          page->baseTxDuplexChoice, page->baseTxFlowChoice, page->baseTxSpeedChoice};
}

// Only the first five bytes of a record are compared. In the expected lists, records beginning
// 0x55 carry bits the write path sets, and records beginning 0x45 carry the complement of bits it
// clears, low byte first. For example, ZOLT1 flow auto clears bit 5 (0x1234 becomes 0x1214) and
// stores 0xDF, 0xFF, that is 0xFFDF.
std::vector<uint8_t> Bytes5(const RegisterRecord& r) { return std::vector<uint8_t>(r.bytes, r.bytes + 5); }
std::vector<std::vector<uint8_t>> List5(const std::vector<RegisterRecord>& list) {
  std::vector<std::vector<uint8_t>> out;
  for (const RegisterRecord& r : list) out.push_back(Bytes5(r));
  return out;
}

// Tests that need a box call Connect first; until then box and page are null, and the one test
// that only opens the window sets page itself.
class PortConfigTest : public GuiFixture {
 protected:
  // A box at its power-on values, connected; the page has been read.
  void Connect() {
    // The box is added before the window opens; opened without one, as in the first test, nothing
    // is connected or read.
    box = &driver_->AddBox({});
    OpenMainWindow();
    page = frame->portConfigPage;
    // Field 2 of the status bar must read Connected before any case runs.
    ASSERT_EQ(StatusText(2), "Connected");
  }
  // Values go into the emulated switch directly, not through the page. A choice's handler reads
  // its register before writing, so presets shape the value it writes back.
  void Set(const std::vector<Preset>& presets) {
    for (const Preset& p : presets) box->Switch().SetRegister(p.device, p.reg, p.value);
  }
  // Leaving the page and coming back reads it again.
  void ReEnterPage() {
    TurnToPage(kSniffingPage);
    TurnToPage(kPortConfigPage);
  }
  // Resetting the flag and refreshing the button lets a case prove that its own change enabled the
  // store controls again.
  void ClearStoreControls() {
    frame->settingsModified = false;
    frame->UpdateStoreButton();
  }
  // All three must be enabled: the tool button, the menu item and the label.
  bool StoreControlsEnabled() const {
    return ToolEnabled(ID_STORE) && MenuItemEnabled(ID_STORE) && frame->storeLabel->IsEnabled();
  }

  emu::Box* box = nullptr;
  PortConfigPanel* page = nullptr;
};

TEST_F(PortConfigTest, ControlsHoldTheirPortsBindingsInPageOrder) {
  OpenMainWindow();  // no box: nothing has been read
  page = frame->portConfigPage;
  // Controls() must list them in exactly this order; stored records follow it too, as the storing
  // test shows.
  const std::vector<ZOLTControl*> order = {
      page->zolt1RoleText,      page->zolt1FlowChoice,   page->zolt1SpeedChoice, page->zolt2RoleText,
      page->zolt2FlowChoice,    page->zolt2SpeedChoice,  page->autoNegotiationCheck, page->baseTxDuplexChoice,
      page->baseTxFlowChoice,   page->baseTxSpeedChoice, page->usbDuplexText,    page->usbFlowText,
      page->usbSpeedText};
  EXPECT_EQ(page->Controls(), order);

  // The "ZOLT1" group is port 4 (the ZOLT2_ bindings), "ZOLT2" port 3.
  struct Binding {
    ZOLTControl* control;
    GetFnc get;
    SetFnc set;
    StoreFnc store;
  };
  const Binding bindings[] = {
      {page->zolt1RoleText, ZOLT2_role_get, ZOLT2_role_set, ZOLT2_role_store},
      {page->zolt1FlowChoice, ZOLT2_flowctrl_get, ZOLT2_flowctrl_set, ZOLT2_flowctrl_store},
      {page->zolt1SpeedChoice, ZOLT2_speed_get, ZOLT2_speed_set, ZOLT2_speed_store},
      {page->zolt2RoleText, ZOLT1_role_get, ZOLT1_role_set, ZOLT1_role_store},
      {page->zolt2FlowChoice, ZOLT1_flowctrl_get, ZOLT1_flowctrl_set, ZOLT1_flowctrl_store},
      {page->zolt2SpeedChoice, ZOLT1_speed_get, ZOLT1_speed_set, ZOLT1_speed_store},
      {page->autoNegotiationCheck, BaseTx_autoneg_get, BaseTx_autoneg_set, BaseTx_autoneg_store},
      {page->baseTxDuplexChoice, BaseTx_duplex_get, BaseTx_duplex_set, BaseTx_duplex_store},
      {page->baseTxFlowChoice, BaseTx_flowctrl_get, BaseTx_flowctrl_set, BaseTx_flowctrl_store},
      {page->baseTxSpeedChoice, BaseTx_speed_get, BaseTx_speed_set, BaseTx_speed_store},
      {page->usbDuplexText, USB_duplex_get, USB_duplex_set, USB_duplex_store},
      {page->usbFlowText, USB_flowctrl_get, USB_flowctrl_set, USB_flowctrl_store},
      {page->usbSpeedText, USB_speed_get, USB_speed_set, USB_speed_store},
  };
  for (size_t i = 0; i < std::size(bindings); ++i) {
    // The trace is the row number counted from 1.
    SCOPED_TRACE(i + 1);
    // Function pointers are compared, so a control bound to any other function fails, even one
    // that behaves the same.
    EXPECT_EQ(bindings[i].control->getFnc, bindings[i].get);
    EXPECT_EQ(bindings[i].control->setFnc, bindings[i].set);
    EXPECT_EQ(bindings[i].control->storeFnc, bindings[i].store);
  }

  // Item lists, as label and value.
  auto items = [](ZOLTRegComboBox* choice) {
    std::vector<std::pair<wxString, int32_t>> out;
    // ItemValue gives the register value behind item n, which need not match its position.
    for (unsigned n = 0; n < choice->GetCount(); ++n) out.emplace_back(choice->GetString(n), choice->ItemValue(n));
    return out;
  };
  using Items = std::vector<std::pair<wxString, int32_t>>;
  const Items flow = {{"auto", 0}, {"force", 1}};
  const Items speed = {{"10Mbps", 0}, {"100Mbps", 1}};
  EXPECT_EQ(items(page->zolt1FlowChoice), flow);
  EXPECT_EQ(items(page->zolt2FlowChoice), flow);
  EXPECT_EQ(items(page->baseTxFlowChoice), flow);
  EXPECT_EQ(items(page->zolt1SpeedChoice), speed);
  EXPECT_EQ(items(page->zolt2SpeedChoice), speed);
  EXPECT_EQ(items(page->baseTxSpeedChoice), speed);
  // Duplex lists half first with value 1 and full second with value 0, so item index and value
  // differ here.
  EXPECT_EQ(items(page->baseTxDuplexChoice), (Items{{"half", 1}, {"full", 0}}));
  auto textItems = [](ZOLTRegStaticText* text) {
    Items out;
    for (const ChoiceItem& item : text->items) out.emplace_back(item.label, item.value);
    return out;
  };
  EXPECT_EQ(textItems(page->zolt1RoleText), (Items{{"master", 0}, {"slave", 1}}));
  EXPECT_EQ(textItems(page->usbDuplexText), (Items{{"half", 1}, {"full", 0}}));
  EXPECT_EQ(textItems(page->usbFlowText), (Items{{"none", 0}, {"rx", 1}, {"tx", 2}, {"rx/tx", 3}}));
  EXPECT_EQ(textItems(page->usbSpeedText), speed);
  for (ZOLTRegStaticText* text :
       {page->zolt1RoleText, page->zolt2RoleText, page->usbDuplexText, page->usbFlowText, page->usbSpeedText}) {
    // Every read-only text is drawn in pure blue.
    EXPECT_EQ(text->GetForegroundColour(), wxColour(0, 0, 255));
  }
  EXPECT_EQ(page->autoNegotiationCheck->GetLabel(), "auto-negotiation");
  // An unticked box hands its set function 1 and a ticked one 0; the auto-negotiation test shows 1
  // setting bit 7 of switch register 0x3C.
  EXPECT_EQ(page->autoNegotiationCheck->uncheckedValue, 1);
  EXPECT_EQ(page->baseTxDuplexLabel->GetLabel(), "Duplex Mode:");
  EXPECT_EQ(page->baseTxFlowLabel->GetLabel(), "Flow Control:");
  EXPECT_EQ(page->baseTxSpeedLabel->GetLabel(), "Speed:");
  // 100 pixels, or as wide as the toolkit needs for the longest item.
  for (ZOLTRegComboBox* choice : {page->zolt1FlowChoice, page->zolt1SpeedChoice, page->zolt2FlowChoice,
                                  page->zolt2SpeedChoice, page->baseTxDuplexChoice, page->baseTxFlowChoice,
                                  page->baseTxSpeedChoice}) {
    int longest = 0;
    for (unsigned n = 0; n < choice->GetCount(); ++n)
      longest = std::max(longest, choice->GetTextExtent(choice->GetString(n)).GetWidth());
    // Width is the larger of 100 and the toolkit's size for the widest item. If the longest item
    // needs 80 pixels, the choice is 100 wide; if it needs 130, it is 130 wide.
    EXPECT_EQ(choice->GetSize().GetWidth(), std::max(100, choice->GetSizeFromTextSize(longest).GetWidth()));
  }

  // Before the first read: nothing selected or shown, 100BaseTX usable.
  ExpectShown(page, Shown{"", "", "", "", "", "", false, "", "", "", "", "", ""});
  // IsThisEnabled reads each window's own state, so a disabled parent would not change the result.
  for (wxWindow* window : BaseTxValueWindows(page)) EXPECT_TRUE(window->IsThisEnabled());
  // The "Automotive" box is hidden and bound to nothing.
  EXPECT_EQ(page->automotiveCheck->GetLabel(), "Automotive");
  EXPECT_FALSE(page->automotiveCheck->IsShown());
  // FindControl looks a control up by window id; nullptr means the check box has no binding and
  // takes part in no read, write or store.
  EXPECT_EQ(page->FindControl(page->automotiveCheck->GetId()), nullptr);
}

TEST_F(PortConfigTest, Screenshot) {
  Connect();
  // The register is changed behind the page, so ReEnterPage is needed before the screenshot shows
  // it.
  box->Switch().SetRegister(kSw, 0x3C, 0x0080);  // auto-negotiation off: 100BaseTX usable
  ReEnterPage();
  SaveScreenshot(frame, "port_config_page");
}

TEST_F(PortConfigTest, ReadingShowsWhatTheBoxHolds) {
  Connect();
  struct Case {
    const char* name;
    std::vector<Preset> presets;
    Shown shown;
    bool baseTxEnabled;
  };
  // Power-on expects 100BaseTX greyed because auto-negotiation reads as on. In the other values,
  // ZOLT1 shows 10Mbps because switch register 0x06 has bit 4 set (0x0030) and PHY register 0 has
  // bit 9 clear (0x0008). That is the same pair the 10Mbps write produces.
  const Case cases[] = {
      {"power-on values", {}, {"slave", "auto", "100Mbps", "master", "auto", "100Mbps", true, "full", "auto", "100Mbps", "full", "none", "100Mbps"}, false},
      {"the other values",
       {{kSw, 0x06, 0x0030}, {kPhy4, 0x00, 0x0008}, {kSw, 0xCF, 0x0060}, {kPhy3, 0x00, 0x0000},
        {kSw, 0x3C, 0x0080}, {kSw, 0x32, 0x0016}, {kSw, 0x29, 0x0018}},
       {"master", "force", "10Mbps", "slave", "force", "10Mbps", false, "half", "force", "10Mbps", "half", "rx/tx", "10Mbps"},
       true},
      // Switch bit and PHY bit disagree: no speed; the choices keep what they
      // showed.
      {"speeds without a value",
       {{kSw, 0x06, 0x0010}, {kPhy4, 0x00, 0x0200}, {kSw, 0xCF, 0x0000}, {kPhy3, 0x00, 0x0000},
        {kSw, 0x29, 0x0010}},
       {"slave", "auto", "10Mbps", "slave", "auto", "10Mbps", false, "half", "force", "10Mbps", "half", "tx", "10Mbps"},
       true},
  };
  // Cases run in order on one box and page with no reset, so presets and selections carry over.
  // The third case keeps 0x3C and 0x32 from the second. Its ZOLT speed choices still show 10Mbps
  // only because the second case selected it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.presets);
    ReEnterPage();
    ExpectShown(page, c.shown);
    // Enabled state follows the auto-negotiation read: greyed while it is on, usable while it is
    // off.
    for (wxWindow* window : BaseTxValueWindows(page)) EXPECT_EQ(window->IsThisEnabled(), c.baseTxEnabled);
  }
}

TEST_F(PortConfigTest, EnteringThePageReadsEveryControlInOrder) {
  Connect();
  box->ClearReceived();
  ReEnterPage();
  const std::vector<Message> all = Received(*box);
  // What entering the Sniffing page sent comes first; then the Port Config
  // reads and the trace stop.
  ASSERT_GE(all.size(), 16u);
  // The last sixteen messages are fifteen reads and the trace stop, and this range excludes the
  // final one. Registers shared by several controls, such as 0x3C and 0x29, are read once per
  // control. Each ZOLT speed reads both the switch register and its PHY.
  const std::vector<Message> reads(all.end() - 16, all.end() - 1);
  EXPECT_EQ(reads, (std::vector<Message>{
                       MdioRead(kPhy4, 0x00),                          // ZOLT1 role
                       MdioRead(kSw, 0x06),                            // ZOLT1 flow
                       MdioRead(kSw, 0x06), MdioRead(kPhy4, 0x00),     // ZOLT1 speed
                       MdioRead(kPhy3, 0x00),                          // ZOLT2 role
                       MdioRead(kSw, 0xCF),                            // ZOLT2 flow
                       MdioRead(kSw, 0xCF), MdioRead(kPhy3, 0x00),     // ZOLT2 speed
                       MdioRead(kSw, 0x3C), MdioRead(kSw, 0x3C),       // auto-negotiation, duplex
                       MdioRead(kSw, 0x32), MdioRead(kSw, 0x3C),       // 100BaseTX flow, speed
                       MdioRead(kSw, 0x29), MdioRead(kSw, 0x29), MdioRead(kSw, 0x29),  // USB
                   }));
  // Only the first two bytes of the final message are compared, so its remaining bytes may be
  // anything.
  EXPECT_EQ(std::vector<uint8_t>(all.back().begin(), all.back().begin() + 2), (std::vector<uint8_t>{0xF0, 0x4A}));
}

TEST_F(PortConfigTest, AFailedReadLeavesTheControlAsItWas) {
  Connect();
  ASSERT_EQ(page->zolt1RoleText->GetLabel(), "slave");
  // Both registers now give 10 Mb/s for ZOLT1: switch bit 4 set and PHY bit 9 clear.
  box->Switch().SetRegister(kPhy4, 0x00, 0x0008);  // master, 10 Mb/s bit
  box->Switch().SetRegister(kSw, 0x06, 0x0010);
  emu::Fault drop;  // the first read, the ZOLT1 role's, goes unanswered
  drop.kind = emu::Fault::Drop;
  drop.type = 0xF0;
  drop.command = 0x02;
  // The test relies on the fault dropping a single matching request. The ZOLT1 speed read of the
  // same PHY register comes later and must be answered.
  box->AddFault(drop);
  // RefreshAllRegisters reads without leaving the page, so no Sniffing-page request comes before
  // the role read.
  page->RefreshAllRegisters();
  // The role keeps its power-on label although the PHY now holds a different value, since the
  // dropped read produced none.
  EXPECT_EQ(page->zolt1RoleText->GetLabel(), "slave");
  EXPECT_EQ(page->zolt1SpeedChoice->GetStringSelection(), "10Mbps");  // read again, and answered
}

TEST_F(PortConfigTest, AUsersChoiceWritesItsPortsRegisters) {
  Connect();
  struct Case {
    const char* name;
    // A pointer to member, so each case picks its choice from the live page at run time.
    ZOLTRegComboBox* PortConfigPanel::*choice;
    int item;
    std::vector<Preset> presets;
    std::vector<Message> requests;
  };
  using P = PortConfigPanel;
  // Each expected log reads every register the control touches, then writes them in the same
  // order. ZOLT1 force reads 0x1200, sets bit 5 and writes 0x1220. For 100BaseTX half, 0x127F
  // loses bit 5 and the whole high byte, giving 0x005F.
  const Case cases[] = {
      // "ZOLT1" is port 4: switch register 0x06 and PHY 0x19.
      {"ZOLT1 force", &P::zolt1FlowChoice, 1, {{kSw, 0x06, 0x1200}}, {MdioRead(kSw, 0x06), MdioWrite(kSw, 0x06, 0x1220)}},
      {"ZOLT1 auto", &P::zolt1FlowChoice, 0, {{kSw, 0x06, 0x1234}}, {MdioRead(kSw, 0x06), MdioWrite(kSw, 0x06, 0x1214)}},
      {"ZOLT1 10Mbps", &P::zolt1SpeedChoice, 0, {{kSw, 0x06, 0x0000}, {kPhy4, 0x00, 0x03C8}},
       {MdioRead(kSw, 0x06), MdioRead(kPhy4, 0x00), MdioWrite(kSw, 0x06, 0x0010), MdioWrite(kPhy4, 0x00, 0x0008)}},
      {"ZOLT1 100Mbps", &P::zolt1SpeedChoice, 1, {{kSw, 0x06, 0x0030}, {kPhy4, 0x00, 0x0008}},
       {MdioRead(kSw, 0x06), MdioRead(kPhy4, 0x00), MdioWrite(kSw, 0x06, 0x0020), MdioWrite(kPhy4, 0x00, 0x0208)}},
      // "ZOLT2" is port 3: switch register 0xCF and PHY 0x18.
      {"ZOLT2 force", &P::zolt2FlowChoice, 1, {{kSw, 0xCF, 0x1200}}, {MdioRead(kSw, 0xCF), MdioWrite(kSw, 0xCF, 0x1240)}},
      {"ZOLT2 auto", &P::zolt2FlowChoice, 0, {{kSw, 0xCF, 0x1240}}, {MdioRead(kSw, 0xCF), MdioWrite(kSw, 0xCF, 0x1200)}},
      {"ZOLT2 10Mbps", &P::zolt2SpeedChoice, 0, {{kSw, 0xCF, 0x0000}, {kPhy3, 0x00, 0x0208}},
       {MdioRead(kSw, 0xCF), MdioRead(kPhy3, 0x00), MdioWrite(kSw, 0xCF, 0x0020), MdioWrite(kPhy3, 0x00, 0x0008)}},
      {"ZOLT2 100Mbps", &P::zolt2SpeedChoice, 1, {{kSw, 0xCF, 0x0060}, {kPhy3, 0x00, 0x0008}},
       {MdioRead(kSw, 0xCF), MdioRead(kPhy3, 0x00), MdioWrite(kSw, 0xCF, 0x0040), MdioWrite(kPhy3, 0x00, 0x0208)}},
      // 100BaseTX: 8-bit masks drop bits 15..8.
      {"100BaseTX half", &P::baseTxDuplexChoice, 0, {{kSw, 0x3C, 0x127F}}, {MdioRead(kSw, 0x3C), MdioWrite(kSw, 0x3C, 0x005F)}},
      {"100BaseTX full", &P::baseTxDuplexChoice, 1, {{kSw, 0x3C, 0x005F}}, {MdioRead(kSw, 0x3C), MdioWrite(kSw, 0x3C, 0x007F)}},
      {"100BaseTX force", &P::baseTxFlowChoice, 1, {{kSw, 0x32, 0x0006}}, {MdioRead(kSw, 0x32), MdioWrite(kSw, 0x32, 0x0016)}},
      {"100BaseTX auto", &P::baseTxFlowChoice, 0, {{kSw, 0x32, 0x1216}}, {MdioRead(kSw, 0x32), MdioWrite(kSw, 0x32, 0x0006)}},
      {"100BaseTX 10Mbps", &P::baseTxSpeedChoice, 0, {{kSw, 0x3C, 0x1240}}, {MdioRead(kSw, 0x3C), MdioWrite(kSw, 0x3C, 0x0000)}},
      {"100BaseTX 100Mbps", &P::baseTxSpeedChoice, 1, {{kSw, 0x3C, 0x0000}}, {MdioRead(kSw, 0x3C), MdioWrite(kSw, 0x3C, 0x0040)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.presets);
    // Flag and log are reset per case, so the checks below see only this choice's effect.
    ClearStoreControls();
    box->ClearReceived();
    Choose(page->*c.choice, c.item);
    EXPECT_EQ(Received(*box), c.requests);
    // Each choice marks the settings modified again, right after ClearStoreControls reset them.
    EXPECT_TRUE(frame->settingsModified);
    EXPECT_TRUE(StoreControlsEnabled());
  }
}

TEST_F(PortConfigTest, AutoNegotiationWritesAndGreysThe100BaseTXControls) {
  Connect();
  struct Case {
    bool check;
    std::vector<Preset> presets;
    std::vector<Message> requests;
  };
  // Ticking turns 0x00F3 into 0x0073, then writes 0x0020 to 0x3D, setting bit 5 there. Clearing
  // the tick turns 0x0073 back into 0x00F3 and leaves 0x3D alone.
  const Case cases[] = {
      // On (value 0): bit 7 cleared, then auto-negotiation restarted.
      {true,
       {{kSw, 0x3C, 0x00F3}, {kSw, 0x3D, 0x0000}},
       {MdioRead(kSw, 0x3C), MdioWrite(kSw, 0x3C, 0x0073), MdioRead(kSw, 0x3D), MdioWrite(kSw, 0x3D, 0x0020)}},
      // Off (value 1): bit 7 set, no restart.
      {false, {{kSw, 0x3C, 0x0073}}, {MdioRead(kSw, 0x3C), MdioWrite(kSw, 0x3C, 0x00F3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check);
    Set(c.presets);
    ClearStoreControls();
    box->ClearReceived();
    Click(page->autoNegotiationCheck, c.check);
    EXPECT_EQ(Received(*box), c.requests);
    // Greying follows the click at once, without a new read of the page.
    for (wxWindow* window : BaseTxValueWindows(page)) EXPECT_EQ(window->IsThisEnabled(), !c.check);
    EXPECT_TRUE(StoreControlsEnabled());
  }
}

TEST_F(PortConfigTest, StoringHandsOverTheRecordsOfTheShownValuesInControlOrder) {
  Connect();
  using Records = std::vector<std::vector<uint8_t>>;
  struct Case {
    const char* name;
    std::vector<Preset> presets;
    Records switchList, phy1List, phy2List;
  };
  // Records come from the values the controls show after ReEnterPage read them; roles and the USB
  // group add none. Each ZOLT speed adds one switch and one PHY record. At power-on, ZOLT1 100Mbps
  // stores 0xFFEF for 0x06, clearing bit 4, and 0x0200 for PHY 0x19, setting bit 9. In the other
  // values, 10Mbps stores 0xFC3F, clearing bits 6 to 9, which are the bits the 10Mbps write drops
  // from 0x03C8.
  const Case cases[] = {
      {"power-on values",
       {},
       {{0x45, kSw, 0x06, 0xDF, 0xFF},    // ZOLT1 flow auto
        {0x45, kSw, 0x06, 0xEF, 0xFF},    // ZOLT1 100Mbps
        {0x45, kSw, 0xCF, 0xBF, 0xFF},    // ZOLT2 flow auto
        {0x45, kSw, 0xCF, 0xDF, 0xFF},    // ZOLT2 100Mbps
        {0x45, kSw, 0x3C, 0x7F, 0x00},    // auto-negotiation on
        {0x55, kSw, 0x3C, 0x20, 0x00},    // full duplex
        {0x45, kSw, 0x32, 0xEF, 0x00},    // 100BaseTX flow auto
        {0x55, kSw, 0x3C, 0x40, 0x00}},   // 100BaseTX 100Mbps
       {{0x55, kPhy3, 0x00, 0x00, 0x02}},
       {{0x55, kPhy4, 0x00, 0x00, 0x02}}},
      {"the other values",
       {{kSw, 0x06, 0x0030}, {kPhy4, 0x00, 0x0008}, {kSw, 0xCF, 0x0060}, {kPhy3, 0x00, 0x0000},
        {kSw, 0x3C, 0x0080}, {kSw, 0x32, 0x0016}},
       {{0x55, kSw, 0x06, 0x20, 0x00},
        {0x55, kSw, 0x06, 0x10, 0x00},
        {0x55, kSw, 0xCF, 0x40, 0x00},
        {0x55, kSw, 0xCF, 0x20, 0x00},
        {0x55, kSw, 0x3C, 0x80, 0x00},
        {0x45, kSw, 0x3C, 0xDF, 0x00},
        {0x55, kSw, 0x32, 0x10, 0x00},
        {0x45, kSw, 0x3C, 0xBF, 0x00}},
       {{0x45, kPhy3, 0x00, 0x3F, 0xFC}},
       {{0x45, kPhy4, 0x00, 0x3F, 0xFC}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.presets);
    ReEnterPage();
    // The log is cleared after the read, so any request seen below came from storing.
    box->ClearReceived();
    // phy1 receives port 3's PHY record, the page's ZOLT2, and phy2 receives port 4's, the page's
    // ZOLT1.
    std::vector<RegisterRecord> sw, phy1, phy2;
    page->StoreAllRegisters(sw, phy1, phy2);
    EXPECT_EQ(List5(sw), c.switchList);
    EXPECT_EQ(List5(phy1), c.phy1List);
    EXPECT_EQ(List5(phy2), c.phy2List);
    EXPECT_TRUE(Received(*box).empty());  // storing asks the box nothing
  }
}

TEST_F(PortConfigTest, TheUsbGroupAndTheRolesAreOnlyRead) {
  Connect();
  box->ClearReceived();
  // Debug output is captured across the apply below.
  DebugCapture debug;
  // Only writes are checked, so the USB group's reads of register 0x29 are allowed.
  page->ApplyAllRegisters();
  for (const Message& m : Received(*box)) {
    // The type, command, device and register bytes must be present before they are indexed; a
    // shorter message stops the test.
    ASSERT_GE(m.size(), 4u);
    // 0x01 is the MDIO write command; SMI writes, command 0x05, are not examined here.
    if (m[1] != 0x01) continue;  // writes only
    // No write may reach switch register 0x2C or 0x22; the failure message prints the register in
    // hex.
    EXPECT_FALSE(m[2] == kSw && (m[3] == 0x2C || m[3] == 0x22)) << std::hex << int(m[3]);
  }
  EXPECT_TRUE(debug.Lines().empty());  // no role stub was called
}

}  // namespace
}  // namespace qelgui::testing
