// The "Port Config" page: the link settings of the four ports. The page
// labels port 4 "ZOLT1" and port 3 "ZOLT2", so its "ZOLT1" group holds the
// ZOLT2_ bindings and its "ZOLT2" group the ZOLT1_ ones: every control
// touches the port its group shows.
#pragma once

#include "gui/control_frame.h"

class wxCheckBox;
class wxCommandEvent;
class wxStaticText;

namespace qelgui {

namespace controls {
class ZOLTRegCheckBox;
class ZOLTRegComboBox;
class ZOLTRegStaticText;
}  // namespace controls

// The page's value lists.
extern const ChoiceItem speedChoices[2];     // "10Mbps" 0, "100Mbps" 1
extern const ChoiceItem duplexChoices[2];    // "half" 1, "full" 0
extern const ChoiceItem flowChoices[2];      // "auto" 0, "force" 1
extern const ChoiceItem usbFlowChoices[4];   // "none" 0, "rx" 1, "tx" 2, "rx/tx" 3
extern const ChoiceItem roleChoices[2];      // "master" 0, "slave" 1

class PortConfigPanel : public controls::ZOLTControlFrame {
 public:
  explicit PortConfigPanel(wxWindow* parent);

  // Greys the 100BaseTX duplex, flow-control and speed controls and their
  // labels while auto-negotiation is on; nothing else.
  void Invalidate() override;

  // "ZOLT1" group (port 4).
  controls::ZOLTRegStaticText* zolt1RoleText = nullptr;
  controls::ZOLTRegComboBox* zolt1FlowChoice = nullptr;
  controls::ZOLTRegComboBox* zolt1SpeedChoice = nullptr;
  // "ZOLT2" group (port 3).
  controls::ZOLTRegStaticText* zolt2RoleText = nullptr;
  controls::ZOLTRegComboBox* zolt2FlowChoice = nullptr;
  controls::ZOLTRegComboBox* zolt2SpeedChoice = nullptr;
  // "100BaseTX" group (port 2).
  controls::ZOLTRegCheckBox* autoNegotiationCheck = nullptr;
  controls::ZOLTRegComboBox* baseTxDuplexChoice = nullptr;
  controls::ZOLTRegComboBox* baseTxFlowChoice = nullptr;
  controls::ZOLTRegComboBox* baseTxSpeedChoice = nullptr;
  wxStaticText* baseTxDuplexLabel = nullptr;
  wxStaticText* baseTxFlowLabel = nullptr;
  wxStaticText* baseTxSpeedLabel = nullptr;
  // "USB" group (port 1): shown only.
  controls::ZOLTRegStaticText* usbDuplexText = nullptr;
  controls::ZOLTRegStaticText* usbFlowText = nullptr;
  controls::ZOLTRegStaticText* usbSpeedText = nullptr;
  // The "ZOLT2" group's "Automotive" check box: hidden, bound to nothing.
  wxCheckBox* automotiveCheck = nullptr;

 private:
  void OnChoice(wxCommandEvent& event);
  void OnCheckBox(wxCommandEvent& event);
};

}  // namespace qelgui
