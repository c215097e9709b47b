// "Clear Table" of the VLAN Table tab with 1024 rows, against the emulated
// box with line timing at 230400 Bd, beside the library's own clear of the
// same 1024 VLANs in the same run: the same requests (a group read and a
// group write per row), so the library's time is the wire time of what the
// tab sends. The tab also shows a progress dialog and empties its grid; that
// should cost little beyond the requests. The last line printed is the ratio
// of the tab's time over the wire time.
#include <wx/grid.h>

#include <algorithm>

#include "bench/vlan_tab_bench.h"
#include "gui/vlan_table_tab_rows.h"

namespace {

using vlanbench::Clock;
using vlanbench::Seconds;

constexpr int kRows = 1024;
double g_ratio = 0.0;

void FillTable(qelgui::emu::Box& box) {
  for (int g = 0; g < kRows; ++g) vlanbench::PutVlan(box, g);
}

bool TableEmpty(qelgui::emu::Box& box) {
  for (int g = 0; g < kRows; ++g) {
    const std::vector<uint8_t> group = box.Switch().VlanGroup(static_cast<size_t>(g));
    if (std::any_of(group.begin(), group.end(), [](uint8_t b) { return b != 0; })) return false;
  }
  return true;
}

void BM_VlanTabClear(benchmark::State& state) {
  qelgui::emu::Box* box = vlanbench::ConnectTimedBox();
  if (box == nullptr) {
    state.SkipWithError("no connect");
    return;
  }
  wxFrame* frame = nullptr;
  qelgui::VlanTab* tab = vlanbench::ShowVlanTab(&frame);

  double wireSeconds = 0.0, clearSeconds = 0.0;
  for (auto _ : state) {
    // The table read into the grid: 1024 rows (not measured).
    state.PauseTiming();
    FillTable(*box);
    tab->needsRefresh = true;
    tab->RefreshAllRegisters();
    vlanbench::Repaint();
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

    FillTable(*box);
    wxCommandEvent clear(wxEVT_MENU, qelgui::ID_VLAN_CLEAR_TABLE);
    const auto clearStart = Clock::now();
    tab->OnClearTable(clear);
    clearSeconds += Seconds(clearStart);
    vlanbench::Repaint();
    if (tab->vlanGrid->GetNumberRows() != 32 || !TableEmpty(*box)) {
      state.SkipWithError("clear incomplete");
      break;
    }
  }
  vlanbench::CloseVlanTab(frame);
  if (wireSeconds <= 0.0) return;
  g_ratio = clearSeconds / wireSeconds;
  state.counters["wire_ms"] = wireSeconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["clear_ms"] = clearSeconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ratio"] = g_ratio;
}
BENCHMARK(BM_VlanTabClear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return vlanbench::RunWithToolkit(argc, argv, [] { std::printf("vlan clear/wire ratio: %.3f\n", g_ratio); });
}
