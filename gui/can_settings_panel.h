// The "Life Cycle Settings" page: the box's CAN controller (bit timing,
// mode, acceptance mask and filters) and its life-cycle logic (wake-up
// source, time to sleep, ETH_ON pulse). The page keeps its own copy of the
// settings, reads them from the box on every refresh and sends them with
// "Apply Settings"; none of its controls holds a register binding.
#pragma once

#include <wx/event.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <array>
#include <cstdint>

#include "device/switchlib/can_records.h"
#include "device/switchlib/can_types.h"
#include "gui/can_trace_window.h"
#include "gui/control_frame.h"

class wxButton;
class wxStaticBox;
class wxTextCtrl;
class wxStaticText;

namespace qelgui {

namespace controls {
class ZOLTRegCheckBox;
class ZOLTRegComboBox;
class ZOLTRegRadioButton;
}  // namespace controls

// Choice lists of the page (label, value).
extern const ChoiceItem canSpeedChoices[7];
extern const ChoiceItem canModeChoices[2];
extern const std::array<ChoiceItem, 65> brpChoices;  // "0" to "64"
extern const ChoiceItem sjwChoices[4];
extern const ChoiceItem phaseSeg1Choices[8];
extern const ChoiceItem phaseSeg2Choices[7];
extern const ChoiceItem propDelayChoices[8];
extern const ChoiceItem wakeSourceChoices[3];
// The two texts of the life-cycle mode display (the box's DIP switch pin 4).
extern const ChoiceItem lifeCycleModeChoices[2];

// The "Advanced settings" item of the speed choice.
constexpr int kAdvancedSpeedItem = kBitTimingPresetCount;

// The three buttons' window ids.
enum CanPageId : int { ID_CAN_APPLY = 200, ID_CAN_SEND = 201, ID_CAN_TRACES = 202 };

// The requests that send the page's settings, in the order they go out.
enum SettingsSend : int {
  kSendBitTiming,
  kSendFilters,
  kSendTimeToSleep,  // with the Any message / Specific ID(s) choice
  kSendPulse,
  kSendWakeSource,
  kSendCanMode,
  kSendTakeIntoUse,  // the box takes the CAN settings sent into use
  kSettingsSendCount,
};
// SendSettingsUntilRefused: every request was answered.
constexpr int kAllSettingsTaken = -1;
// The settings of the page that the requests from `first` on send, one a
// line, as the page names them.
wxString SettingsSentFrom(int first);

class CanSettingsPanel : public controls::ZOLTControlFrame {
 public:
  explicit CanSettingsPanel(wxWindow* parent);
  ~CanSettingsPanel() override;

  // Reads every setting from the box and shows it; settings loaded from a
  // file and not yet sent are replaced.
  void RefreshAllRegisters() override;
  // Turning to the page: reads the box as RefreshAllRegisters does, unless
  // the page holds settings loaded from a file that have not been sent, which
  // stay as they are shown.
  void RefreshOnEnter();
  // A configuration file has set the page's controls: they stay until
  // "Apply Settings" sends them or the box is read again on purpose (a
  // connect, a reset, another load of the page).
  void HoldLoadedSettings() { holdsLoadedSettings = true; }
  bool HoldsLoadedSettings() const { return holdsLoadedSettings; }
  // Takes the shown text fields (filters, mask, times) into the page's
  // values without sending anything; "Apply Settings" does this first.
  void ReadShownValues();
  // Contributes nothing: the settings go to their own E2P area.
  bool StoreAllRegisters(std::vector<RegisterRecord>& switchList, std::vector<RegisterRecord>& phy1List,
                         std::vector<RegisterRecord>& phy2List) override;

  // "Apply Settings": sends the page's settings to the box and lights the
  // main window's store controls; also run when the page is left and the
  // user lets it send its changes.
  void OnApply(wxCommandEvent& event);
  // Sends the page's settings to the box as "Apply Settings" does, leaving
  // the store controls as they are: for the store, which keeps what it sends.
  void SendSettings();
  // Sends the page's settings as "Apply Settings" does, for a user who is
  // leaving the page or the program, but stops at the first request the box
  // does not answer and returns it (a SettingsSend), so that a silent box
  // holds the window for one time-out only. Only a send answered whole
  // clears the page's marks and lights the store controls
  // (kAllSettingsTaken); after one that stopped the page still holds its
  // values as not sent, and the store controls are as they were.
  int SendSettingsUntilRefused();
  // Takes the settings the choices, radio buttons and check boxes show over
  // (bit timing, CAN mode, wake-up source), as a change of one of them does;
  // for a loader that set them without events. A file holds the timing
  // fields but not the CNF bytes: timing fields equal to those of the record
  // the page held keep that record whole, and fields equal to a speed
  // preset's take the preset whole, as choosing the speed does.
  void TakeOverShownSettings();
  // The life-cycle mode display: "Always On" or "Customized".
  void ShowLifeCycleMode(const wxString& label);
  wxString LifeCycleModeLabel() const;
  // The life-cycle mode display from the device object's fourth status flag.
  void ShowLifeCycleModeFromDevice();

  // The life-cycle block of the E2P from the page's current values.
  LifeCycleBlock LifeCycle() const;
  // The CAN trace window, once "CAN Traces" has made it.
  CANTraceDialog* TraceDialog() const { return traceDialog.get(); }

  // Controls (the XML configuration files read and set them directly).
  controls::ZOLTRegComboBox* canModeChoice = nullptr;
  controls::ZOLTRegComboBox* speedChoice = nullptr;
  controls::ZOLTRegComboBox* phaseSeg1Choice = nullptr;
  controls::ZOLTRegComboBox* brpChoice = nullptr;
  controls::ZOLTRegComboBox* phaseSeg2Choice = nullptr;
  controls::ZOLTRegComboBox* sjwChoice = nullptr;
  controls::ZOLTRegRadioButton* largerPhase2Radio = nullptr;
  controls::ZOLTRegRadioButton* largerPhase1Radio = nullptr;
  controls::ZOLTRegCheckBox* multipleSamplingCheck = nullptr;
  controls::ZOLTRegCheckBox* wakeFilterCheck = nullptr;
  controls::ZOLTRegComboBox* propDelayChoice = nullptr;
  wxTextCtrl* oscillatorText = nullptr;
  wxStaticText* lifeCycleModeText = nullptr;
  controls::ZOLTRegComboBox* wakeSourceChoice = nullptr;
  wxTextCtrl* timeToSleepText = nullptr;
  wxTextCtrl* pulseWidthText = nullptr;
  wxTextCtrl* pulseThresholdText = nullptr;
  wxButton* sendButton = nullptr;
  controls::ZOLTRegRadioButton* anyMessageRadio = nullptr;
  controls::ZOLTRegRadioButton* specificIdsRadio = nullptr;
  controls::ZOLTRegRadioButton* standardIdRadio = nullptr;
  controls::ZOLTRegRadioButton* extendedIdRadio = nullptr;
  wxTextCtrl* filter1Text = nullptr;
  wxTextCtrl* filter2Text = nullptr;
  wxTextCtrl* maskText = nullptr;
  wxButton* applyButton = nullptr;
  wxButton* traceButton = nullptr;

  // The settings as the page holds them.
  BitTimingRecord bitTiming;
  CanFilterBlock filterBlock;
  uint32_t timeToSleep = 0;
  uint8_t specificIds = 0;
  uint32_t pulseWidth = 0;
  uint32_t pulseThreshold = 0;
  uint8_t wakeSource = 0;
  uint8_t spare = 0;  // byte 14 of the life-cycle block; nothing sets it
  uint8_t canMode = 0;
  bool modified = false;  // changes on the page not yet sent to the box

 private:
  void CreateControls();
  void LayOut();
  void OnSettingChanged(wxCommandEvent& event);
  // Rebuilds the settings from the controls, CNF bytes computed.
  void TakeOverControls();
  void OnChoice(wxCommandEvent& event);
  void OnText(wxCommandEvent& event);
  void OnSend(wxCommandEvent& event);
  void OnCanTraces(wxCommandEvent& event);
  // Shows bitTiming and canMode in their controls, raising no event.
  void ShowBitTiming();
  // Selects in the speed choice the preset that bitTiming matches.
  void ShowSpeed();
  void EnableFilterControls(bool enable);
  // Reads the shown values and sends the requests in their order; returns
  // the first one not answered (kAllSettingsTaken when none), and stops
  // there when told to.
  int SendRequests(bool stopAtRefusal);

  // The unlabelled page box, "CAN Speed Configuration", "Life Cycle
  // Settings", "ETH_ON Settings", "CAN Settings", "Mask&Filter".
  static constexpr int kGroupCount = 6;
  wxStaticBox* groupBoxes[kGroupCount] = {};
  wxWeakRef<CANTraceDialog> traceDialog;
  // Settings loaded from a file are on the page and have not been sent.
  bool holdsLoadedSettings = false;
};

}  // namespace qelgui
