// Loading configuration files the program could not have written, through
// the configuration manager over the Sniffing page with the emulated box
// (without line timing: the figures are the file's, not the wire's):
// - a file whose one element carries 100,000 attributes (about 1.5 MB),
//   which the XML library would take half a minute to parse: refused;
// - a file of 100,000 whole Sniffing sections (about 8 MB): loaded, the
//   first section counting;
// - a file whose one value element holds 15 MB of digits, for each kind of
//   value on the VLAN and Life Cycle Settings pages (static MAC FID, address
//   and tick, VLAN VID, FID and tick, PVID, a text field, a choice), the
//   page's tab shown and painted after the load as the user would see it;
// - a file whose VLAN VID is "&#" repeated without a ";" (1 MB and 15 MB),
//   which the XML library's own reading of character references took
//   minutes over: loaded, the VID shown shortened;
// - 512 and 4096 VLAN rows whose VID and FID texts are 297 bytes long,
//   alike in their first 40 bytes and of the same length, so that the cells
//   show them alike and must be told apart: loaded;
// - a VLAN table of 1,000,000 tiny rows <V0/> to <V999999/> (9.9 MB):
//   the first 4096 loaded, the rest named in the message;
// - 16 MB of empty elements <a/> in the Sniffing section, the most
//   elements a file can hold: refused.
// Each load reads the file from disk, as the command does. The last lines
// are the times of one load in milliseconds (for the long value, of the
// slowest kind; for the others, of the largest file).
#include <sys/stat.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include "bench/vlan_tab_bench.h"
#include "gui/can_settings_panel.h"
#include "gui/message_box.h"
#include "gui/reg_controls.h"
#include "gui/sniffing_panel.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_panel.h"
#include "gui/xml_config.h"
#include "gui/xml_config_dialog.h"

namespace {

using vlanbench::Clock;
using vlanbench::Seconds;

double g_refusedMs = 0.0;
double g_sectionsMs = 0.0;
double g_longValueMs = 0.0;  // the slowest kind's
double g_charRefsMs = 0.0;   // 15 MB
double g_alikeRowsMs = 0.0;  // 4096 rows
double g_millionRowsMs = 0.0;
double g_elementsMs = 0.0;

// A folder for the files, removed at the end.
struct Folder {
  Folder() {
    char pattern[] = "/tmp/zq-xmlbench-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  ~Folder() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string path;
};

// A connected box without line timing, a shown frame for the pages and the
// load's page choice; the messages the load shows are counted.
class LoadSetup {
 public:
  explicit LoadSetup(const wxString& title, const wxSize& size) {
    auto& driver = qelgui::emu::EmulatedDriver::Install();
    qelgui::emu::BoxConfig config;
    box_ = &driver.AddBox(config);
    connected_ = qelgui::zolt::ZOLTDevice::GetInstance().Connect(config.serialNumber) == qelgui::zolt::kLinkOk;
    frame_ = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, size);
    qelgui::SetMessageBoxHookForTesting([this](const wxString& message, const wxString&, long) {
      lastMessage = message;
      ++messages;
      return static_cast<int>(wxOK);
    });
  }
  ~LoadSetup() {
    qelgui::SetMessageBoxHookForTesting(nullptr);
    manager.reset();
    frame_->Destroy();
    wxTheApp->Yield();
    qelgui::zolt::ZOLTDevice::GetInstance().Disconnect();
  }
  bool Connected() const { return connected_; }

  std::unique_ptr<qelgui::ConfigManager> manager;
  wxString lastMessage;
  int messages = 0;

 protected:
  // Shows the frame with the pages side by side and makes the manager's page
  // choice dialog, nothing ticked.
  void Show(std::initializer_list<wxWindow*> pages) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* page : pages) sizer->Add(page, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
    manager->dialog = std::make_unique<qelgui::XmlConfigDialog>("Open XML Config");
    for (wxCheckBox* check : {manager->dialog->portConfigCheck, manager->dialog->sniffingCheck,
                              manager->dialog->vlanCheck, manager->dialog->lifeCycleCheck}) {
      check->SetValue(false);
    }
  }

  qelgui::emu::Box* box_ = nullptr;
  wxFrame* frame_ = nullptr;

 private:
  bool connected_ = false;
};

// The Sniffing page alone, chosen for the load.
class Loader : public LoadSetup {
 public:
  Loader() : LoadSetup("Sniffing", wxSize(800, 600)) {
    page = new qelgui::SniffingPanel(frame_);
    manager = std::make_unique<qelgui::ConfigManager>(nullptr, page, nullptr, nullptr, nullptr, nullptr, nullptr);
    Show({page});
    manager->dialog->sniffingCheck->SetValue(true);
  }

  qelgui::SniffingPanel* page = nullptr;
};

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

// Writes the file and times its load with the Sniffing page chosen, to the
// last paint (the page's ZOLT1 mirror choice set back to its first item
// before each); `done` tells whether a load did what it should, and the
// benchmark is skipped with `why` when it did not.
template <class Done>
void TimeSniffingLoad(benchmark::State& state, const std::string& file, Done done, const char* why, double* ms) {
  Folder folder;
  Loader loader;
  if (!loader.Connected() || folder.path.empty()) {
    state.SkipWithError("no box or no folder");
    return;
  }
  const std::string path = folder.path + "/sniffing.xml";
  if (!WriteFile(path, file)) {
    state.SkipWithError("cannot write the file");
    return;
  }
  double seconds = 0.0;
  for (auto _ : state) {
    loader.page->zolt1MirrorChoice->SetSelection(0);
    loader.messages = 0;
    const auto start = Clock::now();
    loader.manager->LoadXml(path);
    seconds += Seconds(start);
    if (!done(loader)) {
      state.SkipWithError(why);
      break;
    }
    vlanbench::Repaint();
  }
  if (state.iterations() > 0) *ms = seconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(file.size());
}

void BM_AttributeFileRefused(benchmark::State& state) {
  std::string file = "<?xml version=\"1.0\" ?>\n<Sniffing";
  for (int i = 0; i < 100000; ++i) file += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  file += ">\n    <USB>off</USB>\n</Sniffing>\n";
  TimeSniffingLoad(
      state, file,
      [](const Loader& loader) {
        return loader.messages == 1 && loader.lastMessage.Contains("carries 100000 attributes");
      },
      "not refused", &g_refusedMs);
}
BENCHMARK(BM_AttributeFileRefused)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ManySectionsLoad(benchmark::State& state) {
  // The first section sets the sniffer port and the mirror modes; the others
  // (82 bytes each) would undo them.
  std::string file =
      "<?xml version=\"1.0\" ?>\n<Sniffing>\n    <Sniffing_on_port>USB</Sniffing_on_port>\n    <ZOLT1>TX "
      "only</ZOLT1>\n    <ZOLT2>TX only</ZOLT2>\n</Sniffing>\n";
  const std::string other = "<Sniffing>\n    <ZOLT1>off</ZOLT1>\n    <ZOLT2>off</ZOLT2>\n    <USB/>\n</Sniffing>\n";
  for (int i = 1; i < 100000; ++i) file += other;
  TimeSniffingLoad(
      state, file,
      [](const Loader& loader) {
        return loader.messages == 0 && loader.page->zolt1MirrorChoice->GetStringSelection() == "TX only";
      },
      "not loaded", &g_sectionsMs);
}
BENCHMARK(BM_ManySectionsLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// As many elements as a file can hold: 16 MB of <a/> in the Sniffing
// section (4 million), which the XML reader would make a node each of:
// refused.
void BM_MostElementsLoad(benchmark::State& state) {
  std::string file =
      "<?xml version=\"1.0\" ?>\n<Sniffing>\n    <Sniffing_on_port>USB</Sniffing_on_port>\n    <ZOLT1>TX "
      "only</ZOLT1>\n";
  while (file.size() < 16000000) file += "<a/>";
  file += "\n</Sniffing>\n";
  TimeSniffingLoad(
      state, file,
      [](const Loader& loader) {
        return loader.messages == 1 && loader.lastMessage.Contains("XML nodes") &&
               loader.page->zolt1MirrorChoice->GetSelection() == 0;
      },
      "not refused", &g_elementsMs);
}
BENCHMARK(BM_MostElementsLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// With 802.1Q on, the VLAN and Life Cycle Settings pages side by side.
class PagesLoader : public LoadSetup {
 public:
  PagesLoader() : LoadSetup("Pages", wxSize(1200, 800)) {
    box_->Switch().SetRegister(0x06, 0x05, 0x80);
    vlan = new qelgui::VlanPanel(frame_);
    can = new qelgui::CanSettingsPanel(frame_);
    manager = std::make_unique<qelgui::ConfigManager>(nullptr, nullptr, vlan->portBasedVlanTab, vlan->staticMacTab,
                                                      vlan->vlanTab, can, vlan);
    Show({vlan, can});
  }
  // The load with the VLAN or the Life Cycle section ticked, the tab shown
  // and the frame painted.
  void LoadAndPaint(const std::string& path, bool vlanSection, wxWindow* tab) {
    manager->dialog->vlanCheck->SetValue(vlanSection);
    manager->dialog->lifeCycleCheck->SetValue(!vlanSection);
    if (tab) vlan->notebook->SetSelection(static_cast<size_t>(vlan->notebook->GetPageIndex(tab)));
    manager->LoadXml(path);
    frame_->Refresh();
    frame_->Update();
  }

  qelgui::VlanPanel* vlan = nullptr;
  qelgui::CanSettingsPanel* can = nullptr;
};

// The kinds of value: the section and the value element inside it, 15 MB
// where %s stands.
struct LongValueKind {
  const char* name;
  bool vlanSection;
  const char* file;
};
const LongValueKind kLongValueKinds[] = {
    {"static MAC FID", true, "<VLAN><Static_Mac><T1><FID>%s</FID></T1></Static_Mac></VLAN>"},
    {"static MAC address", true, "<VLAN><Static_Mac><T1><MAC_Address>%s</MAC_Address></T1></Static_Mac></VLAN>"},
    {"static MAC tick", true, "<VLAN><Static_Mac><T1><Entry_Valid>%s</Entry_Valid></T1></Static_Mac></VLAN>"},
    {"VLAN VID", true, "<VLAN><Vlan_Tabelle2><V0><VID>%s</VID><FID>1</FID></V0></Vlan_Tabelle2></VLAN>"},
    {"VLAN FID", true, "<VLAN><Vlan_Tabelle2><V0><VID>5</VID><FID>%s</FID></V0></Vlan_Tabelle2></VLAN>"},
    {"VLAN tick", true, "<VLAN><Vlan_Tabelle2><V0><VID>5</VID><ZOLT1>%s</ZOLT1></V0></Vlan_Tabelle2></VLAN>"},
    {"PVID", true, "<VLAN><Vlan_Tabelle1><ZOLT1><PVID>%s</PVID></ZOLT1></Vlan_Tabelle1></VLAN>"},
    {"text field", false, "<LifeCycle><Filter1>%s</Filter1></LifeCycle>"},
    {"choice", false, "<LifeCycle><CANMode>%s</CANMode></LifeCycle>"},
};

void BM_LongValueLoad(benchmark::State& state) {
  const LongValueKind& kind = kLongValueKinds[state.range(0)];
  state.SetLabel(kind.name);
  Folder folder;
  PagesLoader loader;
  if (!loader.Connected() || folder.path.empty()) {
    state.SkipWithError("no box or no folder");
    return;
  }
  std::string file = kind.file;
  file.replace(file.find("%s"), 2, std::string(15000000, '7'));
  const std::string path = folder.path + "/long.xml";
  if (!WriteFile(path, "<?xml version=\"1.0\" ?>\n" + file)) {
    state.SkipWithError("cannot write the file");
    return;
  }
  wxWindow* tab = nullptr;
  if (kind.vlanSection) {
    tab = std::string(kind.name).find("static MAC") == 0 ? static_cast<wxWindow*>(loader.vlan->staticMacTab)
                                                         : static_cast<wxWindow*>(loader.vlan->vlanTab);
  }
  double seconds = 0.0;
  for (auto _ : state) {
    loader.messages = 0;
    const auto start = Clock::now();
    loader.LoadAndPaint(path, kind.vlanSection, tab);
    seconds += Seconds(start);
    if (loader.messages != 0) {
      state.SkipWithError("a message");
      break;
    }
    vlanbench::Repaint();
  }
  if (state.iterations() > 0) {
    g_longValueMs = std::max(g_longValueMs, seconds * 1000.0 / static_cast<double>(state.iterations()));
  }
}
BENCHMARK(BM_LongValueLoad)
    ->DenseRange(0, static_cast<int>(std::size(kLongValueKinds)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Writes the VLAN section with these Vlan_Tabelle2 rows and times its load
// with the VLAN Table tab shown, to the last paint; false (the benchmark
// skipped) when the load shows other than `messages` messages.
bool TimeVlanLoad(benchmark::State& state, const std::string& rows, int messages, double* ms) {
  Folder folder;
  PagesLoader loader;
  if (!loader.Connected() || folder.path.empty()) {
    state.SkipWithError("no box or no folder");
    return false;
  }
  const std::string file = "<?xml version=\"1.0\" ?>\n<VLAN>\n    <Vlan_802.1Q>true</Vlan_802.1Q>\n" +
                           std::string("    <Vlan_Tabelle2>") + rows + "</Vlan_Tabelle2>\n</VLAN>\n";
  const std::string path = folder.path + "/rows.xml";
  if (!WriteFile(path, file)) {
    state.SkipWithError("cannot write the file");
    return false;
  }
  double seconds = 0.0;
  for (auto _ : state) {
    loader.messages = 0;
    const auto start = Clock::now();
    loader.LoadAndPaint(path, true, loader.vlan->vlanTab);
    seconds += Seconds(start);
    if (loader.messages != messages) {
      state.SkipWithError(("unexpected messages: " + loader.lastMessage.ToStdString()).c_str());
      return false;
    }
    vlanbench::Repaint();
  }
  if (state.iterations() > 0) *ms = seconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(file.size());
  return true;
}

void BM_CharacterReferencesLoad(benchmark::State& state) {
  std::string value;
  value.reserve(static_cast<size_t>(state.range(0)));
  while (value.size() < static_cast<size_t>(state.range(0))) value += "&#";
  double ms = 0.0;
  if (TimeVlanLoad(state, "<V0><VID>" + value + "</VID><FID>1</FID></V0>", 0, &ms) && state.range(0) >= 15000000) {
    g_charRefsMs = ms;
  }
}
BENCHMARK(BM_CharacterReferencesLoad)
    ->Arg(1000000)
    ->Arg(15000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_AlikeLongCellsLoad(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // 40 bytes alike, then the row and the column in 257 digits: 297 bytes,
  // too long for a cell and no VID or FID.
  auto text = [](int row, int col) {
    const std::string tail = std::to_string(row * 2 + col);
    return std::string(40, '9') + std::string(257 - tail.size(), '0') + tail;
  };
  std::string rows;
  for (int r = 0; r < count; ++r) {
    const std::string name = "V" + std::to_string(r);
    rows += "<" + name + "><Valid>true</Valid><VID>" + text(r, 0) + "</VID><FID>" + text(r, 1) + "</FID></" + name +
            ">\n";
  }
  double ms = 0.0;
  if (TimeVlanLoad(state, rows, 0, &ms) && count == 4096) g_alikeRowsMs = ms;
}
BENCHMARK(BM_AlikeLongCellsLoad)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MillionRowsLoad(benchmark::State& state) {
  std::string rows;
  for (int r = 0; r < 1000000; ++r) rows += "<V" + std::to_string(r) + "/>";
  TimeVlanLoad(state, rows, 1, &g_millionRowsMs);
}
BENCHMARK(BM_MillionRowsLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return vlanbench::RunWithToolkit(argc, argv, [] {
    std::printf("xml_config_attribute_file_refused_ms: %.1f\n", g_refusedMs);
    std::printf("xml_config_100k_sections_load_ms: %.1f\n", g_sectionsMs);
    std::printf("xml_config_15mb_value_load_ms: %.1f\n", g_longValueMs);
    std::printf("xml_config_15mb_char_refs_load_ms: %.1f\n", g_charRefsMs);
    std::printf("xml_config_4096_alike_long_rows_load_ms: %.1f\n", g_alikeRowsMs);
    std::printf("xml_config_million_rows_load_ms: %.1f\n", g_millionRowsMs);
    std::printf("xml_config_16mb_empty_elements_load_ms: %.1f\n", g_elementsMs);
  });
}
