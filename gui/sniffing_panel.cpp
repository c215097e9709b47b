#include "gui/sniffing_panel.h"

#include <wx/html/htmlwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "device/switchlib/mirroring.h"
#include "device/switchlib/sniff_port.h"
#include "gui/page_help.h"
#include "gui/reg_controls.h"
#include "gui/request_batch.h"

namespace qelgui {

const ChoiceItem sniffPortChoices[5] = {{"Disabled", 0}, {"ZOLT1", 1}, {"ZOLT2", 2}, {"100BaseTX", 3}, {"USB", 4}};
const ChoiceItem mirrorModeChoices[4] = {{"off", 0}, {"TX only", 3}, {"RX only", 2}, {"TX and RX", 4}};

const char* const kSniffingHelpPage =
    "<html><body><h2>How to use Port Mirroring</h2><h4>Mirror Port Settings</h4><dl><dt><b><i>Sniff on "
    "Port:</i></b></dt><dd>Specifies the port to which the traffic will be forwarded.</dd></dl><h4>Mirrored Port "
    "Settings</h4><dl><dt><b><i>RX only:</i></b></dt><dd>Only the received packets on the port will be forwarded "
    "to the sniffer port.</dd><dt><b><i>TX only:</i></b></dt><dd>Only the transmitted packets on the port will be "
    "forwarded to the sniffer port.</dd><dt><b><i>TX and RX:</i></b></dt><dd>Both the transmitted and the "
    "received packets will be forwarded  to the sniffer port.</dd><dt><b><i>Off:</i></b></dt><dd>Packets on this "
    "port will not be mirrored to the sniffer port.</dd></dl></body></html>";

namespace {

using controls::ZOLTRegComboBox;

// 100 pixels wide; the toolkit's own height, as a GTK choice needs more than
// 25 pixels to show its text whole.
const wxSize kChoiceSize(100, -1);
// Wider than the 250 pixels the page was drawn with: at that width the help
// text runs past the bottom of the page.
const wxSize kHelpSize(300, 300);
constexpr int kOffItem = 0;  // "off" in mirrorModeChoices
constexpr int kDisabledItem = 0;  // "Disabled" in sniffPortChoices
constexpr int kLabelGap = 10;  // between a label and its choice

}  // namespace

SniffingPanel::SniffingPanel(wxWindow* parent) : controls::ZOLTControlFrame(parent) {
  // Group boxes first, so that they lie below the controls they frame.
  auto* pageBox = new wxStaticBox(this, wxID_ANY, "Sniffing", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
  auto* portsBox = new wxStaticBox(this, wxID_ANY, "Ports", wxDefaultPosition, wxDefaultSize, 0, "groupBox");

  auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };
  sniffPortLabel = label("Sniff on Port:");
  zolt1MirrorLabel = label("ZOLT1:");
  zolt2MirrorLabel = label("ZOLT2:");
  baseTxMirrorLabel = label("100BaseTx:");
  usbMirrorLabel = label("USB:");

  // The choices in the order of the control map.
  auto choice = [this](const ChoiceItem* items, int count, GetFnc get, SetFnc set, StoreFnc store) {
    auto* c = new ZOLTRegComboBox(this, kChoiceSize);
    c->addItems(items, count);
    c->SetBinding(get, set, store);
    return c;
  };
  sniffPortChoice = choice(sniffPortChoices, 5, sniff_port_get, sniff_port_set, sniff_port_store);
  zolt1MirrorChoice = choice(mirrorModeChoices, 4, ZOLT2_sniff_get, ZOLT2_sniff_set, ZOLT2_sniff_store);
  zolt2MirrorChoice = choice(mirrorModeChoices, 4, ZOLT1_sniff_get, ZOLT1_sniff_set, ZOLT1_sniff_store);
  baseTxMirrorChoice = choice(mirrorModeChoices, 4, BaseTx_sniff_get, BaseTx_sniff_set, BaseTx_sniff_store);
  usbMirrorChoice = choice(mirrorModeChoices, 4, USB_sniff_get, USB_sniff_set, USB_sniff_store);

  helpWindow = CreatePageHelp(this, kHelpSize, kSniffingHelpPage);

  // Layout: the five rows in the "Ports" box, the help text beside it.
  auto* grid = new wxFlexGridSizer(5, 2, 0, kLabelGap);
  const std::pair<wxWindow*, wxWindow*> rows[] = {{sniffPortLabel, sniffPortChoice},
                                                  {zolt1MirrorLabel, zolt1MirrorChoice},
                                                  {zolt2MirrorLabel, zolt2MirrorChoice},
                                                  {baseTxMirrorLabel, baseTxMirrorChoice},
                                                  {usbMirrorLabel, usbMirrorChoice}};
  int top = 0;
  for (const auto& row : rows) {
    grid->Add(row.first, 0, wxTOP | wxALIGN_CENTER_VERTICAL, top);
    grid->Add(row.second, 0, wxTOP | wxALIGN_CENTER_VERTICAL, top);
    top += 10;
  }
  auto* portsSizer = new wxStaticBoxSizer(portsBox, wxVERTICAL);
  portsSizer->Add(grid, 0, wxALL, 40);

  auto* pageSizer = new wxStaticBoxSizer(pageBox, wxHORIZONTAL);
  pageSizer->AddSpacer(60);
  pageSizer->Add(portsSizer);
  pageSizer->AddSpacer(80);
  pageSizer->Add(helpWindow, 0, wxALL | wxEXPAND, 40);
  pageSizer->AddSpacer(200);
  auto* topSizer = new wxBoxSizer(wxHORIZONTAL);
  // The group takes the page's height, and the help text with it: at the
  // height of the "Ports" box alone it would show only its first lines.
  topSizer->Add(pageSizer, 0, wxALL | wxEXPAND, 5);
  SetSizer(topSizer);

  Bind(wxEVT_CHOICE, &SniffingPanel::OnChoice, this);
}

void SniffingPanel::UpdateEnableStates() {
  ZOLTRegComboBox* const choices[4] = {zolt1MirrorChoice, zolt2MirrorChoice, baseTxMirrorChoice, usbMirrorChoice};
  wxStaticText* const labels[4] = {zolt1MirrorLabel, zolt2MirrorLabel, baseTxMirrorLabel, usbMirrorLabel};
  const int selected = sniffPortChoice->GetSelection();
  for (int row = 0; row < 4; ++row) {
    // Row r's port has sniff-port value r + 1.
    const bool isSniffer = selected == row + 1;
    const bool enable = selected != wxNOT_FOUND && selected != kDisabledItem && !isSniffer;
    if (selected == kDisabledItem || isSniffer) choices[row]->SetSelection(kOffItem);
    choices[row]->Enable(enable);
    labels[row]->Enable(enable);
  }
}

void SniffingPanel::Invalidate() { UpdateEnableStates(); }

void SniffingPanel::ApplyAllRegisters() {
  RequestBatch batch;
  ZOLTControlFrame::ApplyAllRegisters();
  const int selected = sniffPortChoice->GetSelection();
  if (selected == wxNOT_FOUND || selected == kDisabledItem) return;
  if (batch.BoxSilent()) {
    applyStopped = true;
    return;
  }
  sniff_port_set(static_cast<uint32_t>(selected));
}

void SniffingPanel::OnChoice(wxCommandEvent& event) {
  RequestBatch batch;
  UpdateEnableStates();
  ApplyRegister(event.GetId());
  if (event.GetId() == sniffPortChoice->GetId()) {
    // A new sniffer port keeps the other ports' receive and transmit bits,
    // which the rows may not show (a box read without a sniffer port shows
    // every row "off" and keeps its bits): show what the box now mirrors.
    for (ZOLTRegComboBox* row : {zolt1MirrorChoice, zolt2MirrorChoice, baseTxMirrorChoice, usbMirrorChoice}) {
      if (batch.BoxSilent()) break;
      row->getValue();
    }
    UpdateEnableStates();
  }
  ReportSettingsChanged();
}

}  // namespace qelgui
