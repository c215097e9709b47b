// The LifeCycle section of configuration files against the real page, with
// the emulated box: the loaded values are only shown, not sent, and only the
// elements a file has are set.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/can_settings_panel.h"
#include "gui/reg_controls.h"
#include "tests/gui/xml_config_vlan_fixture.h"

namespace qelgui::testing {
namespace {

class XmlConfigLifeCycleTest : public XmlConfigVlanTest {};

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
