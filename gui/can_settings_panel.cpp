/*
 * The CAN settings page shows the box's bit timing, mask and filters, life-cycle and wake
 * settings, and holds them in member copies. RefreshAllRegisters reads each setting through the
 * device calls and fills the controls from the members. Control events mark the page modified, and
 * TakeOverControls rebuilds the bit-timing record from the choices. Before sending,
 * ReadShownValues takes the text fields. SendRequests then sends the settings in a fixed order,
 * ending with putting them into use. StoreAllRegisters adds nothing to the store lists, and
 * LifeCycle hands the held values out as one block.
 */
#include "gui/can_settings_panel.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "device/switchlib/can_commands.h"
#include "device/switchlib/commands.h"
#include "device/zolt_device.h"
#include "gui/reg_controls.h"
#include "gui/request_batch.h"

namespace qelgui {

using controls::ZOLTRegCheckBox;
using controls::ZOLTRegComboBox;
using controls::ZOLTRegRadioButton;

// The item's position in the speed choice is what counts.
const ChoiceItem canSpeedChoices[7] = {{"100", 0}, {"125", 0},  {"250", 0}, {"320", 0},
                                       {"500", 0}, {"1000", 0}, {"Advanced settings", 0}};
// Selected writes this value into canMode and SelectValue matches canMode back to an item, so the
// value is what gets stored, not the position.
const ChoiceItem canModeChoices[2] = {{"Normal", 0}, {"Listen only", 0x60}};
// Each item carries its label less one, the number the bit-timing record holds; for example "3"
// carries 2.
const ChoiceItem sjwChoices[4] = {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}};
// As with the other timing choices, the value is the label less one: "5" carries 4.
const ChoiceItem phaseSeg1Choices[8] = {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3},
                                        {"5", 4}, {"6", 5}, {"7", 6}, {"8", 7}};
// The list starts at "2", carrying 1; a record holding 0 matches no item, so SelectValue leaves
// this choice as it was.
const ChoiceItem phaseSeg2Choices[7] = {{"2", 1}, {"3", 2}, {"4", 3}, {"5", 4}, {"6", 5}, {"7", 6}, {"8", 7}};
// Value is label less one, like phase segment 1.
const ChoiceItem propDelayChoices[8] = {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3},
                                        {"5", 4}, {"6", 5}, {"7", 6}, {"8", 7}};
// The values do not follow the item order; SelectValue finds items by value, so a read value of 3
// selects the third item.
const ChoiceItem wakeSourceChoices[3] = {{"ETH_ON only", 2}, {"CAN only", 1}, {"ETH_ON & CAN", 3}};
// Only the labels are used: ShowLifeCycleModeFromDevice picks item 0 or 1 from a status flag, and
// the values are never read.
const ChoiceItem lifeCycleModeChoices[2] = {{"Always On", 0}, {"Customized", 0}};

namespace {

// "0" to "64", each item carrying its own number. CNF1 holds the prescaler
// in six bits, so "64", past their reach, carries 63, the largest they hold.
std::array<ChoiceItem, 65> MakeBrpChoices() {
  std::array<ChoiceItem, 65> items;
  // SelectValue takes the first item with a value, so a record holding kMaxBrp selects the item
  // numbered kMaxBrp and never "64".
  for (int i = 0; i < 65; ++i) items[i] = {wxString::Format("%d", i), i <= kMaxBrp ? i : kMaxBrp};
  return items;
}

}  // namespace

// Built once during static initialisation; CreateControls hands all 65 items to the prescaler
// choice.
const std::array<ChoiceItem, 65> brpChoices = MakeBrpChoices();

namespace {

// The toolkit's own heights: a GTK choice and text field need more than 25
// pixels to show their text whole.
const wxSize kChoiceSize(100, -1);
const wxSize kTriggerChoiceSize(120, -1);
const wxSize kTextSize(120, -1);
const wxSize kButtonSize(140, -1);
const wxColour kTextFieldColour(221, 221, 221);
const wxColour kModeTextColour(0, 0, 255);
constexpr int kButtonGap = 110;  // between "Apply Settings" and "CAN Traces"
constexpr int kCellGap = 8;

// The value of the selected item; 0 with none selected.
uint8_t Selected(const ZOLTRegComboBox* choice) {
  const int n = choice->GetSelection();
  // The item's value is returned, not its position, narrowed to eight bits.
  return n == wxNOT_FOUND ? 0 : static_cast<uint8_t>(choice->ItemValue(static_cast<unsigned int>(n)));
}

// Selects the first item with the value; unchanged when none has it.
void SelectValue(ZOLTRegComboBox* choice, uint32_t value) {
  // The scan is linear, and the earlier item wins when two items share a value.
  for (unsigned int n = 0; n < choice->GetCount(); ++n) {
    if (static_cast<uint32_t>(choice->ItemValue(n)) == value) {
      choice->SetSelection(static_cast<int>(n));
      return;
    }
  }
}

// Reads the field's current text as a number, in base 16 for mask and filters and in base 10 for
// times.
uint32_t ReadField(const wxTextCtrl* field, int base) {
  return ReadNumberField(field->GetValue().ToStdString(), base);
}

}  // namespace

// Controls are created first, then laid out, then events bound, then the starting selections made.
// The page opens on the 500 preset, with the filter controls disabled because "Any message" is
// selected.
CanSettingsPanel::CanSettingsPanel(wxWindow* parent) : controls::ZOLTControlFrame(parent) {
  CreateControls();
  LayOut();

  // Bound for the whole page: every radio button and check box comes here, and the handler tells
  // them apart by event object.
  Bind(wxEVT_RADIOBUTTON, &CanSettingsPanel::OnSettingChanged, this);
  Bind(wxEVT_CHOICE, &CanSettingsPanel::OnChoice, this);
  Bind(wxEVT_CHECKBOX, &CanSettingsPanel::OnSettingChanged, this);
  Bind(wxEVT_TEXT, &CanSettingsPanel::OnText, this);
  // The buttons are bound by id, so each reaches only its own handler.
  Bind(wxEVT_BUTTON, &CanSettingsPanel::OnApply, this, ID_CAN_APPLY);
  Bind(wxEVT_BUTTON, &CanSettingsPanel::OnSend, this, ID_CAN_SEND);
  Bind(wxEVT_BUTTON, &CanSettingsPanel::OnCanTraces, this, ID_CAN_TRACES);

  speedChoice->SetSelection(kPreset500);
  bitTiming = BitTimingPresets[kPreset500];
  ShowBitTiming();
  anyMessageRadio->SetValue(true);
  standardIdRadio->SetValue(true);
  EnableFilterControls(false);
  modified = false;
  spare = 0;
}

CanSettingsPanel::~CanSettingsPanel() {
  // The trace window outlives the page only at shut-down, where the main
  // window has destroyed it already; a page that goes otherwise takes it along.
  if (traceDialog && !traceDialog->IsBeingDeleted()) traceDialog->Destroy();
}

void CanSettingsPanel::CreateControls() {
  // Group boxes first, so that they lie below the controls they frame.
  const wxString labels[kGroupCount] = {wxEmptyString,     "CAN Speed Configuration", "Life Cycle Settings",
                                        "ETH_ON Settings", "CAN Settings",            "Mask&&Filter"};
  for (int i = 0; i < kGroupCount; ++i) {
    // The index order is the one LayOut relies on: 0 frames the page, 1 speed, 2 life cycle, 3
    // ETH_ON, 4 CAN, 5 mask and filter. The doubled & shows as a single one, because a lone &
    // marks a mnemonic in a toolkit label.
    groupBoxes[i] = new wxStaticBox(this, wxID_ANY, labels[i], wxDefaultPosition, wxDefaultSize, 0, "groupBox");
  }

  auto choice = [this](const ChoiceItem* items, int count, const wxSize& size = kChoiceSize) {
    auto* c = new ZOLTRegComboBox(this, size);
    c->addItems(items, count);
    // Wider than drawn where an item would be cut ("Advanced settings").
    c->InvalidateBestSize();
    // The best size is recomputed after the items are added, so the widest label counts. For
    // example, with a width of 100 and a best width of 130, the choice gets 130; a height of -1
    // leaves the height to the toolkit.
    c->SetInitialSize(wxSize(std::max(size.x, c->GetBestSize().x), -1));
    return c;
  };
  auto text = [this](const wxString& value = wxEmptyString) {
    auto* t = new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, kTextSize, 0, wxDefaultValidator, "textCtrl");
    t->SetBackgroundColour(kTextFieldColour);
    return t;
  };

  // The radio buttons in the order of their groups: on this toolkit a
  // button joins the group of the radio button created before it.
  canModeChoice = choice(canModeChoices, 2);
  speedChoice = choice(canSpeedChoices, 7);
  phaseSeg1Choice = choice(phaseSeg1Choices, 8);
  brpChoice = choice(brpChoices.data(), 65);
  phaseSeg2Choice = choice(phaseSeg2Choices, 7);
  sjwChoice = choice(sjwChoices, 4);
  // Per the note above, the phase 1 button made after the check box still pairs with this one;
  // ShowBitTiming relies on that pair to clear one by setting the other.
  largerPhase2Radio = new ZOLTRegRadioButton(this, "Use larger of phase 2", wxDefaultSize, wxRB_GROUP);
  multipleSamplingCheck = new ZOLTRegCheckBox(this, "Use muliple bit sampling", wxDefaultSize, 0);
  largerPhase1Radio = new ZOLTRegRadioButton(this, "Use larger of phase 1", wxDefaultSize, 0);
  wakeFilterCheck = new ZOLTRegCheckBox(this, "Use wake up filter", wxDefaultSize, 0);
  propDelayChoice = choice(propDelayChoices, 8);
  oscillatorText = text("16 Mhz");
  // Only shows the fixed oscillator frequency; nothing reads it back.
  oscillatorText->Disable();

  lifeCycleModeText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(120, -1), 0,
                                       "staticText");
  // Filled only through ShowLifeCycleMode.
  lifeCycleModeText->SetForegroundColour(kModeTextColour);
  wakeSourceChoice = choice(wakeSourceChoices, 3, kTriggerChoiceSize);
  timeToSleepText = text();
  pulseWidthText = text();
  pulseThresholdText = text();
  sendButton = new wxButton(this, ID_CAN_SEND, "Send", wxDefaultPosition, kButtonSize);

  // Two groups: "Any message" starts one, and "Standard ID" starts another, so picking an ID type
  // leaves the traffic choice alone.
  anyMessageRadio = new ZOLTRegRadioButton(this, "Any message", wxDefaultSize, wxRB_GROUP);
  specificIdsRadio = new ZOLTRegRadioButton(this, "Specific ID(s)", wxDefaultSize, 0);
  standardIdRadio = new ZOLTRegRadioButton(this, "Standard ID", wxDefaultSize, wxRB_GROUP);
  extendedIdRadio = new ZOLTRegRadioButton(this, "Extended ID", wxDefaultSize, 0);
  filter1Text = text();
  filter2Text = text();
  maskText = text();

  applyButton = new wxButton(this, ID_CAN_APPLY, "Apply Settings", wxDefaultPosition, kButtonSize);
  traceButton = new wxButton(this, ID_CAN_TRACES, "CAN Traces", wxDefaultPosition, kButtonSize);
}

// The page has two columns. On the left are the speed box and the Apply/Traces row; on the right
// is the life-cycle box, which holds the ETH_ON box and the CAN box, and the CAN box holds the
// mask and filter box.
void CanSettingsPanel::LayOut() {
  wxStaticBox* const* boxes = groupBoxes;
  auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };
  auto grid = [](int rows, const std::vector<std::pair<wxWindow*, wxWindow*>>& cells) {
    // Each pair fills one row of the two-column grid; the row count passed in each call matches
    // its number of pairs.
    auto* g = new wxFlexGridSizer(rows, 2, kCellGap, 2 * kCellGap);
    for (const auto& row : cells) {
      g->Add(row.first, 0, wxALIGN_CENTER_VERTICAL);
      g->Add(row.second, 0, wxALIGN_CENTER_VERTICAL);
    }
    return g;
  };

  // The second cell of several rows is another label, so a label sits above each choice in the row
  // below it.
  auto* speedGrid = grid(10, {{label("Can Mode:"), canModeChoice},
                              {label("Baudrate [kBaud]:"), speedChoice},
                              {label("Phase Segment 1"), label("BRP-1")},
                              {phaseSeg1Choice, brpChoice},
                              {label("Phase Segment 2"), label("Syncro Jump Width")},
                              {phaseSeg2Choice, sjwChoice},
                              {largerPhase2Radio, multipleSamplingCheck},
                              {largerPhase1Radio, wakeFilterCheck},
                              {label("Propagation Delay"), label("Oscillator Freq")},
                              {propDelayChoice, oscillatorText}});
  auto* speedSizer = new wxStaticBoxSizer(boxes[1], wxVERTICAL);
  speedSizer->Add(speedGrid, 0, wxALL, 10);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  buttonRow->Add(applyButton);
  buttonRow->AddSpacer(kButtonGap);
  buttonRow->Add(traceButton);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(speedSizer, 0, wxEXPAND);
  left->AddSpacer(15);
  left->Add(buttonRow, 0, wxALIGN_CENTER_HORIZONTAL);

  auto* lifeGrid = grid(3, {{label("Life Cycle Mode (DIP Switch -Pin 4):"), lifeCycleModeText},
                            {label("Life Cycle Trigger Mode:"), wakeSourceChoice},
                            {label("Time to sleep [ms]:"), timeToSleepText}});
  auto* ethGrid = grid(3, {{label("Pulse Width [ms]:"), pulseWidthText},
                           {label("Pulse Threshold [ms]:"), pulseThresholdText},
                           {label("Send Pulse:"), sendButton}});
  auto* ethSizer = new wxStaticBoxSizer(boxes[3], wxVERTICAL);
  ethSizer->Add(ethGrid, 0, wxALL, 10);
  auto* filterGrid = grid(4, {{standardIdRadio, extendedIdRadio},
                              {label("Filter1 'hex'"), filter1Text},
                              {label("Filter2 'hex'"), filter2Text},
                              {label("Mask 'hex'"), maskText}});
  auto* filterSizer = new wxStaticBoxSizer(boxes[5], wxVERTICAL);
  filterSizer->Add(filterGrid, 0, wxALL, 10);
  auto* trafficRow = new wxBoxSizer(wxHORIZONTAL);
  trafficRow->Add(anyMessageRadio);
  trafficRow->AddSpacer(2 * kCellGap);
  trafficRow->Add(specificIdsRadio);
  auto* canSizer = new wxStaticBoxSizer(boxes[4], wxVERTICAL);
  canSizer->Add(trafficRow, 0, wxALL, 10);
  canSizer->Add(filterSizer, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
  auto* lifeSizer = new wxStaticBoxSizer(boxes[2], wxVERTICAL);
  lifeSizer->Add(lifeGrid, 0, wxALL, 10);
  lifeSizer->Add(ethSizer, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
  lifeSizer->Add(canSizer, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);

  auto* pageSizer = new wxStaticBoxSizer(boxes[0], wxHORIZONTAL);
  pageSizer->Add(left, 0, wxALL, 10);
  pageSizer->AddSpacer(20);
  pageSizer->Add(lifeSizer, 0, wxALL, 10);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(pageSizer, 0, wxALL, 5);
  SetSizer(top);
}

void CanSettingsPanel::EnableFilterControls(bool enable) {
  // The ID-type buttons are switched along with the fields, since only specific IDs use them.
  for (wxWindow* w : std::initializer_list<wxWindow*>{filter1Text, filter2Text, maskText, standardIdRadio,
                                                      extendedIdRadio}) {
    w->Enable(enable);
  }
}

// Each byte of the record selects the item carrying that value; a byte no item carries leaves that
// choice unchanged. The CAN mode comes from canMode, not from the record.
void CanSettingsPanel::ShowBitTiming() {
  const uint8_t* b = bitTiming.bytes;
  SelectValue(brpChoice, b[kBtBrp]);
  SelectValue(sjwChoice, b[kBtSjw]);
  SelectValue(phaseSeg1Choice, b[kBtPhaseSeg1]);
  SelectValue(phaseSeg2Choice, b[kBtPhaseSeg2]);
  SelectValue(propDelayChoice, b[kBtPropSeg]);
  SelectValue(canModeChoice, canMode);
  multipleSamplingCheck->SetValue(b[kBtSam] != 0);
  wakeFilterCheck->SetValue(b[kBtWakFil] != 0);
  // A radio button cannot be cleared here: select the other of the pair.
  if (b[kBtBtlMode] != 0) {
    largerPhase2Radio->SetValue(true);
  } else {
    largerPhase1Radio->SetValue(true);
  }
}

// The speed choice follows the record: the index MatchBitTimingPreset returns is selected as it
// stands.
void CanSettingsPanel::ShowSpeed() { speedChoice->SetSelection(MatchBitTimingPreset(bitTiming)); }

// Choices take the same path as the other controls.
void CanSettingsPanel::OnChoice(wxCommandEvent& event) { OnSettingChanged(event); }

void CanSettingsPanel::OnSettingChanged(wxCommandEvent& event) {
  // Reported for every change, the speed choice included, before the branch.
  ReportSettingsChanged();
  if (event.GetEventObject() == speedChoice) {
    // A speed takes over its preset whole; "Advanced settings" changes nothing.
    const int n = speedChoice->GetSelection();
    if (n != wxNOT_FOUND && n < kBitTimingPresetCount) {
      bitTiming = BitTimingPresets[n];
      ShowBitTiming();
    }
    // Returning here keeps the preset's bytes exactly; TakeOverControls would rebuild them through
    // BuildBitTiming. It also leaves modified unset.
    return;
  }
  TakeOverControls();
}

// The record is rebuilt from the controls. If its fields equal those held, the held bytes are
// restored. Otherwise a matching preset replaces the built record, so a preset is sent with its
// own bytes.
void CanSettingsPanel::TakeOverShownSettings() {
  const BitTimingRecord held = bitTiming;
  TakeOverControls();
  if (SameBitTimingFields(bitTiming, held)) {
    bitTiming = held;  // the bytes read from the box stay as they were
    return;
  }
  const int preset = MatchBitTimingPreset(bitTiming);
  if (preset < kBitTimingPresetCount) bitTiming = BitTimingPresets[preset];
}

void CanSettingsPanel::TakeOverControls() {
  // Any control change marks the page; a choice with nothing selected contributes 0 through
  // Selected.
  modified = true;
  canMode = Selected(canModeChoice);
  BitTimingFields fields;
  fields.brp = Selected(brpChoice);
  fields.sjw = Selected(sjwChoice);
  fields.phaseSeg1 = Selected(phaseSeg1Choice);
  fields.phaseSeg2 = Selected(phaseSeg2Choice);
  fields.propSeg = Selected(propDelayChoice);
  fields.sam = multipleSamplingCheck->IsChecked() ? 1 : 0;
  fields.wakFil = wakeFilterCheck->IsChecked() ? 1 : 0;
  // A nonzero btlMode stands for the phase 2 button, matching ShowBitTiming.
  fields.btlMode = largerPhase2Radio->GetValue() ? 1 : 0;
  bitTiming = BuildBitTiming(fields);
  specificIds = specificIdsRadio->GetValue() ? 1 : 0;
  EnableFilterControls(specificIds != 0);
  // The speed choice is matched again, so a change can move it onto a preset or away from one.
  ShowSpeed();
  wakeSource = Selected(wakeSourceChoice);
}

// Only marks the page; the text fields are read into the members later, in ReadShownValues, just
// before sending.
void CanSettingsPanel::OnText(wxCommandEvent&) { modified = true; }

void CanSettingsPanel::RefreshOnEnter() {
  // While loaded settings are held, entering the page does not read the box, so the values shown
  // are kept for sending.
  if (holdsLoadedSettings) return;
  RefreshAllRegisters();
}

void CanSettingsPanel::RefreshAllRegisters() {
  // Cleared first, so that after any refresh, entering the page reads the box again.
  holdsLoadedSettings = false;
  // Each read leaves its values as they were when it fails; once the box
  // has stopped answering, the reads after it are not made and leave theirs
  // as they were too.
  RequestBatch batch;
  // The reads run in this order, each writing into the members shown below.
  const std::function<void()> reads[] = {
      [this] { can_bit_timing_get(&bitTiming); },
      [this] { can_filter_get(&filterBlock); },
      [this] { lc_sleep_get(&timeToSleep, &specificIds); },
      [this] { lc_pulse_get(&pulseWidth, &pulseThreshold); },
      [this] { lc_wake_src_get(&wakeSource); },
      [this] { can_mode_get(&canMode); },
  };
  for (const auto& read : reads) {
    // BoxSilent is checked before each read, so the first silence stops all the later reads.
    if (batch.BoxSilent()) break;
    read();
  }

  // The controls are filled from the members whether or not the reads succeeded; a member whose
  // read failed or was skipped shows its earlier value.
  ShowBitTiming();
  // Setting a text field raises its change event, which marks the page.
  maskText->SetValue(wxString::Format("%x", CanFilterField(filterBlock, kRxMask0)));
  filter1Text->SetValue(wxString::Format("%x", CanFilterField(filterBlock, kRxFilter0)));
  filter2Text->SetValue(wxString::Format("%x", CanFilterField(filterBlock, kRxFilter1)));
  const uint32_t idType = CanFilterField(filterBlock, kRxMode0);
  // An ID type that is neither standard nor extended leaves both buttons as they were.
  if (idType == kRxStandardIds) standardIdRadio->SetValue(true);
  if (idType == kRxExtendedIds) extendedIdRadio->SetValue(true);
  // Shown as a signed number, so a held value of 4294967295 would show as -1.
  timeToSleepText->SetValue(wxString::Format("%d", static_cast<int32_t>(timeToSleep)));
  if (specificIds != 0) {
    specificIdsRadio->SetValue(true);
  } else {
    anyMessageRadio->SetValue(true);
  }
  EnableFilterControls(specificIds != 0);
  pulseWidthText->SetValue(wxString::Format("%d", static_cast<int32_t>(pulseWidth)));
  pulseThresholdText->SetValue(wxString::Format("%d", static_cast<int32_t>(pulseThreshold)));
  SelectValue(wakeSourceChoice, wakeSource);
  ShowSpeed();
  // Cleared last, after the SetValue calls above have set it through OnText.
  modified = false;
  // Taken from the device's status flag, not from the reads above.
  ShowLifeCycleModeFromDevice();
}

// Adds no records to any list and always reports success; this page's settings reach the box
// through the send requests instead.
bool CanSettingsPanel::StoreAllRegisters(std::vector<RegisterRecord>&, std::vector<RegisterRecord>&,
                                         std::vector<RegisterRecord>&) {
  return true;
}

void CanSettingsPanel::ReadShownValues() {
  const uint32_t filter1 = ReadField(filter1Text, 16);
  const uint32_t filter2 = ReadField(filter2Text, 16);
  const uint32_t mask = ReadField(maskText, 16);
  timeToSleep = ReadField(timeToSleepText, 10);
  specificIds = specificIdsRadio->GetValue() ? 1 : 0;
  pulseWidth = ReadField(pulseWidthText, 10);
  pulseThreshold = ReadField(pulseThresholdText, 10);
  // kRxAnyMessage is used only when neither ID-type button is set.
  const uint8_t idType = standardIdRadio->GetValue()   ? kRxStandardIds
                         : extendedIdRadio->GetValue() ? kRxExtendedIds
                                                       : kRxAnyMessage;
  filterBlock = BuildCanFilterBlock(specificIds != 0, idType, mask, filter1, filter2);
}

void CanSettingsPanel::OnApply(wxCommandEvent&) {
  // Every request is sent, refusals or not.
  SendSettings();
  // The box now runs with values a store keeps, which it loses at its next
  // start unless they are stored.
  ReportSettingsChanged();
}

// Returns the index of the first refused request, or kAllSettingsTaken. For example, if requests 1
// and 3 are refused, it returns 1; with stopAtRefusal the loop ends at 1 and nothing after it is
// sent.
int CanSettingsPanel::SendRequests(bool stopAtRefusal) {
  // The text fields are taken first, so what is sent is what they show. Bit timing, wake source
  // and CAN mode come from the members that TakeOverControls keeps.
  ReadShownValues();
  int refused = kAllSettingsTaken;
  for (int request = 0; request < kSettingsSendCount; ++request) {
    int result = kReqOk;
    switch (request) {
      case kSendBitTiming: result = can_bit_timing_set(bitTiming); break;
      case kSendFilters: result = can_filter_set(filterBlock); break;
      case kSendTimeToSleep: result = lc_sleep_set(timeToSleep, specificIds); break;
      case kSendPulse: result = lc_pulse_set(pulseWidth, pulseThreshold); break;
      case kSendWakeSource: result = lc_wake_src_set(wakeSource); break;
      case kSendCanMode: result = can_mode_set(canMode); break;
      // The last index, after the six settings, so they are all sent before being put into use.
      default: result = can_cfg_apply(); break;
    }
    // Only the first refusal is recorded; later ones pass without note.
    if (result == kReqOk || refused != kAllSettingsTaken) continue;
    refused = request;
    if (stopAtRefusal) break;
  }
  return refused;
}

void CanSettingsPanel::SendSettings() {
  // Every request is sent whatever the earlier ones returned.
  SendRequests(false);
  // The page counts as sent even when some requests were refused.
  modified = false;
  holdsLoadedSettings = false;
}

int CanSettingsPanel::SendSettingsUntilRefused() {
  const int refused = SendRequests(true);
  // After a refusal, modified and holdsLoadedSettings are left as they were, so the page still
  // counts as holding unsent values.
  if (refused != kAllSettingsTaken) return refused;
  modified = false;
  holdsLoadedSettings = false;
  ReportSettingsChanged();
  return kAllSettingsTaken;
}

// Lists the settings from one request index onward, one per line indented by two spaces, in send
// order. For example, 5 gives "Can Mode" and the final line about putting the settings into use. A
// negative index counts as 0, and an index at or past the count gives an empty text.
wxString SettingsSentFrom(int first) {
  static const char* const kNames[kSettingsSendCount] = {
      "CAN Speed Configuration (bit timing)",
      "Mask&Filter",
      "Time to sleep [ms], Any message / Specific ID(s)",
      "ETH_ON Settings: Pulse Width [ms], Pulse Threshold [ms]",
      "Life Cycle Trigger Mode",
      "Can Mode",
      "putting the CAN settings into use",
  };
  wxString names;
  for (int request = std::max(first, 0); request < kSettingsSendCount; ++request) {
    names += wxString("  ") + kNames[request] + "\n";
  }
  return names;
}

// Sends the pulse at once; the pulse width and threshold shown in the fields are not sent first.
void CanSettingsPanel::OnSend(wxCommandEvent&) { wup_pulse_send(); }

void CanSettingsPanel::OnCanTraces(wxCommandEvent&) {
  // The trace window is made once; later clicks only show and raise it.
  if (!traceDialog) traceDialog = new CANTraceDialog("CAN Trace Panel");
  traceDialog->Show();
  traceDialog->Raise();
}

void CanSettingsPanel::ShowLifeCycleMode(const wxString& label) { lifeCycleModeText->SetLabel(label); }

wxString CanSettingsPanel::LifeCycleModeLabel() const { return lifeCycleModeText->GetLabel(); }

void CanSettingsPanel::ShowLifeCycleModeFromDevice() {
  // Flag 3 set shows "Always On"; clear shows "Customized".
  const bool alwaysOn = zolt::ZOLTDevice::GetInstance().GetStatusFlag(3);
  ShowLifeCycleMode(lifeCycleModeChoices[alwaysOn ? 0 : 1].label);
}

// Built from the members as last read, taken over or sent; text edited since then is not in it
// until ReadShownValues runs.
LifeCycleBlock CanSettingsPanel::LifeCycle() const {
  LifeCycleValues v;
  v.wakeSource = wakeSource;
  v.timeToSleep = timeToSleep;
  v.specificIds = specificIds;
  v.pulseWidth = pulseWidth;
  v.pulseThreshold = pulseThreshold;
  v.spare = spare;
  v.canMode = canMode;
  return BuildLifeCycleBlock(v);
}

}  // namespace qelgui
