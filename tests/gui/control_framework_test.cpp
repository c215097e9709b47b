// The register-bound control framework, with recording bindings in place of
// the box: what each control writes, shows and stores, and how a page walks
// its controls.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

#include "device/switchlib/e2p_cfg.h"
#include "gui/control_frame.h"
#include "gui/reg_controls.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/link_fixture.h"

namespace qelgui::testing {
namespace {

using controls::ZOLTControlFrame;
using controls::ZOLTRegCheckBox;
using controls::ZOLTRegComboBox;
using controls::ZOLTRegRadioButton;
using controls::ZOLTRegStaticText;

// The recording bindings: what was read, written and stored, and by which
// binding (the template argument tells them apart).
struct Calls {
  // Whether Read reports success.
  bool readSucceeds = true;
  // When false, Read returns success without touching the value it was given.
  bool readWritesValue = true;
  uint32_t readValue = 0;
  // Each binding's number in call order, so tests can check which controls were read and in what
  // order.
  std::vector<int> reads;                        // binding numbers
  std::vector<std::pair<int, uint32_t>> writes;  // binding number, value
  std::vector<std::pair<int, uint32_t>> stores;
};
// One shared record for all bindings, reset in SetUp so tests start empty.
Calls calls;

// Records N, then writes readValue only when the read succeeds and readWritesValue is set.
template <int N>
bool Read(uint32_t* value) {
  calls.reads.push_back(N);
  if (calls.readSucceeds && calls.readWritesValue) *value = calls.readValue;
  return calls.readSucceeds;
}
// Records the binding number and value and always succeeds.
template <int N>
bool Write(uint32_t value) {
  calls.writes.emplace_back(N, value);
  return true;
}
// One switch record whose register byte is N and whose operand is the value.
template <int N>
std::unique_ptr<RegisterRecordLists> Store(uint32_t value) {
  calls.stores.emplace_back(N, value);
  auto lists = std::make_unique<RegisterRecordLists>();
  lists->switchRecords.push_back(MakeRegisterRecord(kOpOr, 0x06, N, static_cast<uint16_t>(value)));
  return lists;
}
// A store binding that contributes no records.
std::unique_ptr<RegisterRecordLists> StoreNothing(uint32_t) { return nullptr; }
// Records in all three lists.
std::unique_ptr<RegisterRecordLists> StoreEverywhere(uint32_t value) {
  auto lists = std::make_unique<RegisterRecordLists>();
  lists->switchRecords.push_back(MakeRegisterRecord(kOpOr, 0x06, 0xC1, 1));
  lists->switchRecords.push_back(MakeRegisterRecord(kOpOr, 0x06, 0xC2, 2));
  lists->phy1Records.push_back(MakeRegisterRecord(kOpAnd, 0x18, 0x00, 0xFC3F));
  lists->phy2Records.push_back(MakeRegisterRecord(kOpAnd, 0x19, 0x00, 0xFC3F));
  return lists;
}

// Ties read, write and store to binding number 1.
template <typename Control>
void UseRecordingBindings(Control* control) {
  control->getFnc = Read<1>;
  control->setFnc = Write<1>;
  control->storeFnc = Store<1>;
}

class ControlFrameworkTest : public GuiFixture {
 protected:
  // Controls are made as children of the page, which sits in a shown frame.
  void SetUp() override {
    GuiFixture::SetUp();
    calls = Calls();
    window = new wxFrame(nullptr, wxID_ANY, "controls");
    page = new ZOLTControlFrame(window);
    window->Show();
  }
  // Destroying the frame takes the page and every control with it.
  void TearDown() override {
    window->Destroy();
    Pump();
    GuiFixture::TearDown();
  }

  // Commands the page received (showing a value must raise none).
  int CommandEvents() const { return commandEvents; }
  // Command events from child controls propagate up to the page, so binding there counts events
  // raised by any control on it.
  void CountCommandEvents() {
    auto count = [this](wxCommandEvent&) { ++commandEvents; };
    page->Bind(wxEVT_CHECKBOX, count);
    page->Bind(wxEVT_CHOICE, count);
    page->Bind(wxEVT_RADIOBUTTON, count);
  }

  wxFrame* window = nullptr;
  ZOLTControlFrame* page = nullptr;
  int commandEvents = 0;
};

// Byte 2 of a record holds the register, where Store puts N.
uint8_t RegisterOf(const RegisterRecord& record) { return record.bytes[2]; }

TEST_F(ControlFrameworkTest, CheckBoxWritesShowsAndStoresItsTwoValues) {
  auto* box = new ZOLTRegCheckBox(page, "auto-negotiation", wxDefaultSize, 1);
  UseRecordingBindings(box);
  // Constructed with 1, the box writes 0 when checked and 1 when unchecked.
  EXPECT_EQ(box->GetName(), "check");
  EXPECT_EQ(box->checkedValue, 0);
  EXPECT_EQ(box->uncheckedValue, 1);
  CountCommandEvents();

  box->SetValue(true);
  box->setValue();
  box->SetValue(false);
  box->setValue();
  EXPECT_EQ(calls.writes, (std::vector<std::pair<int, uint32_t>>{{1, 0}, {1, 1}}));

  struct Case {
    bool succeeds;
    uint32_t value;
    bool checkedBefore;
    bool checkedAfter;
  };
  // A successful read checks the box only for the checked value 0; any other value, such as 5,
  // unchecks it. A failed read leaves the box as it was.
  for (const Case& c : {Case{true, 0, false, true}, Case{true, 1, true, false}, Case{true, 5, true, false},
                        Case{false, 0, false, false}, Case{false, 1, true, true}}) {
    calls.readSucceeds = c.succeeds;
    calls.readValue = c.value;
    box->SetValue(c.checkedBefore);
    box->getValue();
    EXPECT_EQ(box->IsChecked(), c.checkedAfter) << c.succeeds << " " << c.value;
  }
  // Showing read values must not raise command events.
  EXPECT_EQ(CommandEvents(), 0);

  // Storing passes the value of the current state to the store binding: 0 checked, 1 unchecked.
  box->SetValue(true);
  ASSERT_NE(box->getStoreList(), nullptr);
  box->SetValue(false);
  ASSERT_NE(box->getStoreList(), nullptr);
  EXPECT_EQ(calls.stores, (std::vector<std::pair<int, uint32_t>>{{1, 0}, {1, 1}}));
}

TEST_F(ControlFrameworkTest, CheckBoxWithoutReadBindingSaysSoAndShowsChecked) {
  auto* box = new ZOLTRegCheckBox(page, "x", wxDefaultSize, 1);
  // Captures debug output, where getValue reports the missing binding by name.
  DebugCapture debug;
  box->getValue();
  EXPECT_TRUE(box->IsChecked());
  EXPECT_EQ(debug.Lines(), std::vector<std::string>{"qelgui::controls::ZOLTRegCheckBox::getValue: getFnc() not assigned! \n"});
  // Without the other bindings nothing happens and nothing is stored.
  box->setValue();
  EXPECT_EQ(box->getStoreList(), nullptr);
  EXPECT_TRUE(calls.writes.empty());
}

TEST_F(ControlFrameworkTest, ReadThatLeavesTheValueShowsZero) {
  auto* box = new ZOLTRegCheckBox(page, "x", wxDefaultSize, 1);
  UseRecordingBindings(box);
  // The control presets 0 before reading. 0 is the checked value, so a read that succeeds without
  // writing leaves the box checked.
  calls.readWritesValue = false;  // true without writing: the preset 0 counts
  box->SetValue(false);
  box->getValue();
  EXPECT_TRUE(box->IsChecked());
}

TEST_F(ControlFrameworkTest, ChoiceSelectsTheItemOfTheValueRead) {
  auto* choice = new ZOLTRegComboBox(page, wxSize(100, 25));
  UseRecordingBindings(choice);
  EXPECT_EQ(choice->GetName(), "choice");
  EXPECT_EQ(choice->GetCount(), 0u);
  const ChoiceItem duplex[] = {{"half", 1}, {"full", 0}};
  // addItems takes a count; 0 adds nothing, 2 adds both items.
  choice->addItems(duplex, 0);
  EXPECT_EQ(choice->GetCount(), 0u);
  choice->addItems(duplex, 2);
  ASSERT_EQ(choice->GetCount(), 2u);
  EXPECT_EQ(choice->GetString(0), "half");
  EXPECT_EQ(choice->ItemValue(1), 0);
  CountCommandEvents();

  // Nothing selected yet: nothing written, nothing stored.
  choice->setValue();
  EXPECT_EQ(choice->getStoreList(), nullptr);
  EXPECT_TRUE(calls.writes.empty());
  EXPECT_TRUE(calls.stores.empty());

  calls.readValue = 0;
  choice->getValue();
  EXPECT_EQ(choice->GetStringSelection(), "full");
  // A value with no item leaves the selection as it was.
  calls.readValue = 7;  // no item has it
  choice->getValue();
  EXPECT_EQ(choice->GetStringSelection(), "full");
  // A failed read keeps the selection even though readValue now matches "half".
  calls.readSucceeds = false;
  calls.readValue = 1;
  choice->getValue();
  EXPECT_EQ(choice->GetStringSelection(), "full");
  EXPECT_EQ(CommandEvents(), 0);

  // Selecting "half" writes and stores its value 1.
  choice->SetSelection(0);
  choice->setValue();
  EXPECT_EQ(calls.writes, (std::vector<std::pair<int, uint32_t>>{{1, 1}}));
  auto lists = choice->getStoreList();
  ASSERT_NE(lists, nullptr);
  EXPECT_EQ(calls.stores, (std::vector<std::pair<int, uint32_t>>{{1, 1}}));
}

TEST_F(ControlFrameworkTest, ChoiceWithSharedValuesSelectsTheFirst) {
  auto* choice = new ZOLTRegComboBox(page, wxDefaultSize);
  UseRecordingBindings(choice);
  // Two items share value 2; reading 2 selects the first of them, index 1.
  const ChoiceItem items[] = {{"a", 3}, {"b", 2}, {"c", 2}};
  choice->addItems(items, 3);
  calls.readValue = 2;
  choice->getValue();
  EXPECT_EQ(choice->GetSelection(), 1);
}

TEST_F(ControlFrameworkTest, RadioButtonWritesAndStoresOnlyWhenSelected) {
  auto* first = new ZOLTRegRadioButton(page, "phase 1", wxDefaultSize, wxRB_GROUP);
  auto* second = new ZOLTRegRadioButton(page, "phase 2", wxDefaultSize, 0);
  UseRecordingBindings(first);
  UseRecordingBindings(second);
  EXPECT_EQ(first->GetName(), "radioButton");
  CountCommandEvents();

  // Selecting the first button of the group clears the second.
  first->SetValue(true);
  ASSERT_FALSE(second->GetValue());
  // An unselected button neither writes nor stores.
  second->setValue();
  EXPECT_EQ(second->getStoreList(), nullptr);
  EXPECT_TRUE(calls.writes.empty());
  EXPECT_TRUE(calls.stores.empty());
  // A selected button writes and stores 0.
  first->setValue();
  EXPECT_NE(first->getStoreList(), nullptr);
  EXPECT_EQ(calls.writes, (std::vector<std::pair<int, uint32_t>>{{1, 0}}));
  EXPECT_EQ(calls.stores, (std::vector<std::pair<int, uint32_t>>{{1, 0}}));

  // Reading 0 selects the button, and any other value clears it.
  calls.readValue = 0;
  second->getValue();
  EXPECT_TRUE(second->GetValue());
  calls.readValue = 1;
  second->getValue();
  EXPECT_FALSE(second->GetValue());
  // A failed read leaves the selection unchanged.
  calls.readSucceeds = false;
  first->getValue();
  EXPECT_TRUE(first->GetValue());
  EXPECT_EQ(CommandEvents(), 0);
}

TEST_F(ControlFrameworkTest, StaticTextShowsTheLabelOfTheValueReadAndNeverWrites) {
  auto* text = new ZOLTRegStaticText(page, "", wxSize(100, 25));
  UseRecordingBindings(text);
  EXPECT_EQ(text->GetName(), "staticText");
  const ChoiceItem flow[] = {{"none", 0}, {"rx", 1}, {"tx", 2}, {"rx/tx", 3}};
  // The label comes from the item whose value matches the read.
  text->addItems(flow, 4);
  calls.readValue = 3;
  text->getValue();
  EXPECT_EQ(text->GetLabel(), "rx/tx");
  // An unmatched value keeps the last label.
  calls.readValue = 9;
  text->getValue();
  EXPECT_EQ(text->GetLabel(), "rx/tx");
  // Even with write and store bindings set, static text writes nothing and stores nothing.
  text->setValue();
  EXPECT_EQ(text->getStoreList(), nullptr);
  EXPECT_TRUE(calls.writes.empty());
  EXPECT_TRUE(calls.stores.empty());
}

// The page walks only the register controls made on it, in creation order; the plain checkbox is
// not one of them.
TEST_F(ControlFrameworkTest, PageWalksItsControlsInCreationOrder) {
  auto* a = new ZOLTRegCheckBox(page, "a", wxDefaultSize, 1);
  auto* plain = new wxCheckBox(page, wxID_ANY, "plain");
  auto* b = new ZOLTRegComboBox(page, wxDefaultSize);
  auto* c = new ZOLTRegStaticText(page, "", wxDefaultSize);
  a->getFnc = Read<1>;
  a->setFnc = Write<1>;
  b->getFnc = Read<2>;
  b->setFnc = Write<2>;
  c->getFnc = Read<3>;
  c->setFnc = Write<3>;
  const ChoiceItem items[] = {{"zero", 0}};
  b->addItems(items, 1);
  b->SetSelection(0);

  page->RefreshAllRegisters();
  EXPECT_EQ(calls.reads, (std::vector<int>{1, 2, 3}));
  // Static text writes nothing, so only bindings 1 and 2 write.
  page->ApplyAllRegisters();  // the static text writes nothing
  EXPECT_EQ(calls.writes, (std::vector<std::pair<int, uint32_t>>{{1, 0}, {2, 0}}));

  calls.writes.clear();
  // ApplyRegister looks up a control by window id; the plain checkbox's id matches none, so
  // nothing is written.
  page->ApplyRegister(plain->GetId());
  EXPECT_TRUE(calls.writes.empty());
  page->ApplyRegister(b->GetId());
  EXPECT_EQ(calls.writes, (std::vector<std::pair<int, uint32_t>>{{2, 0}}));

  // A control that goes leaves the walks.
  delete b;
  calls.reads.clear();
  page->RefreshAllRegisters();
  EXPECT_EQ(calls.reads, (std::vector<int>{1, 3}));
  EXPECT_EQ(page->Controls().size(), 2u);
}

// StoreAllRegisters appends each control's records after what the lists already hold, in creation
// order. b adds nothing, d adds to all three lists, and a list that starts empty gets its record
// at index 0.
TEST_F(ControlFrameworkTest, StoreAllRegistersAppendsInCreationOrderBehindWhatIsThere) {
  auto* a = new ZOLTRegCheckBox(page, "a", wxDefaultSize, 1);
  auto* b = new ZOLTRegCheckBox(page, "b", wxDefaultSize, 1);
  auto* c = new ZOLTRegCheckBox(page, "c", wxDefaultSize, 1);
  auto* d = new ZOLTRegCheckBox(page, "d", wxDefaultSize, 1);
  a->storeFnc = Store<0xA0>;
  b->storeFnc = StoreNothing;
  c->storeFnc = Store<0xC0>;
  d->storeFnc = StoreEverywhere;

  std::vector<RegisterRecord> switchList{MakeHeadRecord()};
  std::vector<RegisterRecord> phy1List{MakeHeadRecord()};
  std::vector<RegisterRecord> phy2List;
  page->StoreAllRegisters(switchList, phy1List, phy2List);
  ASSERT_EQ(switchList.size(), 5u);
  EXPECT_TRUE(switchList[0].isHead());
  EXPECT_EQ(RegisterOf(switchList[1]), 0xA0);
  EXPECT_EQ(RegisterOf(switchList[2]), 0xC0);
  EXPECT_EQ(RegisterOf(switchList[3]), 0xC1);
  EXPECT_EQ(RegisterOf(switchList[4]), 0xC2);
  ASSERT_EQ(phy1List.size(), 2u);
  EXPECT_EQ(phy1List[1].bytes[1], 0x18);
  ASSERT_EQ(phy2List.size(), 1u);
  EXPECT_EQ(phy2List[0].bytes[1], 0x19);
}

// Controls with no store binding add nothing, and the lists stay as they were.
TEST_F(ControlFrameworkTest, PageWithoutStoreBindingsAddsNothing) {
  new ZOLTRegCheckBox(page, "a", wxDefaultSize, 1);
  new ZOLTRegComboBox(page, wxDefaultSize);
  std::vector<RegisterRecord> switchList{MakeHeadRecord()}, phy1List, phy2List;
  page->StoreAllRegisters(switchList, phy1List, phy2List);
  EXPECT_EQ(switchList.size(), 1u);
  EXPECT_TRUE(phy1List.empty());
  EXPECT_TRUE(phy2List.empty());
}

TEST_F(ControlFrameworkTest, PagesAreKnownToTheToolkitAsControlFrames) {
  class SomePage : public ZOLTControlFrame {
   public:
    using ZOLTControlFrame::ZOLTControlFrame;
  };
  auto* derived = new SomePage(window);
  // Derived pages report the class name ZOLTControlFrame, and AsControlFrame recognises them.
  EXPECT_EQ(derived->GetClassInfo()->GetClassName(), wxString("ZOLTControlFrame"));
  EXPECT_NE(controls::AsControlFrame(derived), nullptr);
  EXPECT_EQ(derived->GetName(), "panel");
  // needsRefresh starts false, and Invalidate sets it.
  EXPECT_FALSE(derived->needsRefresh);
  derived->Invalidate();
  EXPECT_TRUE(derived->needsRefresh);
  // The class factory makes one without a window.
  std::unique_ptr<wxObject> made(wxCreateDynamicObject("ZOLTControlFrame"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<ZOLTControlFrame*>(made.get())->GetHandle(), nullptr);
  // A plain panel is not a control frame; it is owned by the frame like any child.
  EXPECT_EQ(controls::AsControlFrame(new wxPanel(window)), nullptr);
}

}  // namespace
}  // namespace qelgui::testing
