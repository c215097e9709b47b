// The "Life Cycle Settings" page against the emulated box: the speed presets
// and the controls they set, what "Apply Settings" and "Send" put on the
// link, what a refresh shows of the box's values, when leaving the page
// asks, storing the CAN and life-cycle area with the page shown and not
// shown, after which a reset of the box takes it into use, and settings
// loaded from a configuration file, which stay on the page until sent.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/listbook.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/can_settings_panel.h"
#include "gui/reg_controls.h"
#include "gui/store_settings.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"
#include "tests/gui/xml_config_actions.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wire_frame.h"

namespace qelgui::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Speed items by index.
enum SpeedItem { k100 = 0, k125 = 1, k250 = 2, k320 = 3, k500 = 4, k1000 = 5, kAdvanced = 6 };

void Select(wxRadioButton* radio) {
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
  event.SetEventObject(radio);
  event.SetInt(1);
  radio->GetEventHandler()->ProcessEvent(event);
  Pump();
}

void Press(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
  Pump();
}

// Typing: the toolkit sends the text event as for a user's typing.
void Type(wxTextCtrl* field, const wxString& text) {
  field->SetValue(text);
  Pump();
}

Bytes Of(const uint8_t* bytes, size_t n) { return Bytes(bytes, bytes + n); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The area 0x800 to 0x83E as the box must hold it: 61 bytes and the check value.
Bytes WithCheck(const Bytes& area) {
  const uint16_t check = BitwiseFcs(area);
  return Concat({area, {static_cast<uint8_t>(check & 0xFF), static_cast<uint8_t>(check >> 8)}});
}

const Bytes kAnyMessageBlock = Concat({{0x03}, Bytes(12, 0), {0x03}, Bytes(20, 0)});

// The 250 kBaud preset with the bit options set, and a filter block of
// extended ids with mask 1FFFFFFF and filter 0x123, as two tests store them.
const Bytes k250Timing = {0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0x01, 0x38, 0x05};
const Bytes kExtendedSection = {0x02, 0xFF, 0xFF, 0xFF, 0x1F, 0x23, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// The 250 kBaud preset whole, as choosing the speed (or loading its fields)
// takes it: CNF bytes 00 00 00.
const Bytes k250Preset = {0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};

// The area holding that timing and filter block, and the life-cycle block.
Bytes AreaWith250AndExtendedFilter(const Bytes& lifeCycle, const Bytes& timing = k250Timing) {
  return WithCheck(Concat({timing, kExtendedSection, kExtendedSection, Bytes(8, 0), lifeCycle}));
}


// A store first reads the VLAN page's tabs that a connect has marked (MDIO
// reads, table reads); the rest of what it sends.
std::vector<Message> WithoutVlanReads(const std::vector<Message>& sent) {
  std::vector<Message> out;
  for (const Message& m : sent) {
    const bool vlanRead = (m[0] == 0xF0 && m[1] == 0x02) || (m[0] == 0xF2 && m[1] == 0x04);
    if (!vlanRead) out.push_back(m);
  }
  return out;
}

class CanSettingsTest : public GuiFixture {
 protected:
  void Connect() {
    box = &driver_->AddBox({});
    OpenMainWindow();
    ASSERT_EQ(StatusText(2), "Connected");
    TurnToPage(kCanPage);
    page = frame->canPage;
  }
  Bytes Timing() const { return Of(page->bitTiming.bytes, 11); }
  wxString Shown(const wxChoice* choice) const { return choice->GetStringSelection(); }
  bool StoreEnabled() const { return ToolEnabled(ID_STORE); }
  void ClearStoreControls() {
    frame->settingsModified = false;
    frame->UpdateStoreButton();
  }
  Bytes Area() const { return Bytes(box->E2p().begin() + 0x800, box->E2p().begin() + 0x83F); }
  void FillArea(uint8_t value) { std::fill(box->E2p().begin() + 0x800, box->E2p().begin() + 0x840, value); }

  emu::Box* box = nullptr;
  CanSettingsPanel* page = nullptr;
};

TEST_F(CanSettingsTest, ThePageAsBuiltShowsThe500Preset) {
  Connect();
  EXPECT_EQ(Shown(page->speedChoice), "500");
  EXPECT_EQ(page->speedChoice->GetCount(), 7u);
  EXPECT_EQ(page->brpChoice->GetCount(), 65u);
  EXPECT_EQ(page->brpChoice->GetString(64), "64");
  EXPECT_EQ(page->oscillatorText->GetValue(), "16 Mhz");
  EXPECT_FALSE(page->oscillatorText->IsEnabled());
  EXPECT_EQ(page->lifeCycleModeText->GetForegroundColour(), wxColour(0, 0, 255));
  EXPECT_EQ(page->maskText->GetBackgroundColour(), wxColour(221, 221, 221));
  EXPECT_EQ(page->applyButton->GetId(), 200);
  EXPECT_EQ(page->sendButton->GetId(), 201);
  EXPECT_EQ(page->traceButton->GetId(), 202);
  EXPECT_EQ(page->applyButton->GetLabel(), "Apply Settings");
  EXPECT_TRUE(page->anyMessageRadio->GetValue());
  EXPECT_TRUE(page->largerPhase2Radio->GetValue());
  // Any message: the mask and filter controls are off.
  for (wxWindow* w : std::initializer_list<wxWindow*>{page->maskText, page->filter1Text, page->filter2Text,
                                                      page->standardIdRadio, page->extendedIdRadio}) {
    EXPECT_FALSE(w->IsEnabled());
  }
  EXPECT_FALSE(page->modified);
}

TEST_F(CanSettingsTest, PresetsSetTheControlsAndTheControlsRebuildTheRecord) {
  Connect();
  ClearStoreControls();

  Choose(page->speedChoice, k250);
  EXPECT_EQ(Shown(page->brpChoice), "1");
  EXPECT_EQ(Shown(page->sjwChoice), "1");
  EXPECT_EQ(Shown(page->phaseSeg1Choice), "8");
  EXPECT_EQ(Shown(page->phaseSeg2Choice), "6");
  EXPECT_EQ(Shown(page->propDelayChoice), "1");
  EXPECT_FALSE(page->multipleSamplingCheck->IsChecked());
  EXPECT_FALSE(page->wakeFilterCheck->IsChecked());
  EXPECT_TRUE(page->largerPhase1Radio->GetValue());
  EXPECT_FALSE(page->largerPhase2Radio->GetValue());
  EXPECT_EQ(Timing(), (Bytes{0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}));
  EXPECT_FALSE(page->modified);  // a speed alone is no change to send
  EXPECT_TRUE(StoreEnabled());

  Choose(page->canModeChoice, 1);  // "Listen only"
  EXPECT_EQ(Timing(), (Bytes{0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0x01, 0x38, 0x05}));
  EXPECT_EQ(page->canMode, 0x60);
  EXPECT_EQ(Shown(page->speedChoice), "250");
  EXPECT_TRUE(page->modified);

  Choose(page->phaseSeg2Choice, 5);  // "6" to "7"
  EXPECT_EQ(Shown(page->speedChoice), "Advanced settings");
  const Bytes advanced = Timing();
  Choose(page->speedChoice, kAdvanced);  // changes nothing
  EXPECT_EQ(Timing(), advanced);
  EXPECT_EQ(Shown(page->phaseSeg2Choice), "7");

  Choose(page->speedChoice, k250);
  Click(page->multipleSamplingCheck, true);
  EXPECT_EQ(Timing(), (Bytes{0x00, 0x01, 0x00, 0x01, 0x07, 0x00, 0x00, 0x05, 0x01, 0x78, 0x05}));
  EXPECT_EQ(Shown(page->speedChoice), "Advanced settings");

  // The prescaler items carry their own numbers; "64" is the largest the
  // six bits hold, 63. Neither spills into the SJW bits.
  Click(page->multipleSamplingCheck, false);
  Choose(page->sjwChoice, 1);  // "2"
  Choose(page->brpChoice, 40);
  EXPECT_EQ(page->bitTiming.bytes[1], 40);
  EXPECT_EQ(page->bitTiming.bytes[8], 0x40 | 40);
  Choose(page->brpChoice, 64);
  EXPECT_EQ(page->bitTiming.bytes[1], 63);
  EXPECT_EQ(page->bitTiming.bytes[8], 0x40 | 63);
  Choose(page->brpChoice, 1);
  Choose(page->sjwChoice, 0);
  Choose(page->phaseSeg2Choice, 4);  // back to "6": the 250 preset again
  EXPECT_EQ(Shown(page->speedChoice), "250");

  // The filter controls follow the traffic choice.
  Select(page->specificIdsRadio);
  EXPECT_TRUE(page->maskText->IsEnabled());
  EXPECT_TRUE(page->extendedIdRadio->IsEnabled());
  EXPECT_EQ(page->specificIds, 1);
  Select(page->anyMessageRadio);
  EXPECT_FALSE(page->maskText->IsEnabled());
  EXPECT_EQ(page->specificIds, 0);
}

TEST_F(CanSettingsTest, ApplySendsTheSevenRequestsInOrderThenTheConfiguration) {
  Connect();
  Choose(page->speedChoice, k250);
  Choose(page->canModeChoice, 1);
  Select(page->specificIdsRadio);
  Select(page->extendedIdRadio);
  Type(page->maskText, "FFFFFFFF");  // past the signed range: 0x7FFFFFFF
  Type(page->filter1Text, "-1");     // 0xFFFFFFFF
  Type(page->filter2Text, "0x123");
  Type(page->timeToSleepText, "-1");
  Type(page->pulseWidthText, "250");
  Type(page->pulseThresholdText, "40ms");
  Choose(page->wakeSourceChoice, 2);  // "ETH_ON & CAN"
  ASSERT_TRUE(page->modified);
  const int applies = box->Can().cfgApplies;
  box->ClearReceived();
  ClearStoreControls();

  Press(page->applyButton);
  const Bytes section = {0x02, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x23, 0x01, 0x00, 0x00};
  EXPECT_EQ(Received(*box),
            (std::vector<Message>{
                {0xF0, 0x41, 0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0x01, 0x38, 0x05},
                Concat({{0xF0, 0x47}, section, section, Bytes(8, 0)}),
                {0xF0, 0x53, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
                {0xF0, 0x61, 0xFA, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00},
                {0xF0, 0x62, 0x03},
                {0xF0, 0x4B, 0x60},
                {0xF0, 0x51},
            }));
  EXPECT_FALSE(page->modified);
  EXPECT_EQ(box->Can().cfgApplies, applies + 1);
  EXPECT_EQ(box->Can().sleepTimeMs, 0xFFFFFFFFu);
  EXPECT_EQ(box->Can().wakeSource, 3);
  // The box runs with values it loses at its next start unless stored.
  EXPECT_TRUE(StoreEnabled());
  EXPECT_TRUE(frame->storeLabel->IsEnabled());

  // Any message: mode 3 and no mask or filter, whatever the fields hold.
  Select(page->anyMessageRadio);
  box->ClearReceived();
  Press(page->applyButton);
  const std::vector<Message> sent = Received(*box);
  ASSERT_EQ(sent.size(), 7u);
  EXPECT_EQ(sent[1], Concat({{0xF0, 0x47}, kAnyMessageBlock}));
  EXPECT_EQ(sent[2], (Message{0xF0, 0x53, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));

  // An unanswered request stops nothing.
  emu::Fault drop;
  drop.kind = emu::Fault::Drop;
  drop.type = 0xF0;
  drop.command = 0x47;
  box->AddFault(drop);
  box->ClearReceived();
  Type(page->pulseWidthText, "7");
  ClearStoreControls();
  Press(page->applyButton);
  EXPECT_EQ(Received(*box).size(), 7u);
  EXPECT_FALSE(page->modified);
  EXPECT_TRUE(StoreEnabled());
  EXPECT_TRUE(messages.empty());

  // Leaving the program asks about them.
  RunCommand(ID_EXIT);
  ASSERT_TRUE(frame);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Exclamation");
}

TEST_F(CanSettingsTest, SendPutsTheWakeUpPulseOnTheWireWithoutWaiting) {
  Connect();
  const size_t before = box->RawFromHost().size();
  Press(page->sendButton);
  ASSERT_TRUE(WaitFor([&] { return box->RawFromHost().size() >= before + 7; }));
  const Bytes raw = box->RawFromHost();
  EXPECT_EQ(Bytes(raw.begin() + static_cast<long>(before), raw.end()),
            (Bytes{0x7E, 0x50, 0x30, 0x02, 0x9F, 0xD0, 0x7E}));
}

TEST_F(CanSettingsTest, ARefreshShowsTheBoxsValues) {
  Connect();
  emu::CanSettings can = box->Can();
  const uint8_t timing[11] = {0x01, 20, 0x00, 0x01, 0x03, 0x02, 0x01, 0x04, 0x54, 0x5A, 0x44};
  std::copy(timing, timing + 11, can.bitTiming);
  const Bytes filters = Concat({{0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x23, 0x01, 0x00, 0x00, 0, 0, 0, 0}, Bytes(21, 0)});
  std::copy(filters.begin(), filters.end(), can.filters);
  can.sleepTimeMs = 0xFFFFFFFF;
  can.specificIds = 1;
  can.pulseWidthMs = 10;
  can.pulseThresholdMs = 0x80000000;
  can.wakeSource = 1;
  can.canMode = 0x60;
  box->SetCan(can);
  const uint8_t alwaysOn[4] = {0, 0, 0, 1};
  box->SendStatus(alwaysOn);
  ASSERT_TRUE(PumpUntil([&] { return page->LifeCycleModeLabel() == "Always On"; }));

  TurnToPage(kCounterPage);
  TurnToPage(kCanPage);
  EXPECT_EQ(Timing(), Bytes(timing, timing + 11));  // the box's CNF bytes kept
  EXPECT_EQ(Shown(page->brpChoice), "20");
  EXPECT_EQ(Shown(page->sjwChoice), "2");
  EXPECT_EQ(Shown(page->phaseSeg1Choice), "4");
  EXPECT_EQ(Shown(page->phaseSeg2Choice), "5");
  EXPECT_EQ(Shown(page->propDelayChoice), "3");
  EXPECT_TRUE(page->multipleSamplingCheck->IsChecked());
  EXPECT_TRUE(page->wakeFilterCheck->IsChecked());
  EXPECT_TRUE(page->largerPhase1Radio->GetValue());
  EXPECT_EQ(Shown(page->speedChoice), "Advanced settings");
  EXPECT_EQ(Shown(page->canModeChoice), "Listen only");
  EXPECT_EQ(page->maskText->GetValue(), "ffffffff");
  EXPECT_EQ(page->filter1Text->GetValue(), "123");
  EXPECT_EQ(page->filter2Text->GetValue(), "0");
  EXPECT_TRUE(page->extendedIdRadio->GetValue());
  EXPECT_TRUE(page->specificIdsRadio->GetValue());
  EXPECT_TRUE(page->maskText->IsEnabled());
  EXPECT_EQ(page->timeToSleepText->GetValue(), "-1");
  EXPECT_EQ(page->pulseWidthText->GetValue(), "10");
  EXPECT_EQ(page->pulseThresholdText->GetValue(), "-2147483648");
  EXPECT_EQ(Shown(page->wakeSourceChoice), "CAN only");
  EXPECT_EQ(page->LifeCycleModeLabel(), "Always On");
  EXPECT_FALSE(page->modified);  // filling the fields marked it; the refresh clears it

  SaveScreenshot(frame, "can_settings_page");

  // A box value without an item leaves the choice; a preset's fields select it.
  const uint8_t preset125[11] = {0x00, 0x03, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0x03, 0x38, 0x05};
  std::copy(preset125, preset125 + 11, can.bitTiming);
  can.bitTiming[4] = 9;  // phase segment 1 without an item
  can.filters[0] = 7;    // neither ID type: the pair stays
  can.specificIds = 0;
  box->SetCan(can);
  page->RefreshAllRegisters();
  EXPECT_EQ(Shown(page->phaseSeg1Choice), "4");
  EXPECT_EQ(Shown(page->speedChoice), "Advanced settings");
  EXPECT_TRUE(page->extendedIdRadio->GetValue());
  EXPECT_TRUE(page->anyMessageRadio->GetValue());
  EXPECT_FALSE(page->maskText->IsEnabled());
  can.bitTiming[4] = 7;
  box->SetCan(can);
  page->RefreshAllRegisters();
  EXPECT_EQ(Shown(page->speedChoice), "125");
  EXPECT_EQ(Shown(page->phaseSeg1Choice), "8");
}

TEST_F(CanSettingsTest, LeavingAfterATextEditAsksAndAfterASpeedAloneDoesNot) {
  Connect();
  Type(page->timeToSleepText, "1000");
  EXPECT_TRUE(page->modified);
  EXPECT_FALSE(StoreEnabled());  // typing sends nothing
  answers = {wxYES};
  box->ClearReceived();
  TurnToPage(kCounterPage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, "Assing changes to device?");
  EXPECT_EQ(messages[0].caption, "Changes made");
  EXPECT_EQ(box->Can().sleepTimeMs, 1000u);  // Yes applied the page
  EXPECT_FALSE(page->modified);
  EXPECT_TRUE(StoreEnabled());  // and what it sent is not stored yet

  TurnToPage(kCanPage);
  Choose(page->speedChoice, k125);
  TurnToPage(kVlanPage);
  EXPECT_EQ(messages.size(), 1u);
}

// The box does not take what Yes sends as the page is left: nothing goes out
// after the first request it does not answer (not even the trace stop of the
// page entered), one message names what it did not take, the page stays
// shown with the values unsent and the store controls as they were, and
// leaving again asks again.
TEST_F(CanSettingsTest, LeavingWhenTheBoxDoesNotTakeTheSendKeepsThePage) {
  Connect();
  const Message bitTiming = {0xF0, 0x41, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x00, 0x02, 0x01, 0x90, 0x02};
  const Message filters = Concat({{0xF0, 0x47}, kAnyMessageBlock});
  Type(page->timeToSleepText, "1000");
  ASSERT_FALSE(StoreEnabled());
  emu::Fault drop;
  drop.kind = emu::Fault::Drop;
  drop.type = 0xF0;
  drop.command = 0x53;
  box->AddFault(drop);
  box->ClearReceived();

  answers = {wxYES};
  TurnToPage(kCounterPage);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, "Assing changes to device?");
  EXPECT_EQ(messages[1].caption, "Error");
  EXPECT_EQ(messages[1].message,
            "The box did not take these Life Cycle Settings (it did not answer the first; the others were not "
            "sent):\n"
            "  Time to sleep [ms], Any message / Specific ID(s)\n"
            "  ETH_ON Settings: Pulse Width [ms], Pulse Threshold [ms]\n"
            "  Life Cycle Trigger Mode\n"
            "  Can Mode\n"
            "  putting the CAN settings into use\n"
            "\nThey stay on the Life Cycle Settings page, not sent. \"Apply Settings\" sends them again; leaving "
            "the page and answering No leaves them unsent.");
  EXPECT_EQ(Received(*box), (std::vector<Message>{bitTiming, filters, {0xF0, 0x53, 0xE8, 0x03, 0x00, 0x00, 0x00}}));
  EXPECT_EQ(frame->pageBook->GetSelection(), kCanPage);
  EXPECT_TRUE(page->modified);
  EXPECT_EQ(page->timeToSleepText->GetValue(), "1000");
  EXPECT_FALSE(StoreEnabled());
  EXPECT_FALSE(frame->storeLabel->IsEnabled());

  // Asked again; with the box answering, Yes sends them and the page turns.
  answers = {wxYES};
  TurnToPage(kCounterPage);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2].message, "Assing changes to device?");
  EXPECT_EQ(frame->pageBook->GetSelection(), kCounterPage);
  EXPECT_EQ(box->Can().sleepTimeMs, 1000u);
  EXPECT_FALSE(page->modified);
  EXPECT_TRUE(StoreEnabled());

  // A silent box: the first request times out and nothing follows it. The
  // page is left by a click in the page list, which shows the page kept.
  TurnToPage(kCanPage);
  Type(page->timeToSleepText, "2000");
  emu::Fault silence;
  silence.kind = emu::Fault::Silence;
  box->AddFault(silence);
  box->ClearReceived();
  answers = {wxYES};
  frame->pageBook->GetListView()->Select(kVlanPage);
  Pump();
  EXPECT_EQ(frame->pageBook->GetListView()->GetFirstSelected(), kCanPage);
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[4].caption, "Error");
  EXPECT_NE(messages[4].message.Find("\n  CAN Speed Configuration (bit timing)\n  Mask&Filter\n"), wxNOT_FOUND);
  EXPECT_EQ(Received(*box), (std::vector<Message>{bitTiming}));
  EXPECT_EQ(frame->pageBook->GetSelection(), kCanPage);
  EXPECT_EQ(page->timeToSleepText->GetValue(), "2000");
  box->ClearFaults();
}

TEST_F(CanSettingsTest, StoringFromAnotherPageWritesWhatTheCanPageHolds) {
  Connect();
  // A speed and a text typed but not applied: the text stays on the page.
  Choose(page->speedChoice, k250);
  Type(page->timeToSleepText, "1234");
  answers = {wxNO};
  TurnToPage(kPortConfigPage);
  FillArea(0xA5);
  box->ClearReceived();

  RunCommand(ID_STORE);
  ASSERT_TRUE(messages.size() == 1u && messages[0].caption == "Changes made");
  // The box's power-on values as the page read them, with the 250 preset.
  const Bytes lifeCycle = {0x03, 0x88, 0x13, 0x00, 0x00, 0x00, 0x64, 0x00,
                           0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00};
  const Bytes timing = {0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
  EXPECT_EQ(Area(), WithCheck(Concat({timing, kAnyMessageBlock, lifeCycle})));
  EXPECT_EQ(box->E2p()[0x83F], 0xA5);
  for (const Message& m : WithoutVlanReads(Received(*box))) {
    EXPECT_EQ(Message(m.begin(), m.begin() + 2), (Message{0xF0, 0x08}));
  }
}

TEST_F(CanSettingsTest, StoringWithTheCanPageShownSendsItFirstAndAResetTakesItIntoUse) {
  Connect();
  Choose(page->speedChoice, k250);
  Choose(page->canModeChoice, 1);
  Select(page->specificIdsRadio);
  Select(page->extendedIdRadio);
  Type(page->maskText, "1FFFFFFF");
  Type(page->filter1Text, "0x123");
  Type(page->filter2Text, "");
  Type(page->timeToSleepText, "-1");
  Type(page->pulseWidthText, "250");
  Type(page->pulseThresholdText, "40");
  Choose(page->wakeSourceChoice, 1);  // "CAN only"
  FillArea(0xA5);
  box->ClearReceived();

  ASSERT_TRUE(StoreEnabled());

  RunCommand(ID_STORE);
  EXPECT_TRUE(messages.empty());
  const Bytes lifeCycle = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFA, 0x00,
                           0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x60};
  EXPECT_EQ(Area(), AreaWith250AndExtendedFilter(lifeCycle));
  // What the store sent it also stored.
  EXPECT_FALSE(StoreEnabled());
  EXPECT_FALSE(frame->storeLabel->IsEnabled());

  // The page's requests come after the three lists and before the CAN area.
  const std::vector<Message> sent = WithoutVlanReads(Received(*box));
  auto isAreaWrite = [](const Message& m) { return m[0] == 0xF0 && m[1] == 0x08 && m[3] >= 0x08; };
  auto isListWrite = [](const Message& m) { return m[0] == 0xF0 && m[1] == 0x08 && m[3] < 0x08; };
  const auto firstApply = std::find_if(sent.begin(), sent.end(), [](const Message& m) { return m[1] != 0x08; });
  ASSERT_NE(firstApply, sent.end());
  std::vector<std::pair<uint8_t, uint8_t>> applied;
  for (auto it = firstApply; it != firstApply + 7 && it != sent.end(); ++it) applied.push_back({(*it)[0], (*it)[1]});
  EXPECT_EQ(applied, (std::vector<std::pair<uint8_t, uint8_t>>{
                         {0xF0, 0x41}, {0xF0, 0x47}, {0xF0, 0x53}, {0xF0, 0x61}, {0xF0, 0x62}, {0xF0, 0x4B}, {0xF0, 0x51}}));
  EXPECT_TRUE(std::all_of(sent.begin(), firstApply, isListWrite));
  ASSERT_GE(sent.end() - firstApply, 8);
  EXPECT_TRUE(std::all_of(firstApply + 7, sent.end(), isAreaWrite));

  // The box drifts; a reset brings the stored settings back.
  emu::CanSettings drifted = box->Can();
  drifted.sleepTimeMs = 77;
  drifted.wakeSource = 2;
  drifted.canMode = 0;
  drifted.filters[0] = 3;
  box->SetCan(drifted);
  box->PressReset();
  const emu::CanSettings can = box->Can();
  EXPECT_EQ(Of(can.bitTiming, 11), k250Timing);
  EXPECT_EQ(Of(can.filters, 34), Concat({kExtendedSection, kExtendedSection, Bytes(8, 0)}));
  EXPECT_EQ(can.sleepTimeMs, 0xFFFFFFFFu);
  EXPECT_EQ(can.specificIds, 1);
  EXPECT_EQ(can.pulseWidthMs, 250u);
  EXPECT_EQ(can.pulseThresholdMs, 40u);
  EXPECT_EQ(can.wakeSource, 1);
  EXPECT_EQ(can.canMode, 0x60);
  TurnToPage(kCounterPage);
  TurnToPage(kCanPage);
  EXPECT_EQ(page->maskText->GetValue(), "1fffffff");
  EXPECT_EQ(page->timeToSleepText->GetValue(), "-1");
  EXPECT_EQ(Shown(page->speedChoice), "250");

  // An area whose check value does not match is not taken: the box's defaults.
  box->E2p()[0x82D] ^= 0x01;
  box->PressReset();
  EXPECT_EQ(box->Can().sleepTimeMs, 5000u);
  EXPECT_EQ(box->Can().wakeSource, 3);
}

TEST_F(CanSettingsTest, AFailedWriteOfTheCanAreaIsReportedAndLeavesNoCheckValue) {
  Connect();
  frame->settingsModified = true;
  frame->UpdateStoreButton();
  FillArea(0xA5);
  emu::Fault drop;  // the write of the life-cycle block at 0x82D
  drop.kind = emu::Fault::Drop;
  drop.type = 0xF0;
  drop.command = 0x08;
  drop.data = {0x2D, 0x08};
  box->AddFault(drop);

  RunCommand(ID_STORE);
  ASSERT_EQ(messages.size(), 1u);
  // The three lists went in; the CAN area was cut short.
  EXPECT_EQ(messages[0].message, StoreFailedMessage({AreaWrite::Written, AreaWrite::Written, AreaWrite::Written,
                                                     AreaWrite::Cut}));
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_TRUE(StoreEnabled());  // the settings count as unstored
  const Bytes area = Area();
  EXPECT_EQ(Bytes(area.begin() + 0x2D, area.end()), Bytes(0x3F - 0x2D, 0xA5));  // no block, no check value
  EXPECT_NE(area[0], 0xA5);  // the blocks before it were written

  // Once the box answers, the store goes through.
  box->ClearFaults();
  messages.clear();
  RunCommand(ID_STORE);
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(StoreEnabled());
  const Bytes stored = Area();
  EXPECT_EQ(BitwiseFcs(Bytes(stored.begin(), stored.begin() + 61)), static_cast<uint16_t>(stored[61] | stored[62] << 8));
}

// A Life Cycle section unlike the box's power-on settings (time to sleep
// 5000, pulse 100 and 50, both wake sources, normal mode, any message).
const char kLoadedLifeCycle[] =
    "<?xml version=\"1.0\"?>\n"
    "<LifeCycle>\n"
    "    <CANMode>Listen only</CANMode>\n"
    "    <BaudRate>250</BaudRate>\n"
    "    <PhaseSeg1>8</PhaseSeg1>\n"
    "    <PhaseSeg2>6</PhaseSeg2>\n"
    "    <BRP>1</BRP>\n"
    "    <SyncJump>1</SyncJump>\n"
    "    <UseLargerPhase1>true</UseLargerPhase1>\n"
    "    <UseLargerPhase2>false</UseLargerPhase2>\n"
    "    <UseMultipleBit>false</UseMultipleBit>\n"
    "    <bWakeUpFilter>false</bWakeUpFilter>\n"
    "    <PropagationDelay>1</PropagationDelay>\n"
    "    <WakeupMode>CAN only</WakeupMode>\n"
    "    <TrafficTime>1234</TrafficTime>\n"
    "    <Ethernetwakeup>77</Ethernetwakeup>\n"
    "    <EthernetThreshold>33</EthernetThreshold>\n"
    "    <Traffic>false</Traffic>\n"
    "    <Selective>true</Selective>\n"
    "    <StandardPuffer1>false</StandardPuffer1>\n"
    "    <ExtendedPuffer1>true</ExtendedPuffer1>\n"
    "    <Filter1>123</Filter1>\n"
    "    <Filter2>0</Filter2>\n"
    "    <Mask>1fffffff</Mask>\n"
    "</LifeCycle>\n";

constexpr Ticks kLifeCycleOnly = {false, false, false, true};

class CanSettingsLoadTest : public CanSettingsTest {
 protected:
  void SetUp() override {
    CanSettingsTest::SetUp();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    CanSettingsTest::TearDown();
  }
  void LoadFile(const std::string& text) {
    const std::string path = dir + "/load.xml";
    std::ofstream(path, std::ios::binary) << text;
    ScriptedFileDialog files(path);
    AnswerSelection(kLifeCycleOnly);
    RunCommand(ID_LOAD_CONFIG);
  }
  std::string SaveFile() {
    const std::string path = dir + "/saved.xml";
    ScriptedFileDialog files(path);
    AnswerSelection(kLifeCycleOnly);
    RunCommand(ID_SAVE_CONFIG);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The page shows the settings of kLoadedLifeCycle.
  void ExpectLoadedShown() {
    EXPECT_EQ(Shown(page->canModeChoice), "Listen only");
    EXPECT_EQ(Shown(page->speedChoice), "250");
    EXPECT_EQ(Shown(page->wakeSourceChoice), "CAN only");
    EXPECT_EQ(page->timeToSleepText->GetValue(), "1234");
    EXPECT_EQ(page->pulseWidthText->GetValue(), "77");
    EXPECT_EQ(page->pulseThresholdText->GetValue(), "33");
    EXPECT_TRUE(page->specificIdsRadio->GetValue());
    EXPECT_TRUE(page->extendedIdRadio->GetValue());
    EXPECT_EQ(page->maskText->GetValue(), "1fffffff");
    EXPECT_EQ(page->filter1Text->GetValue(), "123");
    EXPECT_TRUE(page->maskText->IsEnabled());
  }

  TempDir tempDir{"zq-canload"};
  const std::string dir = tempDir.path();
};

// Loaded while another page is shown: turning to the page shows them and
// reads nothing over them; leaving without sending keeps them; a save of the
// page writes the box's settings to the file and shows them again; sending
// them puts them in the box, after which the page reads the box as before.
TEST_F(CanSettingsLoadTest, SettingsLoadedFromAFileStayOnThePageUntilSent) {
  Connect();
  const emu::CanSettings powerOn = box->Can();
  TurnToPage(kPortConfigPage);
  LoadFile(kLoadedLifeCycle);
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(StoreEnabled()) << "loaded is not sent";

  box->ClearReceived();
  TurnToPage(kCanPage);
  EXPECT_TRUE(Received(*box).empty()) << "the box is read over the loaded settings";
  ExpectLoadedShown();
  EXPECT_TRUE(page->modified);
  EXPECT_TRUE(messages.empty());
  SaveScreenshot(frame, "can_settings_loaded");

  answers = {wxNO};
  TurnToPage(kCounterPage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, "Assing changes to device?");
  box->ClearReceived();
  TurnToPage(kCanPage);
  EXPECT_TRUE(Received(*box).empty());
  ExpectLoadedShown();
  EXPECT_EQ(box->Can().sleepTimeMs, powerOn.sleepTimeMs);

  const std::string saved = SaveFile();
  EXPECT_NE(saved.find("<TrafficTime>" + std::to_string(powerOn.sleepTimeMs) + "</TrafficTime>"), std::string::npos)
      << saved;
  EXPECT_NE(saved.find("<CANMode>Normal</CANMode>"), std::string::npos) << saved;
  ExpectLoadedShown();

  EXPECT_FALSE(StoreEnabled());

  messages.clear();
  answers = {wxYES};
  TurnToPage(kCounterPage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(StoreEnabled()) << "sent, not stored";
  const emu::CanSettings can = box->Can();
  EXPECT_EQ(Of(can.bitTiming, 11), k250Preset);
  EXPECT_EQ(Of(can.filters, 5), (Bytes{0x02, 0xFF, 0xFF, 0xFF, 0x1F}));
  EXPECT_EQ(can.sleepTimeMs, 1234u);
  EXPECT_EQ(can.specificIds, 1);
  EXPECT_EQ(can.pulseWidthMs, 77u);
  EXPECT_EQ(can.pulseThresholdMs, 33u);
  EXPECT_EQ(can.wakeSource, 1);
  EXPECT_EQ(can.canMode, 0x60);

  // Sent: entering the page reads the box again.
  box->ClearReceived();
  TurnToPage(kCanPage);
  EXPECT_FALSE(Received(*box).empty());
  ExpectLoadedShown();
  EXPECT_FALSE(page->modified);
}

// Loaded and stored from another page: the area gets every loaded value, the
// text fields' too, and the running box gets none of them until they are sent.
TEST_F(CanSettingsLoadTest, AStoreFromAnotherPageStoresTheLoadedSettingsWhole) {
  Connect();
  const emu::CanSettings powerOn = box->Can();
  TurnToPage(kPortConfigPage);
  LoadFile(kLoadedLifeCycle);
  FillArea(0xA5);
  box->ClearReceived();

  RunCommand(ID_STORE);
  EXPECT_TRUE(messages.empty());
  const Bytes lifeCycle = {0x01, 0xD2, 0x04, 0x00, 0x00, 0x01, 0x4D, 0x00,
                           0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x60};
  EXPECT_EQ(Area(), AreaWith250AndExtendedFilter(lifeCycle, k250Preset));
  for (const Message& m : WithoutVlanReads(Received(*box))) {
    EXPECT_EQ(Message(m.begin(), m.begin() + 2), (Message{0xF0, 0x08}));
  }
  EXPECT_EQ(box->Can().sleepTimeMs, powerOn.sleepTimeMs);

  box->ClearReceived();
  TurnToPage(kCanPage);
  EXPECT_TRUE(Received(*box).empty()) << "stored is not sent: the page still holds them";
  ExpectLoadedShown();
}

// Loaded while the page is shown, then read again on purpose: a reset reads
// the box over them, as it reads every page.
TEST_F(CanSettingsLoadTest, AResetReadsTheBoxOverLoadedSettings) {
  Connect();
  LoadFile(kLoadedLifeCycle);
  ExpectLoadedShown();
  RunCommand(ID_RESET);
  EXPECT_EQ(page->timeToSleepText->GetValue(), std::to_string(box->Can().sleepTimeMs));
  EXPECT_FALSE(page->modified);
  box->ClearReceived();
  TurnToPage(kCounterPage);
  TurnToPage(kCanPage);
  EXPECT_FALSE(Received(*box).empty()) << "nothing is held any more";
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace qelgui::testing
