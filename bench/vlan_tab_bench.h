// What the VLAN Table tab's benchmarks share: a box with line timing and
// 802.1Q on, VLANs put into its groups, the tab alone in a shown frame, and a
// main() that starts the toolkit around the benchmarks.
#pragma once

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "device/switchlib/tables.h"
#include "device/zolt_device.h"
#include "emulator/emulator.h"
#include "gui/vlan_table_tab.h"
#include "bench/gui_toolkit.h"

namespace vlanbench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A connected emulated box with line timing at 230400 Bd and 802.1Q on;
// nullptr when the connect fails.
inline qelgui::emu::Box* ConnectTimedBox() {
  auto& driver = qelgui::emu::EmulatedDriver::Install();
  qelgui::emu::BoxConfig config;
  config.lineTiming = true;
  qelgui::emu::Box& box = driver.AddBox(config);
  if (qelgui::zolt::ZOLTDevice::GetInstance().Connect(config.serialNumber) != qelgui::zolt::kLinkOk) return nullptr;
  box.Switch().SetRegister(0x06, 0x05, 0x80);
  return &box;
}

// One VLAN in group g: valid, a FID, some member ports.
inline void PutVlan(qelgui::emu::Box& box, int g) {
  VlanEntry entries[4] = {};
  entries[g % 4] = VlanEntry{static_cast<uint8_t>(1 + g % 15), 1, static_cast<uint8_t>(g % 128), 0};
  uint8_t wire[kVlanGroupSize];
  vlan_group_encode(entries, wire);
  box.Switch().SetVlanGroup(static_cast<size_t>(g), std::vector<uint8_t>(wire, wire + kVlanGroupSize));
}

// The tab alone in a shown frame; the frame owns it.
inline qelgui::VlanTab* ShowVlanTab(wxFrame** frame) {
  *frame = new wxFrame(nullptr, wxID_ANY, "VLAN Table", wxDefaultPosition, wxSize(1000, 700));
  auto* tab = new qelgui::VlanTab(*frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(tab, 1, wxEXPAND);
  (*frame)->SetSizer(sizer);
  (*frame)->Show();
  return tab;
}

// Lets the toolkit paint, outside what is measured, as the user's loop would.
inline void Repaint() {
  for (int i = 0; i < 5; ++i) wxTheApp->Yield();
}

inline void CloseVlanTab(wxFrame* frame) {
  frame->Destroy();
  wxTheApp->Yield();
  qelgui::zolt::ZOLTDevice::GetInstance().Disconnect();
}

// main() of a benchmark that needs the toolkit; printFigure prints its
// "name: X" line after the benchmarks.
inline int RunWithToolkit(int argc, char** argv, const std::function<void()>& printFigure) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!StartToolkitForBenchmark(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  printFigure();
  return 0;
}

}  // namespace vlanbench
