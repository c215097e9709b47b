// The "Sniffing" page: port mirroring. One port is the sniffer port, to which
// mirrored traffic goes; each other port can have its received, transmitted
// or all packets mirrored to it. Ports are labelled as on the "Port Config"
// page: "ZOLT1" is port 4, "ZOLT2" port 3.
#pragma once

#include "gui/control_frame.h"

class wxCommandEvent;
class wxHtmlWindow;
class wxStaticText;

namespace qelgui {

namespace controls {
class ZOLTRegComboBox;
}  // namespace controls

// "Disabled" 0, then the ports as value 1 to 4 (port 5 - value).
extern const ChoiceItem sniffPortChoices[5];
// Mirror modes without the sniffer port's own: "off" 0, "TX only" 3,
// "RX only" 2, "TX and RX" 4.
extern const ChoiceItem mirrorModeChoices[4];
// The help text beside the choices.
extern const char* const kSniffingHelpPage;

class SniffingPanel : public controls::ZOLTControlFrame {
 public:
  explicit SniffingPanel(wxWindow* parent);

  // Enables the mirror-mode choices that the sniff-port selection allows.
  void Invalidate() override;
  // Writes every choice, then the sniffer port once more: writing the
  // sniffer port's own choice ("off") has cleared its sniffer bit.
  void ApplyAllRegisters() override;

  // From the sniff-port selection: with none, the four mirror-mode choices
  // and labels disabled; with "Disabled", disabled and shown "off"; with a
  // port, that port's choice shown "off" and disabled, the others enabled.
  // Changes only what the page shows.
  void UpdateEnableStates();

  controls::ZOLTRegComboBox* sniffPortChoice = nullptr;
  controls::ZOLTRegComboBox* zolt1MirrorChoice = nullptr;   // port 4
  controls::ZOLTRegComboBox* zolt2MirrorChoice = nullptr;   // port 3
  controls::ZOLTRegComboBox* baseTxMirrorChoice = nullptr;  // port 2
  controls::ZOLTRegComboBox* usbMirrorChoice = nullptr;     // port 1
  wxStaticText* sniffPortLabel = nullptr;
  wxStaticText* zolt1MirrorLabel = nullptr;
  wxStaticText* zolt2MirrorLabel = nullptr;
  wxStaticText* baseTxMirrorLabel = nullptr;
  wxStaticText* usbMirrorLabel = nullptr;
  wxHtmlWindow* helpWindow = nullptr;

 private:
  void OnChoice(wxCommandEvent& event);
};

}  // namespace qelgui
