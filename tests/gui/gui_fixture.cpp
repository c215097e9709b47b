/*
 * Helpers for tests that drive the real windows. Pump drains the toolkit's queues in three rounds,
 * PumpUntil repeats that until a condition holds or a deadline passes, and SaveScreenshot grabs a
 * window's area of the screen with an external command. GuiFixture builds on LinkFixture: SetUp
 * routes emulated plug events to the device watcher and sends every message box through a hook
 * that records it and answers from `answers`. TearDown undoes both after destroying the window.
 * OpenMainWindow must run before the action and state helpers, since they all dereference `frame`.
 */
#include "tests/gui/gui_fixture.h"

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/listbook.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "app/application.h"
#include "device/zolt_device.h"
#include "gui/device_watcher.h"
#include "gui/main_frame.h"
#include "gui/message_box.h"

namespace qelgui::testing {

void SaveScreenshot(wxWindow* window, const std::string& name) {
  const char* dir = std::getenv("ZQ_SCREENSHOT_DIR");
  // An unset or empty variable skips the shot without failing the test.
  if (!dir || !*dir) return;
  wxGetTopLevelParent(window)->Raise();
  window->Refresh();
  // Five rounds of update, pump and a 100 ms sleep give the window about half a second to finish
  // repainting before the grab.
  for (int i = 0; i < 5; ++i) {
    window->Update();
    Pump();
    wxMilliSleep(100);
  }
  const wxRect rect = window->GetScreenRect();
  // The geometry is the window's screen rectangle, so a 1150x730 window at (10, 20) gives "-crop
  // 1150x730+10+20".
  const std::string command = "import -window root -crop " + std::to_string(rect.GetWidth()) + "x" +
                              std::to_string(rect.GetHeight()) + "+" + std::to_string(rect.GetX()) + "+" +
                              std::to_string(rect.GetY()) + " '" + std::string(dir) + "/" + name + ".png'";
  // A nonzero exit status from the command fails the running test.
  EXPECT_EQ(std::system(command.c_str()), 0);
}

void Pump() {
  // Several rounds let events queued by handlers in one round be handled in the next.
  for (int round = 0; round < 3; ++round) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
  }
}

bool PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    Pump();
    if (cond()) return true;
    // The condition is checked before the clock, so a zero deadline still pumps once, and a
    // condition that holds after the deadline still returns true.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void GuiFixture::SetUp() {
  LinkFixture::SetUp();
  driver_->SetPlugListener([] { DeviceWatcher::NotifyNodesChanged(); });
  SetMessageBoxHookForTesting([this](const wxString& message, const wxString& caption, long style) {
    messages.push_back({message, caption, style});
    if (!answers.empty()) {
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    }
    // With no answer queued, questions get wxNO and every other box gets wxOK.
    return (style & wxYES_NO) ? wxNO : wxOK;
  });
}

void GuiFixture::TearDown() {
  // This runs first, while the plug listener and message box hook are still in place for anything
  // the destruction triggers.
  DestroyMainWindow();
  driver_->SetPlugListener(nullptr);
  SetMessageBoxHookForTesting(nullptr);
  // These switches are static, so a test that sets them would otherwise change the windows of
  // later tests.
  Application::consoleEnabled = false;
  Application::debugEnabled = false;
  LinkFixture::TearDown();
}

Application& GuiFixture::App() { return wxGetApp(); }

MainFrame* GuiFixture::OpenMainWindow() {
  frame = new MainFrame(kMainWindowTitle);
  // The application's pointer is set before CreateControls, so code run while the controls are
  // built already finds the frame.
  App().mainFrame = frame;
  frame->CreateControls();
  frame->Show();
  Pump();
  return frame;
}

void GuiFixture::DestroyMainWindow() {
  // The frame may already be on its way out, for example after Exit, and `frame` is null once it
  // has been deleted.
  if (frame && !frame->IsBeingDeleted()) frame->Destroy();
  Pump();
  frame = nullptr;
  App().mainFrame = nullptr;
}

void GuiFixture::ChooseDevice(int index) {
  // SetSelection sends no event, so the choice handler is reached with a built wxEVT_CHOICE
  // carrying the same index.
  frame->deviceChoice->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, ID_DEVICE_CHOICE);
  event.SetEventObject(frame->deviceChoice);
  event.SetInt(index);
  frame->deviceChoice->GetEventHandler()->ProcessEvent(event);
  Pump();
}

void GuiFixture::RunCommand(int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(event);
  Pump();
}

void GuiFixture::TurnToPage(int index) {
  frame->pageBook->SetSelection(index);  // sends the page-changing event
  Pump();
}

wxString GuiFixture::StatusText(int field) const { return frame->statusBar->GetStatusText(field); }

std::vector<wxString> GuiFixture::DeviceEntries() const {
  std::vector<wxString> entries;
  for (unsigned int n = 0; n < frame->deviceChoice->GetCount(); ++n) entries.push_back(frame->deviceChoice->GetString(n));
  return entries;
}

int GuiFixture::SelectedEntry() const { return frame->deviceChoice->GetSelection(); }

bool GuiFixture::PageEnabled(int index) const { return frame->pageBook->GetPage(index)->IsThisEnabled(); }

bool GuiFixture::ToolEnabled(int id) const { return frame->toolBar->GetToolEnabled(id); }

bool GuiFixture::MenuItemEnabled(int id) const { return frame->GetMenuBar()->IsEnabled(id); }

std::string GuiFixture::SerialOnLink() const { return zolt::ZOLTDevice::GetInstance().GetDeviceEntry().serialNumber; }

std::vector<std::pair<uint8_t, uint8_t>> GuiFixture::Requests(const emu::Box& box) {
  std::vector<std::pair<uint8_t, uint8_t>> requests;
  for (const emu::LoggedMessage& message : box.Received()) {
    // Messages shorter than two bytes have no (type, command) pair and are left out.
    if (message.bytes.size() >= 2) requests.emplace_back(message.bytes[0], message.bytes[1]);
  }
  return requests;
}

}  // namespace qelgui::testing
