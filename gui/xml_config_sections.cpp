// The "Port_config", "Sniffing" and "LifeCycle" sections of a configuration
// file: each value element against its control.
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "gui/can_settings_panel.h"
#include "gui/port_config_panel.h"
#include "gui/reg_controls.h"
#include "gui/sniffing_panel.h"
#include "gui/xml_config.h"
#include "gui/xml_config_forms.h"

namespace qelgui {

using xmlconfig::Section;

void writePortConfig(Section& section, const PortConfigPanel& page) {
  auto& v = section.values;
  v[xmlconfig::kZolt1Flow].text = xmlform::Choice(page.zolt1FlowChoice);
  v[xmlconfig::kZolt1Speed].text = xmlform::Choice(page.zolt1SpeedChoice);
  v[xmlconfig::kZolt2Flow].text = xmlform::Choice(page.zolt2FlowChoice);
  v[xmlconfig::kZolt2Speed].text = xmlform::Choice(page.zolt2SpeedChoice);
  v[xmlconfig::kAutoNegotiation].text = xmlform::Flag(page.autoNegotiationCheck);
  v[xmlconfig::kBaseTxDuplex].text = xmlform::Choice(page.baseTxDuplexChoice);
  v[xmlconfig::kBaseTxFlow].text = xmlform::Choice(page.baseTxFlowChoice);
  v[xmlconfig::kBaseTxSpeed].text = xmlform::Choice(page.baseTxSpeedChoice);
}

void readPortConfig(const Section& section, PortConfigPanel& page) {
  const auto& v = section.values;
  xmlform::SetChoice(page.zolt1FlowChoice, v[xmlconfig::kZolt1Flow].text);
  xmlform::SetChoice(page.zolt1SpeedChoice, v[xmlconfig::kZolt1Speed].text);
  xmlform::SetChoice(page.zolt2FlowChoice, v[xmlconfig::kZolt2Flow].text);
  xmlform::SetChoice(page.zolt2SpeedChoice, v[xmlconfig::kZolt2Speed].text);
  xmlform::SetFlag(page.autoNegotiationCheck, v[xmlconfig::kAutoNegotiation].text);
  xmlform::SetChoice(page.baseTxDuplexChoice, v[xmlconfig::kBaseTxDuplex].text);
  xmlform::SetChoice(page.baseTxFlowChoice, v[xmlconfig::kBaseTxFlow].text);
  xmlform::SetChoice(page.baseTxSpeedChoice, v[xmlconfig::kBaseTxSpeed].text);
}

void writeSniffing(Section& section, const SniffingPanel& page) {
  auto& v = section.values;
  v[xmlconfig::kSniffPort].text = xmlform::Choice(page.sniffPortChoice);
  v[xmlconfig::kZolt1Mirror].text = xmlform::Choice(page.zolt1MirrorChoice);
  v[xmlconfig::kZolt2Mirror].text = xmlform::Choice(page.zolt2MirrorChoice);
  v[xmlconfig::kBaseTxMirror].text = xmlform::Choice(page.baseTxMirrorChoice);
  v[xmlconfig::kUsbMirror].text = xmlform::Choice(page.usbMirrorChoice);
}

void readSniffing(const Section& section, SniffingPanel& page) {
  const auto& v = section.values;
  xmlform::SetChoice(page.sniffPortChoice, v[xmlconfig::kSniffPort].text);
  xmlform::SetChoice(page.zolt1MirrorChoice, v[xmlconfig::kZolt1Mirror].text);
  xmlform::SetChoice(page.zolt2MirrorChoice, v[xmlconfig::kZolt2Mirror].text);
  xmlform::SetChoice(page.baseTxMirrorChoice, v[xmlconfig::kBaseTxMirror].text);
  xmlform::SetChoice(page.usbMirrorChoice, v[xmlconfig::kUsbMirror].text);
}

void writeLifeCycle(Section& section, const CanSettingsPanel& page) {
  auto& v = section.values;
  v[xmlconfig::kCanMode].text = xmlform::Choice(page.canModeChoice);
  v[xmlconfig::kBaudRate].text = xmlform::Choice(page.speedChoice);
  v[xmlconfig::kPhaseSeg1].text = xmlform::Choice(page.phaseSeg1Choice);
  v[xmlconfig::kPhaseSeg2].text = xmlform::Choice(page.phaseSeg2Choice);
  v[xmlconfig::kBrp].text = xmlform::Choice(page.brpChoice);
  v[xmlconfig::kSyncJump].text = xmlform::Choice(page.sjwChoice);
  v[xmlconfig::kUseLargerPhase1].text = xmlform::Flag(page.largerPhase1Radio);
  v[xmlconfig::kUseLargerPhase2].text = xmlform::Flag(page.largerPhase2Radio);
  v[xmlconfig::kUseMultipleBit].text = xmlform::Flag(page.multipleSamplingCheck);
  v[xmlconfig::kWakeUpFilter].text = xmlform::Flag(page.wakeFilterCheck);
  v[xmlconfig::kPropagationDelay].text = xmlform::Choice(page.propDelayChoice);
  v[xmlconfig::kWakeupMode].text = xmlform::Choice(page.wakeSourceChoice);
  v[xmlconfig::kTrafficTime].text = xmlform::Text(page.timeToSleepText);
  v[xmlconfig::kEthernetWakeup].text = xmlform::Text(page.pulseWidthText);
  v[xmlconfig::kEthernetThreshold].text = xmlform::Text(page.pulseThresholdText);
  v[xmlconfig::kTraffic].text = xmlform::Flag(page.anyMessageRadio);
  v[xmlconfig::kSelective].text = xmlform::Flag(page.specificIdsRadio);
  v[xmlconfig::kStandardPuffer1].text = xmlform::Flag(page.standardIdRadio);
  v[xmlconfig::kExtendedPuffer1].text = xmlform::Flag(page.extendedIdRadio);
  v[xmlconfig::kFilter1].text = xmlform::Text(page.filter1Text);
  v[xmlconfig::kFilter2].text = xmlform::Text(page.filter2Text);
  v[xmlconfig::kMask].text = xmlform::Text(page.maskText);
}

void readLifeCycle(const Section& section, CanSettingsPanel& page) {
  const auto& v = section.values;
  xmlform::SetChoice(page.canModeChoice, v[xmlconfig::kCanMode].text);
  xmlform::SetChoice(page.speedChoice, v[xmlconfig::kBaudRate].text);
  xmlform::SetChoice(page.phaseSeg1Choice, v[xmlconfig::kPhaseSeg1].text);
  xmlform::SetChoice(page.phaseSeg2Choice, v[xmlconfig::kPhaseSeg2].text);
  xmlform::SetChoice(page.brpChoice, v[xmlconfig::kBrp].text);
  xmlform::SetChoice(page.sjwChoice, v[xmlconfig::kSyncJump].text);
  xmlform::SetFlag(page.largerPhase1Radio, v[xmlconfig::kUseLargerPhase1].text);
  xmlform::SetFlag(page.largerPhase2Radio, v[xmlconfig::kUseLargerPhase2].text);
  xmlform::SetFlag(page.multipleSamplingCheck, v[xmlconfig::kUseMultipleBit].text);
  xmlform::SetFlag(page.wakeFilterCheck, v[xmlconfig::kWakeUpFilter].text);
  xmlform::SetChoice(page.propDelayChoice, v[xmlconfig::kPropagationDelay].text);
  xmlform::SetChoice(page.wakeSourceChoice, v[xmlconfig::kWakeupMode].text);
  xmlform::SetText(page.timeToSleepText, v[xmlconfig::kTrafficTime].text);
  xmlform::SetText(page.pulseWidthText, v[xmlconfig::kEthernetWakeup].text);
  xmlform::SetText(page.pulseThresholdText, v[xmlconfig::kEthernetThreshold].text);
  xmlform::SetFlag(page.anyMessageRadio, v[xmlconfig::kTraffic].text);
  xmlform::SetFlag(page.specificIdsRadio, v[xmlconfig::kSelective].text);
  xmlform::SetFlag(page.standardIdRadio, v[xmlconfig::kStandardPuffer1].text);
  xmlform::SetFlag(page.extendedIdRadio, v[xmlconfig::kExtendedPuffer1].text);
  xmlform::SetText(page.filter1Text, v[xmlconfig::kFilter1].text);
  xmlform::SetText(page.filter2Text, v[xmlconfig::kFilter2].text);
  xmlform::SetText(page.maskText, v[xmlconfig::kMask].text);
}

}  // namespace qelgui
