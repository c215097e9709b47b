// The register-bound control framework: a page (ZOLTControlFrame) that knows
// its register-bound controls (ZOLTControl) and reads, writes and stores
// them as a whole through the binding triples they hold.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "device/switchlib/binding_types.h"
#include "device/switchlib/e2p_cfg.h"

namespace qelgui {

class MainFrame;

// A label with its value: the items of choice lists and value texts.
struct ChoiceItem {
  wxString label;
  int32_t value;
};

namespace controls {

class ZOLTControl;

class ZOLTControlFrame : public wxPanel {
 public:
  ZOLTControlFrame();  // for the toolkit's class factory: creates no window
  explicit ZOLTControlFrame(wxWindow* parent);
  ~ZOLTControlFrame() override;

  // Marks the page for re-reading; pages override it.
  virtual void Invalidate();
  // Appends the store records of every control, in creation order. False when
  // the page could not read from the box all it stores: what it appended then
  // is not the whole of its settings, and the store must not replace the
  // records in the box with it.
  virtual bool StoreAllRegisters(std::vector<RegisterRecord>& switchList, std::vector<RegisterRecord>& phy1List,
                                 std::vector<RegisterRecord>& phy2List);
  // Writes the control with this window id; an id of no control does nothing.
  virtual void ApplyRegister(int id);
  // Reads every control from the box, in creation order.
  virtual void RefreshAllRegisters();
  // Writes every control to the box, in creation order, until the box stops
  // answering; applyStopped then tells that some were not written.
  virtual void ApplyAllRegisters();
  // A user's change has been written to the box: the settings are no longer
  // the stored ones, so the main window enables its store controls.
  void ReportSettingsChanged();
  // Show events; pages that re-read when shown bind their show event here.
  virtual void OnShow(wxShowEvent& event);

  // Called by the controls' constructors and destructors.
  void RegisterControl(ZOLTControl* control);
  void UnregisterControl(ZOLTControl* control);

  // Register-bound controls, in the order the page created them.
  std::vector<ZOLTControl*> Controls() const { return controlOrder; }
  ZOLTControl* FindControl(int id) const;

  MainFrame* mainFrame = nullptr;  // the main window, taken at construction
  bool needsRefresh = false;
  // The last ApplyAllRegisters stopped before it had written every control:
  // the box had stopped answering.
  bool applyStopped = false;

 protected:
  // Window id to control; the controls are children of the page and not
  // owned here. Automatic ids on this toolkit are not handed out in
  // ascending order, so every walk goes by controlOrder, the creation order.
  std::map<int, ZOLTControl*> controlMap;
  std::vector<ZOLTControl*> controlOrder;

 private:
  wxDECLARE_DYNAMIC_CLASS(ZOLTControlFrame);
};

// The page as a register-bound page, or null: the toolkit's run-time class
// test (wxDynamicCast would downcast before testing).
inline ZOLTControlFrame* AsControlFrame(wxWindow* window) {
  return window && window->IsKindOf(wxCLASSINFO(ZOLTControlFrame)) ? static_cast<ZOLTControlFrame*>(window) : nullptr;
}

// What a register-bound control adds to its toolkit control.
class ZOLTControl {
 public:
  explicit ZOLTControl(ZOLTControlFrame* owner) : ownerFrame(owner) {}
  virtual ~ZOLTControl();

  // Writes the shown value to the box through setFnc.
  virtual void setValue() = 0;
  // Reads the value from the box through getFnc and shows it.
  virtual void getValue() = 0;
  // The records that make the shown value persistent, or null.
  virtual std::unique_ptr<RegisterRecordLists> getStoreList() = 0;
  // The window id: the key in the owner's map.
  virtual int getId() const = 0;

  // Sets the binding triple the control holds.
  void SetBinding(GetFnc get, SetFnc set, StoreFnc store) {
    getFnc = get;
    setFnc = set;
    storeFnc = store;
  }

  ZOLTControlFrame* ownerFrame;
  GetFnc getFnc = nullptr;
  SetFnc setFnc = nullptr;
  StoreFnc storeFnc = nullptr;

 protected:
  // Runs getFnc on a value preset to 0; true when the value may be shown.
  bool ReadValue(uint32_t* value) const;
  // The derived constructor calls this once its window exists.
  void Register() { ownerFrame->RegisterControl(this); }
};

}  // namespace controls
}  // namespace qelgui
