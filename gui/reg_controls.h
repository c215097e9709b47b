// The four register-bound controls: a toolkit control that also holds a
// binding triple and translates between the triple's value and what it shows.
#pragma once

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include <vector>

#include "gui/control_frame.h"

namespace qelgui::controls {

// Checked shows checkedValue (always 0), unchecked shows uncheckedValue.
class ZOLTRegCheckBox : public wxCheckBox, public ZOLTControl {
 public:
  ZOLTRegCheckBox(ZOLTControlFrame* parent, const wxString& label, const wxSize& size, int uncheckedValue);

  void setValue() override;
  void getValue() override;
  std::unique_ptr<RegisterRecordLists> getStoreList() override;
  int getId() const override { return GetId(); }

  const int checkedValue = 0;
  int uncheckedValue;

 private:
  uint32_t ShownValue() const;
};

// A choice whose items carry their values as client data.
class ZOLTRegComboBox : public wxChoice, public ZOLTControl {
 public:
  ZOLTRegComboBox(ZOLTControlFrame* parent, const wxSize& size);

  void setValue() override;
  void getValue() override;
  std::unique_ptr<RegisterRecordLists> getStoreList() override;
  int getId() const override { return GetId(); }

  // Appends the items; the choice grows to show the longest of them whole.
  void addItems(const ChoiceItem* items, int count);
  // The value of item n.
  int32_t ItemValue(unsigned int n) const;
};

// Widens a choice (and its minimal size) so that its longest item shows
// whole; a choice already wide enough keeps its width.
void FitChoiceToItems(wxChoice* choice);

// Selected shows checkedValue (always 0).
class ZOLTRegRadioButton : public wxRadioButton, public ZOLTControl {
 public:
  ZOLTRegRadioButton(ZOLTControlFrame* parent, const wxString& label, const wxSize& size, long style);

  void setValue() override;
  void getValue() override;
  std::unique_ptr<RegisterRecordLists> getStoreList() override;
  int getId() const override { return GetId(); }

  const int checkedValue = 0;

 private:
  void Deselect();
};

// A read-only text showing the label of the item whose value was read.
class ZOLTRegStaticText : public wxStaticText, public ZOLTControl {
 public:
  ZOLTRegStaticText(ZOLTControlFrame* parent, const wxString& label, const wxSize& size);

  void setValue() override {}
  void getValue() override;
  std::unique_ptr<RegisterRecordLists> getStoreList() override { return nullptr; }
  int getId() const override { return GetId(); }

  void addItems(const ChoiceItem* items, int count);

  std::vector<ChoiceItem> items;
};

}  // namespace qelgui::controls
