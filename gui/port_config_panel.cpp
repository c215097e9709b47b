/*
 * Builds the Port Config page: four groups of labelled controls, laid out in one row inside a
 * framed page. Each register-bound control is tied to its port's get, set and store functions.
 * Events from choices and check boxes reach handlers on the panel itself. Each handler passes the
 * event's id to ApplyRegister and then reports the settings changed. The check-box handler then
 * calls Invalidate, which greys the 100BaseTX link settings while the auto-negotiation box is
 * checked, so the greying follows the latest click.
 */
#include "gui/port_config_panel.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <initializer_list>
#include <iterator>
#include <utility>

#include "device/switchlib/bindings.h"
#include "gui/reg_controls.h"

namespace qelgui {

// Each item pairs the text a control shows with the register value behind it; the array order is
// the order of the items in a choice. Selecting "full", for example, hands 0 to the set function,
// and a read of 1 shows "half".
const ChoiceItem speedChoices[2] = {{"10Mbps", 0}, {"100Mbps", 1}};
const ChoiceItem duplexChoices[2] = {{"half", 1}, {"full", 0}};
const ChoiceItem flowChoices[2] = {{"auto", 0}, {"force", 1}};
const ChoiceItem usbFlowChoices[4] = {{"none", 0}, {"rx", 1}, {"tx", 2}, {"rx/tx", 3}};
const ChoiceItem roleChoices[2] = {{"master", 0}, {"slave", 1}};

namespace {

using controls::ZOLTRegCheckBox;
using controls::ZOLTRegComboBox;
using controls::ZOLTRegStaticText;

// 100 pixels wide; the toolkit's own height, as a GTK choice needs more than
// 25 pixels to show its text whole.
const wxSize kValueSize(100, -1);
const wxColour kValueBlue(0, 0, 255);
constexpr int kCellTop = 40;        // space above every label and value
constexpr int kLabelGap = 10;       // between a label and its value
constexpr int kInsideGroup = 5;     // between a group's frame and its grid
constexpr int kBelowGrid = 160;     // space below each group's grid
constexpr int kBesideGroups = 10;   // before the first and after the last group
constexpr int kBetweenGroups = 20;
constexpr int kBelowGroups = 30;

// Takes the item count from the array's type, so the count given to addItems cannot drift from the
// array: Count(usbFlowChoices) is 4.
template <size_t N>
int Count(const ChoiceItem (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

PortConfigPanel::PortConfigPanel(wxWindow* parent) : controls::ZOLTControlFrame(parent) {
  // The group boxes are siblings of the controls they frame (register-bound
  // controls are children of their page) and come first, so that they lie
  // below them.
  auto* pageBox = new wxStaticBox(this, wxID_ANY, "Port Config", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
  auto* zolt1Box = new wxStaticBox(this, wxID_ANY, "ZOLT1", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
  auto* zolt2Box = new wxStaticBox(this, wxID_ANY, "ZOLT2", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
  auto* baseTxBox = new wxStaticBox(this, wxID_ANY, "100BaseTX", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
  auto* usbBox = new wxStaticBox(this, wxID_ANY, "USB", wxDefaultPosition, wxDefaultSize, 0, "groupBox");

  // Plain labels are bound to nothing; valueText gives a read-only text the items it needs to turn
  // a read value into a label, and choice gives a choice items whose client data carries each
  // value.
  auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };
  auto valueText = [this](const ChoiceItem* items, int count) {
    auto* text = new ZOLTRegStaticText(this, wxEmptyString, kValueSize);
    text->SetForegroundColour(kValueBlue);
    text->addItems(items, count);
    return text;
  };
  auto choice = [this](const ChoiceItem* items, int count) {
    auto* c = new ZOLTRegComboBox(this, kValueSize);
    c->addItems(items, count);
    return c;
  };

  // The controls in the order of the control map: reads, writes and stores
  // go in this order.
  wxStaticText* zolt1RoleLabel = label("Role:");
  zolt1RoleText = valueText(roleChoices, Count(roleChoices));
  zolt1RoleText->SetBinding(ZOLT2_role_get, ZOLT2_role_set, ZOLT2_role_store);
  wxStaticText* zolt1FlowLabel = label("Flow Control:");
  zolt1FlowChoice = choice(flowChoices, Count(flowChoices));
  zolt1FlowChoice->SetBinding(ZOLT2_flowctrl_get, ZOLT2_flowctrl_set, ZOLT2_flowctrl_store);
  wxStaticText* zolt1SpeedLabel = label("Speed:");
  zolt1SpeedChoice = choice(speedChoices, Count(speedChoices));
  zolt1SpeedChoice->SetBinding(ZOLT2_speed_get, ZOLT2_speed_set, ZOLT2_speed_store);

  wxStaticText* zolt2RoleLabel = label("Role:");
  zolt2RoleText = valueText(roleChoices, Count(roleChoices));
  zolt2RoleText->SetBinding(ZOLT1_role_get, ZOLT1_role_set, ZOLT1_role_store);
  wxStaticText* zolt2FlowLabel = label("Flow Control:");
  zolt2FlowChoice = choice(flowChoices, Count(flowChoices));
  zolt2FlowChoice->SetBinding(ZOLT1_flowctrl_get, ZOLT1_flowctrl_set, ZOLT1_flowctrl_store);
  wxStaticText* zolt2SpeedLabel = label("Speed:");
  zolt2SpeedChoice = choice(speedChoices, Count(speedChoices));
  zolt2SpeedChoice->SetBinding(ZOLT1_speed_get, ZOLT1_speed_set, ZOLT1_speed_store);
  automotiveCheck = new wxCheckBox(this, wxID_ANY, "Automotive", wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "check");

  // Checked is auto-negotiation on (value 0), unchecked off (value 1).
  autoNegotiationCheck = new ZOLTRegCheckBox(this, "auto-negotiation", wxDefaultSize, 1);
  autoNegotiationCheck->SetBinding(BaseTx_autoneg_get, BaseTx_autoneg_set, BaseTx_autoneg_store);
  baseTxDuplexLabel = label("Duplex Mode:");
  baseTxDuplexChoice = choice(duplexChoices, Count(duplexChoices));
  baseTxDuplexChoice->SetBinding(BaseTx_duplex_get, BaseTx_duplex_set, BaseTx_duplex_store);
  baseTxFlowLabel = label("Flow Control:");
  baseTxFlowChoice = choice(flowChoices, Count(flowChoices));
  baseTxFlowChoice->SetBinding(BaseTx_flowctrl_get, BaseTx_flowctrl_set, BaseTx_flowctrl_store);
  baseTxSpeedLabel = label("Speed:");
  baseTxSpeedChoice = choice(speedChoices, Count(speedChoices));
  baseTxSpeedChoice->SetBinding(BaseTx_speed_get, BaseTx_speed_set, BaseTx_speed_store);

  wxStaticText* usbDuplexLabel = label("Duplex Mode:");
  usbDuplexText = valueText(duplexChoices, Count(duplexChoices));
  usbDuplexText->SetBinding(USB_duplex_get, USB_duplex_set, USB_duplex_store);
  wxStaticText* usbFlowLabel = label("Flow Control:");
  usbFlowText = valueText(usbFlowChoices, Count(usbFlowChoices));
  usbFlowText->SetBinding(USB_flowctrl_get, USB_flowctrl_set, USB_flowctrl_store);
  wxStaticText* usbSpeedLabel = label("Speed:");
  usbSpeedText = valueText(speedChoices, Count(speedChoices));
  usbSpeedText->SetBinding(USB_speed_get, USB_speed_set, USB_speed_store);

  // Layout: one row of four groups inside the page's group box. Each group
  // holds a grid of three label/value rows, with a check box above it
  // ("100BaseTX") or below it ("ZOLT2"), then space.
  using Rows = std::initializer_list<std::pair<wxWindow*, wxWindow*>>;
  // above and below are optional (nullptr adds nothing). Every label and value cell gets a
  // 40-pixel top border, so the three rows sit 40 pixels apart, with a 10-pixel column gap. A
  // 160-pixel spacer ends the group.
  auto group = [](wxStaticBox* box, wxWindow* above, Rows rows, wxWindow* below) {
    auto* sizer = new wxStaticBoxSizer(box, wxVERTICAL);
    if (above) sizer->Add(above, 0, wxLEFT | wxRIGHT, kInsideGroup);
    auto* grid = new wxFlexGridSizer(3, 2, 0, kLabelGap);
    for (const auto& row : rows) {
      grid->Add(row.first, 0, wxTOP | wxALIGN_CENTER_VERTICAL, kCellTop);
      grid->Add(row.second, 0, wxTOP | wxALIGN_CENTER_VERTICAL, kCellTop);
    }
    sizer->Add(grid, 0, wxLEFT | wxRIGHT, kInsideGroup);
    if (below) sizer->Add(below, 0, wxLEFT | wxRIGHT, kInsideGroup);
    sizer->AddSpacer(kBelowGrid);
    return sizer;
  };
  // Left to right: "ZOLT1", "ZOLT2", "100BaseTX", "USB"; only "ZOLT2" has a box below its grid and
  // only "100BaseTX" one above.
  wxStaticBoxSizer* const groups[] = {
      group(zolt1Box, nullptr,
            {{zolt1RoleLabel, zolt1RoleText}, {zolt1FlowLabel, zolt1FlowChoice}, {zolt1SpeedLabel, zolt1SpeedChoice}},
            nullptr),
      group(zolt2Box, nullptr,
            {{zolt2RoleLabel, zolt2RoleText}, {zolt2FlowLabel, zolt2FlowChoice}, {zolt2SpeedLabel, zolt2SpeedChoice}},
            automotiveCheck),
      group(baseTxBox, autoNegotiationCheck,
            {{baseTxDuplexLabel, baseTxDuplexChoice}, {baseTxFlowLabel, baseTxFlowChoice},
             {baseTxSpeedLabel, baseTxSpeedChoice}},
            nullptr),
      group(usbBox, nullptr,
            {{usbDuplexLabel, usbDuplexText}, {usbFlowLabel, usbFlowText}, {usbSpeedLabel, usbSpeedText}}, nullptr),
  };
  // The row is 80 pixels wider than the four groups: 10 before the first, 20 between each pair, 10
  // after the last.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddSpacer(kBesideGroups);
  for (size_t i = 0; i < std::size(groups); ++i) {
    if (i > 0) row->AddSpacer(kBetweenGroups);
    row->Add(groups[i], 0, wxEXPAND);  // all as high as the highest
  }
  row->AddSpacer(kBesideGroups);

  // The page frame adds 30 pixels below the row, and the top sizer a 5-pixel border on every side.
  auto* pageSizer = new wxStaticBoxSizer(pageBox, wxVERTICAL);
  pageSizer->Add(row);
  pageSizer->AddSpacer(kBelowGroups);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(pageSizer, 0, wxALL, 5);
  SetSizer(top);

  automotiveCheck->Hide();  // never shown

  // Choice and check-box events from the child controls propagate up to the panel, so one handler
  // per event type serves every control; the event's id tells which control raised it.
  Bind(wxEVT_CHOICE, &PortConfigPanel::OnChoice, this);
  Bind(wxEVT_CHECKBOX, &PortConfigPanel::OnCheckBox, this);
}

// Reads the check box as shown, not the register: checked (auto-negotiation on, value 0) disables
// the six windows, unchecked enables them.
void PortConfigPanel::Invalidate() {
  const bool enable = !autoNegotiationCheck->IsChecked();
  for (wxWindow* window : std::initializer_list<wxWindow*>{baseTxDuplexLabel, baseTxFlowLabel, baseTxSpeedLabel,
                                                            baseTxDuplexChoice, baseTxFlowChoice, baseTxSpeedChoice}) {
    window->Enable(enable);
  }
}

// The choice has already changed when this runs, so ApplyRegister sees the new selection.
void PortConfigPanel::OnChoice(wxCommandEvent& event) {
  ApplyRegister(event.GetId());
  ReportSettingsChanged();
}

// Invalidate runs last, so the greying of the 100BaseTX controls matches the state just applied.
void PortConfigPanel::OnCheckBox(wxCommandEvent& event) {
  ApplyRegister(event.GetId());
  ReportSettingsChanged();
  Invalidate();
}

}  // namespace qelgui
