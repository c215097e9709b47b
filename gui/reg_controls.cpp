/*
 * Implements four control kinds, each a toolkit control and a ZOLTControl at once. setValue sends
 * what the control shows through the set function; getValue reads through ReadValue and shows the
 * result; getStoreList asks the store function for records of the shown value. A check box maps
 * checked to checkedValue and unchecked to uncheckedValue. A choice's items carry their values as
 * client data. Only a selected radio button sends, and a static text only shows.
 */
#include "gui/reg_controls.h"

#include <algorithm>
#include <cstdint>

#include "device/switchlib/debug.h"

namespace qelgui::controls {

// ---- check box

ZOLTRegCheckBox::ZOLTRegCheckBox(ZOLTControlFrame* parent, const wxString& label, const wxSize& size,
                                 int unchecked)
    : wxCheckBox(parent, wxID_ANY, label, wxDefaultPosition, size, 0, wxDefaultValidator, "check"),
      ZOLTControl(parent),
      uncheckedValue(unchecked) {
  // Runs in the body, once both base classes are built.
  Register();
}

// With uncheckedValue 1 (the auto-negotiation box): checked gives 0, unchecked gives 1.
uint32_t ZOLTRegCheckBox::ShownValue() const {
  return static_cast<uint32_t>(IsChecked() ? checkedValue : uncheckedValue);
}

void ZOLTRegCheckBox::setValue() {
  if (setFnc) setFnc(ShownValue());
}

void ZOLTRegCheckBox::getValue() {
  uint32_t value = 0;
  if (!getFnc) {
    dbg_printf("%s: getFnc() not assigned! \n", "qelgui::controls::ZOLTRegCheckBox::getValue");
  } else if (!ReadValue(&value)) {
    return;  // a failed read keeps what is shown
  }
  // Any value other than checkedValue unchecks: with uncheckedValue 1, a read of 2 also unchecks.
  SetValue(value == static_cast<uint32_t>(checkedValue));
}

std::unique_ptr<RegisterRecordLists> ZOLTRegCheckBox::getStoreList() {
  return storeFnc ? storeFnc(ShownValue()) : nullptr;
}

// ---- choice

ZOLTRegComboBox::ZOLTRegComboBox(ZOLTControlFrame* parent, const wxSize& size)
    : wxChoice(parent, wxID_ANY, wxDefaultPosition, size, 0, nullptr, 0, wxDefaultValidator, "choice"),
      ZOLTControl(parent) {
  Register();
}

void ZOLTRegComboBox::addItems(const ChoiceItem* items, int count) {
  for (int i = 0; i < count; ++i) {
    // The value is kept in the pointer itself through intptr_t, so nothing is allocated; ItemValue
    // casts it back, and negative values survive the round trip.
    Append(items[i].label, reinterpret_cast<void*>(static_cast<intptr_t>(items[i].value)));
  }
  FitChoiceToItems(this);
}

void FitChoiceToItems(wxChoice* choice) {
  int longest = 0;
  for (unsigned int n = 0; n < choice->GetCount(); ++n) {
    longest = std::max(longest, choice->GetTextExtent(choice->GetString(n)).GetWidth());
  }
  // The text, plus the toolkit's frame, padding and drop-down arrow.
  const int needed = choice->GetSizeFromTextSize(longest).GetWidth();
  // Only grows: a choice already wide enough keeps its size. An empty choice measures 0 and so
  // never grows.
  if (needed <= choice->GetSize().GetWidth()) return;
  // The minimal size is raised too, keeping its height, so a sizer does not shrink the choice
  // back.
  choice->SetMinSize(wxSize(needed, choice->GetMinSize().GetHeight()));
  choice->SetSize(wxSize(needed, -1));
}

int32_t ZOLTRegComboBox::ItemValue(unsigned int n) const {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(GetClientData(n)));
}

void ZOLTRegComboBox::setValue() {
  const int selected = GetSelection();
  // No selection sends nothing.
  if (setFnc && selected != wxNOT_FOUND) setFnc(static_cast<uint32_t>(ItemValue(selected)));
}

void ZOLTRegComboBox::getValue() {
  uint32_t value = 0;
  if (!ReadValue(&value)) return;
  for (unsigned int n = 0; n < GetCount(); ++n) {
    // The first item with the read value is selected; a value matching no item leaves the
    // selection as it was.
    if (static_cast<uint32_t>(ItemValue(n)) == value) {
      SetSelection(n);
      return;
    }
  }
}

std::unique_ptr<RegisterRecordLists> ZOLTRegComboBox::getStoreList() {
  const int selected = GetSelection();
  if (!storeFnc || selected == wxNOT_FOUND) return nullptr;
  return storeFnc(static_cast<uint32_t>(ItemValue(selected)));
}

// ---- radio button

ZOLTRegRadioButton::ZOLTRegRadioButton(ZOLTControlFrame* parent, const wxString& label, const wxSize& size,
                                       long style)
    : wxRadioButton(parent, wxID_ANY, label, wxDefaultPosition, size, style, wxDefaultValidator, "radioButton"),
      ZOLTControl(parent) {
  Register();
}

void ZOLTRegRadioButton::setValue() {
  // An unselected button writes nothing; only the group's selected one sends checkedValue.
  if (setFnc && GetValue()) setFnc(static_cast<uint32_t>(checkedValue));
}

void ZOLTRegRadioButton::getValue() {
  uint32_t value = 0;
  if (!ReadValue(&value)) return;
  if (value == static_cast<uint32_t>(checkedValue)) {
    SetValue(true);
  } else {
    Deselect();
  }
}

void ZOLTRegRadioButton::Deselect() {
  if (!GetValue()) return;
  SetValue(false);
  // SetValue(false) can leave the button selected; the second check catches that case.
  if (!GetValue()) return;
  // This toolkit cannot clear a radio button by itself: one of a group is
  // always selected. Select another button of the group instead; a button
  // alone in its group stays as it is.
  for (wxRadioButton* other = GetFirstInGroup(); other; other = other->GetNextInGroup()) {
    if (other != this) {
      other->SetValue(true);
      return;
    }
  }
}

std::unique_ptr<RegisterRecordLists> ZOLTRegRadioButton::getStoreList() {
  if (!storeFnc || !GetValue()) return nullptr;
  return storeFnc(static_cast<uint32_t>(checkedValue));
}

// ---- static text

ZOLTRegStaticText::ZOLTRegStaticText(ZOLTControlFrame* parent, const wxString& label, const wxSize& size)
    : wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, size, 0, "staticText"), ZOLTControl(parent) {
  Register();
}

void ZOLTRegStaticText::addItems(const ChoiceItem* newItems, int count) {
  // Appends, so a second call keeps the first items, and getValue shows the first item whose value
  // matches.
  for (int i = 0; i < count; ++i) items.push_back(newItems[i]);
}

void ZOLTRegStaticText::getValue() {
  uint32_t value = 0;
  if (!ReadValue(&value)) return;
  for (const ChoiceItem& item : items) {
    // A value matching no item, like a failed read, leaves the label as it was.
    if (static_cast<uint32_t>(item.value) == value) {
      SetLabelText(item.label);
      return;
    }
  }
}

}  // namespace qelgui::controls
