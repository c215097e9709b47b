// The "Port_config", "Sniffing" and "LifeCycle" sections of a configuration
// file: each value element against its control.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <variant>
#include <vector>

#include "gui/can_settings_panel.h"
#include "gui/port_config_panel.h"
#include "gui/reg_controls.h"
#include "gui/sniffing_panel.h"
#include "gui/xml_config.h"
#include "gui/xml_config_forms.h"

namespace qelgui {

using xmlconfig::Section;

namespace {

// A text field that holds a number in this base.
struct NumberField {
  // The text control whose contents the file stores as the value; the text goes out as typed, with
  // no base applied.
  wxTextCtrl* field;
  // The base given to SetNumberText when a loaded value is shown: 10 for the time and pulse
  // fields, 16 for the filters and the mask. Writing ignores it.
  int base;
};

// One value of a section and the control that shows it.
struct Field {
  // Position of the value in section.values; the Section must already hold an entry at every index
  // a list uses, since both loops index it directly.
  size_t index;
  // One alternative per kind of control; std::visit picks the matching Shown or Show overload by
  // the held type, so a new kind needs both overloads.
  std::variant<wxChoice*, wxCheckBox*, wxRadioButton*, NumberField> control;
};

// The text a control holds now, in the form the file stores it; the writing direction.
xmlconfig::Text Shown(const wxChoice* choice) { return xmlform::Choice(choice); }
xmlconfig::Text Shown(const wxCheckBox* box) { return xmlform::Flag(box); }
xmlconfig::Text Shown(const wxRadioButton* button) { return xmlform::Flag(button); }
xmlconfig::Text Shown(const NumberField& number) { return xmlform::Text(number.field); }

// The reading direction: each overload undoes its Shown counterpart.
void Show(wxChoice* choice, const xmlconfig::Text& text) { xmlform::SetChoice(choice, text); }
void Show(wxCheckBox* box, const xmlconfig::Text& text) { xmlform::SetFlag(box, text); }
void Show(wxRadioButton* button, const xmlconfig::Text& text) { xmlform::SetFlag(button, text); }
void Show(const NumberField& number, const xmlconfig::Text& text) {
  xmlform::SetNumberText(number.field, text, number.base);
}

// Overwrites only the listed values; entries of the section that no field names keep their text.
void WriteFields(Section& section, const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    section.values[f.index].text = std::visit([](const auto& control) { return Shown(control); }, f.control);
  }
}

// Sets each control in list order, so a later entry can override an earlier one on controls that
// interact, such as grouped radio buttons.
void ReadFields(const Section& section, const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    std::visit([&](const auto& control) { Show(control, section.values[f.index].text); }, f.control);
  }
}

// The section's values and the controls that show them, in reading order.
std::vector<Field> PortConfigFields(const PortConfigPanel& page) {
  // Both write and read take this one list, so a value and its control cannot be paired
  // differently in the two directions. The page is const, but its control pointers are not, so
  // ReadFields can change the controls through it.
  return {
      {xmlconfig::kZolt1Flow, page.zolt1FlowChoice},
      {xmlconfig::kZolt1Speed, page.zolt1SpeedChoice},
      {xmlconfig::kZolt2Flow, page.zolt2FlowChoice},
      {xmlconfig::kZolt2Speed, page.zolt2SpeedChoice},
      {xmlconfig::kAutoNegotiation, page.autoNegotiationCheck},
      {xmlconfig::kBaseTxDuplex, page.baseTxDuplexChoice},
      {xmlconfig::kBaseTxFlow, page.baseTxFlowChoice},
      {xmlconfig::kBaseTxSpeed, page.baseTxSpeedChoice},
  };
}

std::vector<Field> SniffingFields(const SniffingPanel& page) {
  return {
      {xmlconfig::kSniffPort, page.sniffPortChoice},
      {xmlconfig::kZolt1Mirror, page.zolt1MirrorChoice},
      {xmlconfig::kZolt2Mirror, page.zolt2MirrorChoice},
      {xmlconfig::kBaseTxMirror, page.baseTxMirrorChoice},
      {xmlconfig::kUsbMirror, page.usbMirrorChoice},
  };
}

// Each radio button of a group is stored as its own flag: kUseLargerPhase1 and kUseLargerPhase2,
// kTraffic and kSelective, kStandardPuffer1 and kExtendedPuffer1.
std::vector<Field> LifeCycleFields(const CanSettingsPanel& page) {
  return {
      {xmlconfig::kCanMode, page.canModeChoice},
      {xmlconfig::kBaudRate, page.speedChoice},
      {xmlconfig::kPhaseSeg1, page.phaseSeg1Choice},
      {xmlconfig::kPhaseSeg2, page.phaseSeg2Choice},
      {xmlconfig::kBrp, page.brpChoice},
      {xmlconfig::kSyncJump, page.sjwChoice},
      {xmlconfig::kUseLargerPhase1, page.largerPhase1Radio},
      {xmlconfig::kUseLargerPhase2, page.largerPhase2Radio},
      {xmlconfig::kUseMultipleBit, page.multipleSamplingCheck},
      {xmlconfig::kWakeUpFilter, page.wakeFilterCheck},
      {xmlconfig::kPropagationDelay, page.propDelayChoice},
      {xmlconfig::kWakeupMode, page.wakeSourceChoice},
      {xmlconfig::kTrafficTime, NumberField{page.timeToSleepText, 10}},
      {xmlconfig::kEthernetWakeup, NumberField{page.pulseWidthText, 10}},
      {xmlconfig::kEthernetThreshold, NumberField{page.pulseThresholdText, 10}},
      {xmlconfig::kTraffic, page.anyMessageRadio},
      {xmlconfig::kSelective, page.specificIdsRadio},
      {xmlconfig::kStandardPuffer1, page.standardIdRadio},
      {xmlconfig::kExtendedPuffer1, page.extendedIdRadio},
      {xmlconfig::kFilter1, NumberField{page.filter1Text, 16}},
      {xmlconfig::kFilter2, NumberField{page.filter2Text, 16}},
      {xmlconfig::kMask, NumberField{page.maskText, 16}},
  };
}

}  // namespace

// Each write/read pair rebuilds the page's list on every call, so a list never refers to controls
// of another page.
void writePortConfig(Section& section, const PortConfigPanel& page) { WriteFields(section, PortConfigFields(page)); }
void readPortConfig(const Section& section, PortConfigPanel& page) { ReadFields(section, PortConfigFields(page)); }

void writeSniffing(Section& section, const SniffingPanel& page) { WriteFields(section, SniffingFields(page)); }
void readSniffing(const Section& section, SniffingPanel& page) { ReadFields(section, SniffingFields(page)); }

void writeLifeCycle(Section& section, const CanSettingsPanel& page) { WriteFields(section, LifeCycleFields(page)); }
void readLifeCycle(const Section& section, CanSettingsPanel& page) { ReadFields(section, LifeCycleFields(page)); }

}  // namespace qelgui
