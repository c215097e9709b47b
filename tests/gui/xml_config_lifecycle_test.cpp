// The LifeCycle section of configuration files against the real page, with
// the emulated box: the loaded values are only shown, not sent, only the
// elements a file has are set, a number longer than a field holds keeps its
// value, and bit timing saved, loaded, applied and stored keeps the bytes
// the box held.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/can_settings_panel.h"
#include "gui/reg_controls.h"
#include "tests/gui/xml_config_vlan_fixture.h"
#include "tests/support/wire_frame.h"

namespace qelgui::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// The speed presets as choosing a speed takes them: the timing fields and
// CNF bytes 00 00 00.
struct Preset {
  int item;
  const char* speed;
  Bytes timing;
};
const Preset kPresets[] = {
    {0, "100", {0x00, 0x04, 0x00, 0x00, 0x07, 0x02, 0x00, 0x07, 0x00, 0x00, 0x00}},
    {1, "125", {0x00, 0x03, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}},
    {2, "250", {0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}},
    {3, "320", {0x00, 0x00, 0x00, 0x00, 0x07, 0x07, 0x00, 0x07, 0x00, 0x00, 0x00}},
    {4, "500", {0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}},
    {5, "1000", {0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}},
};

class XmlConfigLifeCycleTest : public XmlConfigVlanTest {
 protected:
  void ConnectOnCanPage() {
    Connect();
    TurnToPage(kCanPage);
    can = frame->canPage;
  }
  // "Apply Settings", then "Store Settings on device"; nothing is asked.
  void ApplyAndStore() {
    wxCommandEvent click(wxEVT_BUTTON, ID_CAN_APPLY);
    click.SetEventObject(can->applyButton);
    can->applyButton->GetEventHandler()->ProcessEvent(click);
    Pump();
    RunCommand(ID_STORE);
    EXPECT_TRUE(messages.empty());
  }
  // The CAN and life-cycle area of the E2P, 0x800 to 0x83E.
  Bytes Area() const { return Bytes(box->E2p().begin() + 0x800, box->E2p().begin() + 0x83F); }
  Bytes Timing() const { return Bytes(can->bitTiming.bytes, can->bitTiming.bytes + 11); }
  Bytes BoxTiming() const {
    const emu::CanSettings settings = box->Can();
    return Bytes(settings.bitTiming, settings.bitTiming + 11);
  }
  // The area holds this bit timing and a check value over its 61 bytes.
  void ExpectAreaTiming(const Bytes& area, const Bytes& timing) const {
    ASSERT_EQ(area.size(), 63u);
    EXPECT_EQ(Bytes(area.begin(), area.begin() + 11), timing);
    EXPECT_EQ(BitwiseFcs(Bytes(area.begin(), area.begin() + 61)), static_cast<uint16_t>(area[61] | area[62] << 8));
  }

  CanSettingsPanel* can = nullptr;
};

// A speed chosen, applied and stored, saved to a file; the box then runs and
// stores another speed; the file loaded, applied and stored puts back the
// bytes the box held, CNF bytes and check value included.
TEST_F(XmlConfigLifeCycleTest, APresetSavedLoadedAppliedAndStoredKeepsItsBytes) {
  ConnectOnCanPage();
  for (const Preset& preset : kPresets) {
    SCOPED_TRACE(preset.speed);
    Choose(can->speedChoice, preset.item);
    ApplyAndStore();
    const Bytes held = Area();
    ExpectAreaTiming(held, preset.timing);
    Save("preset.xml", kLifeCycleOnly);
    EXPECT_NE(ReadAll(dir + "/preset.xml").find(std::string("<BaudRate>") + preset.speed + "</BaudRate>"),
              std::string::npos);

    const Preset& other = kPresets[(preset.item + 1) % 6];
    Choose(can->speedChoice, other.item);
    ApplyAndStore();
    ExpectAreaTiming(Area(), other.timing);

    Load("preset.xml", kLifeCycleOnly);
    EXPECT_EQ(can->speedChoice->GetStringSelection(), preset.speed);
    EXPECT_EQ(Timing(), preset.timing);
    ApplyAndStore();
    EXPECT_EQ(BoxTiming(), preset.timing);
    EXPECT_EQ(Area(), held);
  }
}

// The box's own record (here its power-on 500 kbit/s timing, CNF bytes
// computed) is kept whole by a file that holds its fields, and by one that
// holds no bit timing at all.
TEST_F(XmlConfigLifeCycleTest, BitTimingEqualToTheBoxsKeepsTheBoxsBytes) {
  ConnectOnCanPage();
  const Bytes powerOn = {0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x00, 0x02, 0x01, 0x90, 0x02};
  ASSERT_EQ(BoxTiming(), powerOn);
  EXPECT_EQ(can->speedChoice->GetStringSelection(), "500");
  Save("box.xml", kLifeCycleOnly);
  Load("box.xml", kLifeCycleOnly);
  EXPECT_EQ(Timing(), powerOn);
  ApplyAndStore();
  ExpectAreaTiming(Area(), powerOn);
  EXPECT_EQ(BoxTiming(), powerOn);

  Write("times.xml", "<LifeCycle><TrafficTime>1234</TrafficTime></LifeCycle>");
  Load("times.xml", kLifeCycleOnly);
  EXPECT_EQ(Timing(), powerOn);
  ApplyAndStore();
  ExpectAreaTiming(Area(), powerOn);
  EXPECT_EQ(box->Can().sleepTimeMs, 1234u);
}

// "Advanced settings" fields that match no preset round-trip with the CNF
// bytes computed from them.
TEST_F(XmlConfigLifeCycleTest, AdvancedSettingsRoundTripWithComputedBytes) {
  ConnectOnCanPage();
  Choose(can->speedChoice, 2);  // "250"
  Click(can->multipleSamplingCheck, true);
  const Bytes advanced = {0x00, 0x01, 0x00, 0x01, 0x07, 0x00, 0x00, 0x05, 0x01, 0x78, 0x05};
  ASSERT_EQ(Timing(), advanced);
  ApplyAndStore();
  const Bytes held = Area();
  ExpectAreaTiming(held, advanced);
  Save("advanced.xml", kLifeCycleOnly);

  Choose(can->speedChoice, 5);  // "1000"
  ApplyAndStore();
  Load("advanced.xml", kLifeCycleOnly);
  EXPECT_EQ(can->speedChoice->GetStringSelection(), "Advanced settings");
  EXPECT_EQ(Timing(), advanced);
  ApplyAndStore();
  EXPECT_EQ(BoxTiming(), advanced);
  EXPECT_EQ(Area(), held);
}

TEST_F(XmlConfigLifeCycleTest, LoadedValuesAreShownNotSent) {
  Connect();
  CanSettingsPanel* can = frame->canPage;
  const emu::CanSettings boxBefore = box->Can();
  Write("golden.xml", Golden());
  box->ClearReceived();
  Load("golden.xml", kLifeCycleOnly);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(can->canModeChoice->GetStringSelection(), "Listen only");
  EXPECT_EQ(can->speedChoice->GetStringSelection(), "Advanced settings");
  EXPECT_EQ(can->phaseSeg1Choice->GetStringSelection(), "5");
  EXPECT_EQ(can->phaseSeg2Choice->GetStringSelection(), "3");
  EXPECT_EQ(can->brpChoice->GetStringSelection(), "17");
  EXPECT_EQ(can->sjwChoice->GetStringSelection(), "2");
  EXPECT_FALSE(can->largerPhase1Radio->GetValue());
  EXPECT_TRUE(can->largerPhase2Radio->GetValue());
  EXPECT_TRUE(can->multipleSamplingCheck->IsChecked());
  EXPECT_FALSE(can->wakeFilterCheck->IsChecked());
  EXPECT_EQ(can->propDelayChoice->GetStringSelection(), "4");
  EXPECT_EQ(can->wakeSourceChoice->GetStringSelection(), "ETH_ON & CAN");
  EXPECT_EQ(can->timeToSleepText->GetValue(), "5000");
  EXPECT_EQ(can->pulseWidthText->GetValue(), "20");
  EXPECT_EQ(can->pulseThresholdText->GetValue(), "");
  EXPECT_FALSE(can->anyMessageRadio->GetValue());
  EXPECT_TRUE(can->specificIdsRadio->GetValue());
  EXPECT_TRUE(can->standardIdRadio->GetValue());
  EXPECT_FALSE(can->extendedIdRadio->GetValue());
  EXPECT_EQ(can->filter1Text->GetValue(), "7FF");
  EXPECT_EQ(can->filter2Text->GetValue(), "1A");
  EXPECT_EQ(can->maskText->GetValue(), "<&>");
  // The text fields mark the page as changed, so that leaving it asks; the
  // box has none of it yet.
  EXPECT_TRUE(can->modified);
  const emu::CanSettings boxAfter = box->Can();
  EXPECT_EQ(boxAfter.cfgApplies, boxBefore.cfgApplies);
  EXPECT_EQ(boxAfter.sleepTimeMs, boxBefore.sleepTimeMs);
  EXPECT_EQ(boxAfter.canMode, boxBefore.canMode);
  EXPECT_FALSE(frame->storeLabel->IsEnabled());

  // "Apply Settings" then sends what the page shows: "Listen only" and the
  // file's bit timing, not the values the page held before the load.
  wxCommandEvent apply(wxEVT_BUTTON);
  can->OnApply(apply);
  const emu::CanSettings applied = box->Can();
  EXPECT_EQ(applied.canMode, 0x60);
  using Timing = std::vector<uint8_t>;
  EXPECT_NE(Timing(applied.bitTiming, applied.bitTiming + 11), Timing(boxBefore.bitTiming, boxBefore.bitTiming + 11));
  EXPECT_EQ(Timing(applied.bitTiming, applied.bitTiming + 11), Timing(can->bitTiming.bytes, can->bitTiming.bytes + 11));
  EXPECT_EQ(can->speedChoice->GetStringSelection(), "Advanced settings");
}

// A number longer than a text field holds (65535 characters) keeps its
// value: the zeros before its digits go first, as "Apply Settings" reads
// past them anyway, so the field shows the file's number and sends it.
TEST_F(XmlConfigLifeCycleTest, ALongNumberKeepsItsValue) {
  ConnectOnCanPage();
  const std::string zeros(70000, '0');
  Write("long.xml", "<LifeCycle><TrafficTime>" + zeros + "5</TrafficTime><Ethernetwakeup>-" + zeros +
                        "7</Ethernetwakeup><EthernetThreshold>+" + zeros + "</EthernetThreshold>"
                        "<Selective>true</Selective><StandardPuffer1>true</StandardPuffer1><Filter1>0x" + zeros +
                        "1f</Filter1><Filter2>" + zeros + "abc</Filter2><Mask>0X" + zeros + "7FF and more</Mask>"
                        "</LifeCycle>");
  messages.clear();
  Load("long.xml", kLifeCycleOnly);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(can->timeToSleepText->GetValue(), "5");
  EXPECT_EQ(can->pulseWidthText->GetValue(), "-7");
  EXPECT_EQ(can->pulseThresholdText->GetValue(), "+0");
  EXPECT_EQ(can->filter1Text->GetValue(), "0x1f");
  EXPECT_EQ(can->filter2Text->GetValue(), "abc");
  EXPECT_EQ(can->maskText->GetValue(), "0X7FF and more");
  ApplyAndStore();
  const emu::CanSettings sent = box->Can();
  EXPECT_EQ(sent.sleepTimeMs, 5u);
  EXPECT_EQ(sent.pulseWidthMs, 0xFFFFFFF9u);
  EXPECT_EQ(sent.pulseThresholdMs, 0u);
  const Bytes half = {0x01, 0xFF, 0x07, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0xBC, 0x0A, 0x00, 0x00};
  Bytes filters = half;
  filters.insert(filters.end(), half.begin(), half.end());
  filters.resize(34, 0x00);
  EXPECT_EQ(Bytes(sent.filters, sent.filters + 34), filters);

  // A text the field holds whole is shown as the file has it.
  Write("short.xml", "<LifeCycle><TrafficTime>00012</TrafficTime></LifeCycle>");
  Load("short.xml", kLifeCycleOnly);
  EXPECT_EQ(can->timeToSleepText->GetValue(), "00012");
}

TEST_F(XmlConfigLifeCycleTest, OnlyTheElementsTheFileHasAreSet) {
  Connect();
  CanSettingsPanel* can = frame->canPage;
  Write("some.xml", "<LifeCycle><bWakeUpFilter>true</bWakeUpFilter><Selective>true</Selective></LifeCycle>");
  can->RefreshAllRegisters();
  const bool multiple = can->multipleSamplingCheck->IsChecked();
  const wxString filter1 = can->filter1Text->GetValue();
  Load("some.xml", kLifeCycleOnly);
  EXPECT_TRUE(can->wakeFilterCheck->IsChecked());
  EXPECT_EQ(can->multipleSamplingCheck->IsChecked(), multiple);
  EXPECT_EQ(can->filter1Text->GetValue(), filter1);
  EXPECT_TRUE(can->specificIdsRadio->GetValue());
  EXPECT_FALSE(can->anyMessageRadio->GetValue());

  // Saving re-reads the page from the box first: what was only shown is
  // replaced by the box's values.
  Save("saved.xml", kLifeCycleOnly);
  can->RefreshAllRegisters();
  const std::string saved = ReadAll(dir + "/saved.xml");
  EXPECT_NE(saved.find(std::string("<bWakeUpFilter>") + (can->wakeFilterCheck->IsChecked() ? "true" : "false")),
            std::string::npos);
  EXPECT_NE(saved.find("<LifeCycle>\n    <CANMode>"), std::string::npos);
}

}  // namespace
}  // namespace qelgui::testing
