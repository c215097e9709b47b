// A fixture for tests that run the real windows: the emulated driver of
// LinkFixture, message boxes answered by the test, the device watcher wired
// to the emulated plug events, and helpers that do what a user does.
#pragma once

#include <gtest/gtest.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "emulator/emulator.h"
#include "gui/main_frame.h"
#include "tests/support/link_fixture.h"

namespace qelgui {
class Application;
}  // namespace qelgui

namespace qelgui::testing {

struct ShownMessage {
  wxString message;
  wxString caption;
  long style;
};

// Handles what is waiting in the toolkit's queues (pending events, GTK
// events, idle work such as deleting destroyed windows).
void Pump();
// Pumps until cond holds or the deadline passes; true when it held.
bool PumpUntil(const std::function<bool()>& cond,
               std::chrono::milliseconds deadline = std::chrono::milliseconds(8000));

// Saves what the window shows on screen as a PNG when ZQ_SCREENSHOT_DIR names
// a folder (the tests do not need it). The picture comes from the X server:
// the toolkit's screen context can hand back an older one.
void SaveScreenshot(wxWindow* window, const std::string& name);

class GuiFixture : public LinkFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  Application& App();

  // Creates the main window as start-up does after the splash screen.
  MainFrame* OpenMainWindow();
  // Destroys it without asking anything (as at the end of a test).
  void DestroyMainWindow();

  // What a user does.
  void ChooseDevice(int index);
  void RunCommand(int id);
  void TurnToPage(int index);

  // Texts and states shown.
  wxString StatusText(int field) const;
  std::vector<wxString> DeviceEntries() const;
  int SelectedEntry() const;
  bool PageEnabled(int index) const;
  bool ToolEnabled(int id) const;
  bool MenuItemEnabled(int id) const;
  std::string SerialOnLink() const;

  // Requests a box received as (type, command) pairs.
  static std::vector<std::pair<uint8_t, uint8_t>> Requests(const emu::Box& box);

  // Message boxes shown so far; answers are taken from the front of
  // `answers` (wxOK, or wxNO for questions, when it is empty).
  std::vector<ShownMessage> messages;
  std::deque<int> answers;

  // The main window; becomes null once the toolkit has deleted it.
  wxWeakRef<MainFrame> frame;
};

}  // namespace qelgui::testing
