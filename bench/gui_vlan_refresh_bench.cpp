// The VLAN Table tab's refresh of the whole VLAN table (1024 groups) into its
// grid, against the emulated box with line timing at 230400 Bd, beside the
// library's own read of the same 1024 groups in the same run. The tab's
// refresh also reads the 802.1Q switch and the four ports' registers, shows a
// progress dialog and fills the grid; it should cost little beyond the
// table read. Run with a box holding 32 VLANs and one holding 1024 (one per
// group, so the grid grows to 1024 rows); the last line printed is the larger
// ratio of refresh time over read time.
#include <wx/grid.h>

#include <algorithm>

#include "bench/vlan_tab_bench.h"

namespace {

using vlanbench::Clock;
using vlanbench::Seconds;

double g_worstRatio = 0.0;

void BM_VlanTabRefresh(benchmark::State& state) {
  const int vlans = static_cast<int>(state.range(0));
  qelgui::emu::Box* box = vlanbench::ConnectTimedBox();
  if (box == nullptr) {
    state.SkipWithError("no connect");
    return;
  }
  // VLANs spread evenly over the groups.
  for (int g = 0; g < 1024; g += 1024 / vlans) vlanbench::PutVlan(*box, g);

  wxFrame* frame = nullptr;
  qelgui::VlanTab* tab = vlanbench::ShowVlanTab(&frame);
  // One refresh before measuring: the first one also paints the new window.
  tab->needsRefresh = true;
  tab->RefreshAllRegisters();
  vlanbench::Repaint();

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
    vlanbench::Repaint();
    if (tab->needsRefresh || tab->vlanGrid->GetNumberRows() < std::max(vlans, 32)) {
      state.SkipWithError("refresh incomplete");
      break;
    }
  }
  vlanbench::CloseVlanTab(frame);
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
  return vlanbench::RunWithToolkit(argc, argv,
                                   [] { std::printf("vlan tab refresh/table read ratio: %.3f\n", g_worstRatio); });
}
