// "Clear Table" of the VLAN Table tab with 1024 rows, against the emulated
// box with line timing at 230400 Bd, beside the library's own clear of the
// same 1024 VLANs in the same run: the same requests (a group read and a
// group write per row), so the library's time is the wire time of what the
// tab sends. The tab also shows a progress dialog and empties its grid; that
// should cost little beyond the requests. The last line printed is the ratio
// of the tab's time over the wire time.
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
#include "gui/vlan_table_tab_rows.h"

namespace {

using qelgui::zolt::ZOLTDevice;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 1024;
double g_ratio = 0.0;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One VLAN in every group: valid, a FID, some member ports.
void FillTable(qelgui::emu::Box& box) {
  for (int g = 0; g < kRows; ++g) {
    VlanEntry entries[4] = {};
    entries[g % 4] = VlanEntry{static_cast<uint8_t>(1 + g % 15), 1, static_cast<uint8_t>(g % 128), 0};
    uint8_t wire[kVlanGroupSize];
    vlan_group_encode(entries, wire);
    box.Switch().SetVlanGroup(static_cast<size_t>(g), std::vector<uint8_t>(wire, wire + kVlanGroupSize));
  }
}

bool TableEmpty(qelgui::emu::Box& box) {
  for (int g = 0; g < kRows; ++g) {
    const std::vector<uint8_t> group = box.Switch().VlanGroup(static_cast<size_t>(g));
    if (std::any_of(group.begin(), group.end(), [](uint8_t b) { return b != 0; })) return false;
  }
  return true;
}

void BM_VlanTabClear(benchmark::State& state) {
  auto& driver = qelgui::emu::EmulatedDriver::Install();
  qelgui::emu::BoxConfig config;
  config.lineTiming = true;
  qelgui::emu::Box& box = driver.AddBox(config);
  if (ZOLTDevice::GetInstance().Connect(config.serialNumber) != qelgui::zolt::kLinkOk) {
    state.SkipWithError("no connect");
    return;
  }
  box.Switch().SetRegister(0x06, 0x05, 0x80);  // 802.1Q on

  auto* frame = new wxFrame(nullptr, wxID_ANY, "VLAN Table", wxDefaultPosition, wxSize(1000, 700));
  auto* tab = new qelgui::VlanTab(frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(tab, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();

  double wireSeconds = 0.0, clearSeconds = 0.0;
  for (auto _ : state) {
    // The table read into the grid: 1024 rows (not measured).
    state.PauseTiming();
    FillTable(box);
    tab->needsRefresh = true;
    tab->RefreshAllRegisters();
    for (int i = 0; i < 5; ++i) wxTheApp->Yield();
    std::vector<uint16_t> vids;
    for (int row = 0; row < tab->vlanGrid->GetNumberRows(); ++row) {
      VlanEntry entry;
      if (qelgui::VlanTab::RowToEntry(tab->vlanGrid, row, &entry)) vids.push_back(entry.vid);
    }
    if (vids.size() != kRows) {
      state.SkipWithError("refresh incomplete");
      break;
    }
    state.ResumeTiming();

    // The requests the tab sends, by the library alone.
    const auto wireStart = Clock::now();
    for (uint16_t vid : vids) {
      if (vlan_entry_clear(vid) != 1) {
        state.SkipWithError("clear failed");
        break;
      }
    }
    wireSeconds += Seconds(wireStart);

    FillTable(box);
    wxCommandEvent clear(wxEVT_MENU, qelgui::ID_VLAN_CLEAR_TABLE);
    const auto clearStart = Clock::now();
    tab->OnClearTable(clear);
    clearSeconds += Seconds(clearStart);
    for (int i = 0; i < 5; ++i) wxTheApp->Yield();  // repaint outside the measure, as the user's loop would
    if (tab->vlanGrid->GetNumberRows() != 32 || !TableEmpty(box)) {
      state.SkipWithError("clear incomplete");
      break;
    }
  }
  frame->Destroy();
  wxTheApp->Yield();
  ZOLTDevice::GetInstance().Disconnect();
  if (wireSeconds <= 0.0) return;
  g_ratio = clearSeconds / wireSeconds;
  state.counters["wire_ms"] = wireSeconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["clear_ms"] = clearSeconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ratio"] = g_ratio;
}
BENCHMARK(BM_VlanTabClear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
  std::printf("vlan clear/wire ratio: %.3f\n", g_ratio);
  return 0;
}
