// The VLAN Table tab's refresh of the whole VLAN table (1024 groups) into its
// grid, against the emulated box with line timing at 230400 Bd, beside the
// library's own read of the same 1024 groups in the same run. The tab's
// refresh also reads the 802.1Q switch and the four ports' registers, shows a
// progress dialog and fills the grid; it should cost little beyond the
// table read. Run with a box holding 32 VLANs and one holding 1024 (one per
// group, so the grid grows to 1024 rows); the last line printed is the larger
// ratio of refresh time over read time.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "device/switchlib/tables.h"
#include "device/zolt_device.h"
#include "emulator/emulator.h"
#include "gui/vlan_table_tab.h"

namespace {

using qelgui::zolt::ZOLTDevice;
using Clock = std::chrono::steady_clock;

double g_worstRatio = 0.0;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_VlanTabRefresh(benchmark::State& state) {
  const int vlans = static_cast<int>(state.range(0));
  auto& driver = qelgui::emu::EmulatedDriver::Install();
  qelgui::emu::BoxConfig config;
  config.lineTiming = true;
  qelgui::emu::Box& box = driver.AddBox(config);
  if (ZOLTDevice::GetInstance().Connect(config.serialNumber) != qelgui::zolt::kLinkOk) {
    state.SkipWithError("no connect");
    return;
  }
  box.Switch().SetRegister(0x06, 0x05, 0x80);  // 802.1Q on
  // VLANs spread evenly over the groups: valid, a FID, some member ports.
  const int step = 1024 / vlans;
  for (int g = 0; g < 1024; g += step) {
    VlanEntry entries[4] = {};
    entries[g % 4] = VlanEntry{static_cast<uint8_t>(1 + g % 15), 1, static_cast<uint8_t>(g % 128), 0};
    uint8_t wire[kVlanGroupSize];
    vlan_group_encode(entries, wire);
    box.Switch().SetVlanGroup(static_cast<size_t>(g), std::vector<uint8_t>(wire, wire + kVlanGroupSize));
  }

  auto* frame = new wxFrame(nullptr, wxID_ANY, "VLAN Table", wxDefaultPosition, wxSize(1000, 700));
  auto* tab = new qelgui::VlanTab(frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(tab, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();
  // One refresh before measuring: the first one also paints the new window.
  tab->needsRefresh = true;
  tab->RefreshAllRegisters();
  for (int i = 0; i < 5; ++i) wxTheApp->Yield();

  double readSeconds = 0.0, refreshSeconds = 0.0;
  VlanEntry entries[4];
  for (auto _ : state) {
    const auto readStart = Clock::now();
    for (uint16_t g = 0; g < 1024; ++g) {
      if (vlan_tab_entry_read(g, entries) != 1) {
        state.SkipWithError("group read failed");
        break;
      }
    }
    readSeconds += Seconds(readStart);

    tab->needsRefresh = true;
    const auto refreshStart = Clock::now();
    tab->RefreshAllRegisters();
    refreshSeconds += Seconds(refreshStart);
    for (int i = 0; i < 5; ++i) wxTheApp->Yield();  // repaint outside the measure, as the user's loop would
    if (tab->needsRefresh || tab->vlanGrid->GetNumberRows() < std::max(vlans, 32)) {
      state.SkipWithError("refresh incomplete");
      break;
    }
  }
  frame->Destroy();
  wxTheApp->Yield();
  ZOLTDevice::GetInstance().Disconnect();
  if (readSeconds <= 0.0) return;
  const double ratio = refreshSeconds / readSeconds;
  g_worstRatio = std::max(g_worstRatio, ratio);
  state.counters["read_ms"] = readSeconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["refresh_ms"] = refreshSeconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_VlanTabRefresh)->Arg(32)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "The toolkit could not start: run under scripts/with-xvfb.\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::printf("vlan tab refresh/table read ratio: %.3f\n", g_worstRatio);
  return 0;
}
