// What the page tests share: a user's changes on a page's controls, and the
// link messages a change makes, spelled as the box receives them.
#pragma once

#include <wx/checkbox.h>
#include <wx/choice.h>

#include <cstdint>
#include <vector>

#include "emulator/emulator.h"
#include "tests/gui/gui_fixture.h"

namespace qelgui::testing {

using Message = std::vector<uint8_t>;

// The user picks item `index` of a choice: the selection changes and the
// choice sends its event, which reaches the page.
inline void Choose(wxChoice* choice, int index) {
  choice->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(index);
  choice->GetEventHandler()->ProcessEvent(event);
  Pump();
}

// The user ticks or clears a check box.
inline void Click(wxCheckBox* box, bool checked) {
  box->SetValue(checked);
  wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
  event.SetEventObject(box);
  event.SetInt(checked ? 1 : 0);
  box->GetEventHandler()->ProcessEvent(event);
  Pump();
}

// Requests as the box receives them: type, command, data.
inline Message MdioRead(uint8_t device, uint8_t reg) { return {0xF0, 0x02, device, reg, 0x00, 0x00}; }
inline Message MdioWrite(uint8_t device, uint8_t reg, uint16_t value) {
  return {0xF0, 0x01, device, reg, static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}
inline Message SmiRead(uint8_t reg) { return {0xF0, 0x06, reg, 0x00}; }
inline Message SmiWrite(uint8_t reg, uint8_t value) { return {0xF0, 0x05, reg, value}; }

// Everything the box received since its log was last cleared.
inline std::vector<Message> Received(const emu::Box& box) {
  std::vector<Message> out;
  for (const emu::LoggedMessage& message : box.Received()) out.push_back(message.bytes);
  return out;
}

// After a request has timed out, the link sends a ping and waits for its
// echo before the next request of that kind; this is the log without them.
inline bool IsPing(const Message& m) { return m.size() >= 2 && m[0] == 0xF0 && m[1] == 0x04; }
inline std::vector<Message> WithoutPings(const std::vector<Message>& log) {
  std::vector<Message> out;
  for (const Message& m : log)
    if (!IsPing(m)) out.push_back(m);
  return out;
}

// Sniff register of port p (1..4).
inline uint8_t SniffReg(int port) { return static_cast<uint8_t>((port - 1) * 16 + 0x21); }

}  // namespace qelgui::testing
