#include "gui/counter_panel.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

#include "device/switchlib/dmac_mib.h"
#include "gui/request_batch.h"

namespace qelgui {

wxString MibValueText(uint32_t value) {
  if (value & kMibOverflow) return "overrun";
  if (value & kMibValid) return wxString::Format("%i", static_cast<int>(value & kMibCountMask));
  return "invalid";
}

namespace {

struct GroupText {
  const char* label;
  const char* listTip;
  const char* buttonTip;
};
constexpr GroupText kGroups[CounterPanel::kGroupCount] = {
    {"ZOLT1", "ZOLT1 MIB counter", "Click to refresh ZOLT1 MIB counter"},
    {"ZOLT2", "ZOLT2 MIB counter", "Click to refresh ZOLT2 MIB counter"},
    {"100BaseTx", "Ethernet MIB counter", "Click to refresh Ethernet MIB counter"},
    {"USB", "USB MIB counter", "Click to refresh USB MIB counter"},
};

// The page was drawn with 190-pixel lists (columns of 120 and 50 pixels) 25
// pixels apart; in this toolkit's font the longest names and counts need
// more. The columns take the width of their widest text, and the groups share
// what room is left, at least kMinGroupGap pixels apart.
constexpr int kListHeight = 445;
constexpr int kNameWidth = 120;
constexpr int kValueWidth = 50;
constexpr int kMinGroupGap = 5;
constexpr int kListFrame = 4;  // the list's own border, both sides

MibCounterEntry* TableOf(int group) { return portMibTables[CounterPanel::kGroupPorts[group] - 1]; }

}  // namespace

constexpr int CounterPanel::kGroupPorts[kGroupCount];

CounterPanel::CounterPanel(wxWindow* parent) : controls::ZOLTControlFrame(parent) {
  // Every table lists the same counters in the same order.
  for (const MibCounterEntry* e = portMibTables[0]; e->name; ++e) counterNames.Add(e->name);
  valueTexts.Add(wxString::Format("%i", 0), counterNames.size());

  const int padding = GetCharWidth();  // left and right of a column's text
  int nameWidth = GetTextExtent("Counters").GetWidth();
  for (const wxString& name : counterNames) nameWidth = std::max(nameWidth, GetTextExtent(name).GetWidth());
  nameWidth = std::max(kNameWidth, nameWidth + padding);
  const int valueWidth = std::max(kValueWidth, std::max({GetTextExtent("1073741823").GetWidth(),
                                                         GetTextExtent("overrun").GetWidth(),
                                                         GetTextExtent("invalid").GetWidth(),
                                                         GetTextExtent("Value").GetWidth()}) + padding);
  const int listWidth = nameWidth + valueWidth + kListFrame;

  auto* pageBox = new wxStaticBox(this, wxID_ANY, "MIB Counter", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
  auto* pageSizer = new wxStaticBoxSizer(pageBox, wxHORIZONTAL);
  for (int g = 0; g < kGroupCount; ++g) {
    auto* box = new wxStaticBox(this, wxID_ANY, kGroups[g].label, wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    auto* list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(listWidth, kListHeight),
                                wxLC_REPORT | wxLC_HRULES, wxDefaultValidator, "listCtrl");
    list->SetToolTip(kGroups[g].listTip);
    list->AppendColumn("Counters", wxLIST_FORMAT_LEFT, nameWidth);
    list->AppendColumn("Value", wxLIST_FORMAT_LEFT, valueWidth);
    for (size_t i = 0; i < counterNames.size(); ++i) {
      const long row = list->InsertItem(static_cast<long>(i), counterNames[i]);
      list->SetItem(row, 1, valueTexts[i]);
    }
    auto* button = new wxButton(this, kFirstButtonId + g, "Refresh", wxDefaultPosition, wxSize(80, -1), 0,
                                wxDefaultValidator, "button");
    button->SetToolTip(kGroups[g].buttonTip);
    counterLists[g] = list;
    refreshButtons[g] = button;

    auto* groupSizer = new wxStaticBoxSizer(box, wxVERTICAL);
    groupSizer->Add(list);
    groupSizer->AddSpacer(20);
    groupSizer->Add(button, 0, wxLEFT, 65);
    groupSizer->AddSpacer(10);
    // Equal gaps before each group and after the last: 25 pixels or more
    // where the page has the room, down to kMinGroupGap where it has not.
    pageSizer->AddSpacer(kMinGroupGap);
    pageSizer->AddStretchSpacer(1);
    pageSizer->Add(groupSizer);
  }
  pageSizer->AddSpacer(kMinGroupGap);
  pageSizer->AddStretchSpacer(1);
  // The group box spans the page, so that the gaps share its width.
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(pageSizer, 0, wxEXPAND | wxALL, 5);
  SetSizer(top);

  Bind(wxEVT_BUTTON, &CounterPanel::OnRefreshPort4, this, kFirstButtonId + kZolt1Group);
  Bind(wxEVT_BUTTON, &CounterPanel::OnRefreshPort3, this, kFirstButtonId + kZolt2Group);
  Bind(wxEVT_BUTTON, &CounterPanel::OnRefreshPort2, this, kFirstButtonId + kBaseTxGroup);
  Bind(wxEVT_BUTTON, &CounterPanel::OnRefreshPort1, this, kFirstButtonId + kUsbGroup);
}

CounterPanel::~CounterPanel() = default;

void CounterPanel::OnRefreshPort4(wxCommandEvent&) { RefreshGroup(kZolt1Group); }
void CounterPanel::OnRefreshPort3(wxCommandEvent&) { RefreshGroup(kZolt2Group); }
void CounterPanel::OnRefreshPort2(wxCommandEvent&) { RefreshGroup(kBaseTxGroup); }
void CounterPanel::OnRefreshPort1(wxCommandEvent&) { RefreshGroup(kUsbGroup); }

void CounterPanel::RefreshGroup(int group) {
  MibCounterEntry* table = TableOf(group);
  // Counter by counter, so that a box that stopped answering does not cost
  // every counter its time-out; a counter not read keeps what it showed.
  RequestBatch batch;
  for (MibCounterEntry* e = table; e->name; ++e) {
    if (batch.BoxSilent()) break;
    MibCounterEntry one[2] = {*e, {0, 0, nullptr}};
    mib_tab_read(static_cast<uint8_t>(kGroupPorts[group]), one);
    e->value = one[0].value;
  }
  wxListCtrl* list = counterLists[group];
  for (size_t i = 0; table[i].name && i < valueTexts.size(); ++i) {
    valueTexts[i] = MibValueText(table[i].value);
    list->SetItem(static_cast<long>(i), 1, valueTexts[i]);
  }
}

}  // namespace qelgui
