/*
 * Keeps a page's register-bound controls in two registries: a map from window id for lookup, and a
 * vector in creation order for every walk. The controls fill both through RegisterControl and
 * leave them from their own destructors. The page-wide reads, writes and store collections walk a
 * snapshot of that order. The read and write walks check a RequestBatch before each control and
 * stop once it reports the box silent.
 */
#include "gui/control_frame.h"

#include <algorithm>

#include "gui/app_context.h"
#include "gui/main_frame.h"
#include "gui/request_batch.h"

namespace qelgui::controls {

wxIMPLEMENT_DYNAMIC_CLASS(ZOLTControlFrame, wxPanel);

ZOLTControlFrame::ZOLTControlFrame() = default;

ZOLTControlFrame::ZOLTControlFrame(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      mainFrame(TheMainFrame()) {}

ZOLTControlFrame::~ZOLTControlFrame() {
  // The controls unregister themselves when they go; let them go while the
  // map still exists.
  DestroyChildren();
}

void ZOLTControlFrame::Invalidate() { needsRefresh = true; }

bool ZOLTControlFrame::StoreAllRegisters(std::vector<RegisterRecord>& switchList,
                                         std::vector<RegisterRecord>& phy1List,
                                         std::vector<RegisterRecord>& phy2List) {
  // Controls() returns a copy, so the walk is over a snapshot. This base version appends each
  // control's non-null lists and always reports true.
  for (ZOLTControl* control : Controls()) {
    std::unique_ptr<RegisterRecordLists> lists = control->getStoreList();
    if (!lists) continue;
    switchList.insert(switchList.end(), lists->switchRecords.begin(), lists->switchRecords.end());
    phy1List.insert(phy1List.end(), lists->phy1Records.begin(), lists->phy1Records.end());
    phy2List.insert(phy2List.end(), lists->phy2Records.begin(), lists->phy2Records.end());
  }
  return true;
}

void ZOLTControlFrame::ApplyRegister(int id) {
  if (ZOLTControl* control = FindControl(id)) control->setValue();
}

void ZOLTControlFrame::RefreshAllRegisters() {
  // A box that stopped answering leaves the controls after it as they were.
  RequestBatch batch;
  for (ZOLTControl* control : Controls()) {
    if (batch.BoxSilent()) break;
    control->getValue();
  }
}

void ZOLTControlFrame::ApplyAllRegisters() {
  RequestBatch batch;
  // Reset on every call, so the flag speaks only of the last walk.
  applyStopped = false;
  for (ZOLTControl* control : Controls()) {
    if (batch.BoxSilent()) {
      applyStopped = true;
      break;
    }
    control->setValue();
  }
}

void ZOLTControlFrame::OnShow(wxShowEvent& event) { event.Skip(); }

void ZOLTControlFrame::RegisterControl(ZOLTControl* control) {
  // A second control with an id already taken stays out, as the map keeps
  // the first one.
  if (controlMap.emplace(control->getId(), control).second) controlOrder.push_back(control);
}

void ZOLTControlFrame::UnregisterControl(ZOLTControl* control) {
  // Searched by pointer rather than by getId(): during ~ZOLTControl the derived part is already
  // gone, so its pure virtual getId cannot be called.
  for (auto it = controlMap.begin(); it != controlMap.end(); ++it) {
    if (it->second == control) {
      controlMap.erase(it);
      break;
    }
  }
  controlOrder.erase(std::remove(controlOrder.begin(), controlOrder.end(), control), controlOrder.end());
}

ZOLTControl* ZOLTControlFrame::FindControl(int id) const {
  auto found = controlMap.find(id);
  return found == controlMap.end() ? nullptr : found->second;
}

void ZOLTControlFrame::ReportSettingsChanged() {
  // A page made by the default constructor has no main frame, and the report then does nothing.
  if (!mainFrame) return;
  mainFrame->settingsModified = true;
  mainFrame->UpdateStoreButton();
}

ZOLTControl::~ZOLTControl() { ownerFrame->UnregisterControl(this); }

bool ZOLTControl::ReadValue(uint32_t* value) const {
  *value = 0;
  // With no getter bound, the result is false and the value stays 0.
  return getFnc && getFnc(value);
}

}  // namespace qelgui::controls
