// Soak test of the link against the emulated box: several threads make
// register and table requests while the box and the line damage, drop and
// delay frames at random; every request that reports success is checked
// against the box's own state, and the VLAN table against a model of what
// the box must hold (read-modify-writes included, so that a group written
// over its neighbour is caught). Then a phase of late answers made on purpose
// (late_answers.h), and the converter is unplugged and plugged back many
// times, with a connect and a request after each.
//
//   zq_link_soak [--requests N] [--threads T] [--second-ms MS] [--rate R]
//                [--late N] [--replugs N] [--seed S] [--summary FILE]
//
// Prints a summary ending in "wrong values accepted: N"; exits 0 only when N
// is 0, every replug cycle worked without leaving a thread or handle, and at
// least half of the planned late answers came (else a line says so).
// "box faults set" counts the faults given to the random requests; "late
// answers" the pairs planned and the late answers that came while the
// pair's second request waited (the line tells).
//
// The seed decides the random requests, their faults and the line's damage.
// In the late-answer phase it picks only registers, groups, counters and
// values: the kinds of pairs come in a fixed order, so a link without its
// barrier, or without its answer checks, shows the same number of wrong
// values there on every seed. The random requests alone catch a link
// without its barrier on most seeds (late answers are drawn more often than
// other faults for that), one without its answer checks almost never: the box
// answers in order, so only a mislabelled answer reaches a waiting request of
// another kind, and such a one must also come late to find it waiting.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/switchlib/commands.h"
#include "device/switchlib/dmac_mib.h"
#include "device/switchlib/request.h"
#include "device/switchlib/tables.h"
#include "device/zolt_device.h"
#include "emulator/emulator.h"
#include "tests/soak/late_answers.h"
#include "tests/soak/line_faults.h"

namespace qelgui::soak {
namespace {

using Clock = std::chrono::steady_clock;
using zolt::ZOLTDevice;

struct Options {
  long requests = 3000;
  int threads = 4;
  int secondMs = 40;
  double rate = 0.01;
  int late = 50;  // pairs of the late-answer phase
  int replugs = 100;
  uint32_t seed = 1;
  std::string summary;
};

// The box's faults the soak injects, with the names it prints.
constexpr emu::Fault::Kind kBoxFaults[] = {emu::Fault::Drop,         emu::Fault::CorruptFcs, emu::Fault::Truncate,
                                           emu::Fault::WrongCommand, emu::Fault::Garbage,    emu::Fault::Overlong,
                                           emu::Fault::Stall};
const char* const kBoxFaultNames[] = {"dropped", "corrupted", "cut short", "wrong command",
                                      "garbage", "overlong",  "delayed"};
constexpr int kBoxFaultKinds = sizeof kBoxFaults / sizeof kBoxFaults[0];
// Late answers (the last kind) are drawn this many times as often as each
// other kind: a dozen or so a run at the default rate, enough that a link
// without its barrier shows a wrong value in the random requests alone on
// most seeds.
constexpr int kLateWeight = 4;
static_assert(kBoxFaults[kBoxFaultKinds - 1] == emu::Fault::Stall, "late answers are the last kind");

enum Op { kMdioRead, kMdioWrite, kSmiRead, kSmiWrite, kVlanRead, kVlanWrite, kVlanSet, kDmacRead, kMibRead, kOps };

struct Counts {
  std::atomic<long> requests{0}, answered{0}, failed{0}, wrong{0};
  std::atomic<int> boxFaults[kBoxFaultKinds] = {};
};

struct Soak {
  Options options;
  emu::Box* box = nullptr;
  VlanModel model;  // each thread changes only its own groups
  Counts counts;
  std::mutex reportLock;  // guards the first wrong values' descriptions
  std::vector<std::string> wrongSamples;

  void Wrong(const std::string& what) {
    ++counts.wrong;
    std::lock_guard<std::mutex> lock(reportLock);
    if (wrongSamples.size() < 10) wrongSamples.push_back(what);
  }

  // About rate of the requests get a fault of the box (any thread's next
  // request of the same type and command takes it).
  void MaybeBoxFault(std::mt19937& random, uint8_t type, uint8_t command, int timeoutSeconds) {
    if (std::uniform_real_distribution<double>(0, 1)(random) >= options.rate) return;
    const int k = std::min(static_cast<int>(random() % (kBoxFaultKinds - 1 + kLateWeight)), kBoxFaultKinds - 1);
    emu::Fault f;
    f.kind = kBoxFaults[k];
    f.type = type;
    f.command = command;
    f.times = 1;
    f.length = random() % 4;
    f.delayMs = static_cast<int>((1.0 + 2.0 * std::uniform_real_distribution<double>(0, 1)(random)) *
                                 options.secondMs * timeoutSeconds);
    // Another command of the same answer type: an answer that routes
    // elsewhere or does not fit. Only towards answers that carry something to
    // tell them apart by (the MDIO read's and the ping's echoes, the table
    // command): an SMI or MDIO write's answer, or an SMI read's, holds
    // nothing that names its request, so one mislabelled as such would be
    // taken, and the link cannot know.
    static const uint8_t fixed[] = {0x02, 0x04};
    static const uint8_t tables[] = {0x01, 0x02, 0x04, 0x05};
    do {
      f.value = type == 0xF2 ? tables[random() % 4] : fixed[random() % 2];
    } while (f.value == command);
    box->AddFault(f);
    ++counts.boxFaults[k];
  }

  // After a group write: the box holds what was written when it succeeded,
  // the old or the new group when it failed; never anything else.
  void CheckGroupWrite(emu::SwitchModel& sw, bool ok, uint16_t group, const VlanModel::Group& wanted,
                       const char* call) {
    if (ok) model.Set(group, wanted);
    if (ok ? VlanModel::Held(sw, group) == wanted : model.Settle(sw, group, wanted)) return;
    char what[96];
    std::snprintf(what, sizeof what, "%s %u: the box holds another group", call, group);
    Wrong(what);
    model.Set(group, VlanModel::Held(sw, group));
  }

  // Groups the box holds otherwise than the model says (a write over a
  // neighbour, or a write that went to the wrong group).
  void CheckModel(const char* when) {
    for (uint16_t g : model.Unlike(box->Switch(), 0, emu::SwitchModel::kVlanGroups)) {
      char what[96];
      std::snprintf(what, sizeof what, "VLAN group %u %s: not what was written", g, when);
      Wrong(what);
      model.Set(g, VlanModel::Held(box->Switch(), g));
    }
  }

  void Run(int thread) {
    std::mt19937 random(options.seed * 7919u + static_cast<uint32_t>(thread));
    emu::SwitchModel& sw = box->Switch();
    // Each thread owns its registers and VLAN groups, so what it checks no other thread changes.
    const uint8_t firstReg = static_cast<uint8_t>(0x80 + 8 * thread);
    const uint16_t firstGroup = static_cast<uint16_t>(64 * thread);
    const long mine = options.requests / options.threads + (thread < options.requests % options.threads ? 1 : 0);
    for (long i = 0; i < mine; ++i) {
      const Op op = static_cast<Op>(random() % kOps);
      const uint8_t reg = static_cast<uint8_t>(firstReg + random() % 8);
      const uint16_t group = static_cast<uint16_t>(firstGroup + random() % 64);
      char what[96];
      bool ok = false;
      ++counts.requests;
      switch (op) {
        case kMdioRead: {
          MaybeBoxFault(random, 0xF0, 0x02, 1);
          uint16_t v = 0;
          ok = mdio_read(0x06, reg, &v) == kReqOk;
          if (ok && v != sw.Register(0x06, reg)) {
            std::snprintf(what, sizeof what, "mdio_read %02X: %04X, box %04X", reg, v, sw.Register(0x06, reg));
            Wrong(what);
          }
          break;
        }
        case kMdioWrite: {
          MaybeBoxFault(random, 0xF0, 0x01, 1);
          const uint16_t v = static_cast<uint16_t>(random());
          ok = mdio_write(0x06, reg, v) == kReqOk;
          if (ok && sw.Register(0x06, reg) != v) {
            std::snprintf(what, sizeof what, "mdio_write %02X %04X: box %04X", reg, v, sw.Register(0x06, reg));
            Wrong(what);
          }
          break;
        }
        case kSmiRead: {
          MaybeBoxFault(random, 0xF0, 0x06, 1);
          uint8_t v = 0;
          ok = smi_read(reg, &v) == kReqOk;
          if (ok && v != (sw.Register(0x06, reg) & 0xFF)) {
            std::snprintf(what, sizeof what, "smi_read %02X: %02X, box %04X", reg, v, sw.Register(0x06, reg));
            Wrong(what);
          }
          break;
        }
        case kSmiWrite: {
          MaybeBoxFault(random, 0xF0, 0x05, 1);
          const uint8_t v = static_cast<uint8_t>(random());
          ok = smi_write(reg, v) == kReqOk;
          if (ok && (sw.Register(0x06, reg) & 0xFF) != v) {
            std::snprintf(what, sizeof what, "smi_write %02X %02X: box %04X", reg, v, sw.Register(0x06, reg));
            Wrong(what);
          }
          break;
        }
        case kVlanRead: {
          MaybeBoxFault(random, 0xF2, 0x04, 3);
          VlanEntry entries[4];
          ok = vlan_tab_entry_read(group, entries) == 1;
          if (ok) {
            VlanModel::Group read{};
            vlan_group_encode(entries, read.data());
            if (read != model.Get(group)) {
              std::snprintf(what, sizeof what, "vlan_tab_entry_read %u: not the box's group", group);
              Wrong(what);
            }
          }
          break;
        }
        case kVlanWrite: {
          MaybeBoxFault(random, 0xF2, 0x05, 3);
          VlanEntry entries[4];
          for (auto& e : entries) {
            e.valid = random() & 1;
            e.ports = random() & 0x0F;
            e.fid = random() & 0x7F;
          }
          ok = vlan_tab_entry_write(group, entries) == 1;
          VlanModel::Group wanted{};
          vlan_group_encode(entries, wanted.data());
          CheckGroupWrite(sw, ok, group, wanted, "vlan_tab_entry_write");
          break;
        }
        case kVlanSet: {
          // Read, change one VLAN, write back.
          MaybeBoxFault(random, 0xF2, random() % 2 ? 0x04 : 0x05, 3);
          VlanEntry set;
          set.vid = static_cast<uint16_t>(group * 4 + random() % 4);
          set.valid = random() & 1;
          set.ports = random() & 0x0F;
          set.fid = random() & 0x7F;
          ok = vlan_entry_set(set) == 1;
          CheckGroupWrite(sw, ok, group,
                          VlanModel::WithEntry(group, model.Get(group), set.vid, set.valid, set.ports, set.fid),
                          "vlan_entry_set");
          break;
        }
        case kDmacRead: {
          MaybeBoxFault(random, 0xF2, 0x02, 3);
          const uint16_t index = static_cast<uint16_t>(random() % 8);
          uint8_t entry[kDmacEntrySize];
          ok = dmac_tab_entry_read(index, entry) == 1;
          if (ok && std::vector<uint8_t>(entry, entry + sizeof entry) != sw.DmacEntry(index)) {
            std::snprintf(what, sizeof what, "dmac_tab_entry_read %u: not the box's entry", index);
            Wrong(what);
          }
          break;
        }
        case kMibRead: {
          MaybeBoxFault(random, 0xF2, 0x01, 3);
          const uint8_t port = static_cast<uint8_t>(1 + random() % 4);
          const MibCounterEntry& counter = portMibTables[0][random() % kMibCounterCount];
          const uint8_t request[3] = {port, static_cast<uint8_t>(counter.id), static_cast<uint8_t>(counter.id >> 8)};
          uint8_t answer[4];
          ok = send_req(1, 3, request, sizeof request, answer, sizeof answer) == 1;
          const uint32_t v = static_cast<uint32_t>(answer[0] | answer[1] << 8 | answer[2] << 16) |
                             static_cast<uint32_t>(answer[3]) << 24;
          if (ok && v != sw.Counter(port, counter.id)) {
            std::snprintf(what, sizeof what, "MIB counter %u/%u: %08X, box %08X", port, counter.id, v,
                          sw.Counter(port, counter.id));
            Wrong(what);
          }
          break;
        }
        default:
          break;
      }
      ++(ok ? counts.answered : counts.failed);
    }
  }
};

int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

struct DisconnectCounter : zolt::DeviceEventSink {
  std::atomic<int> disconnected{0};
  void PostDeviceDisconnected() override { ++disconnected; }
  void PostDeviceStatus() override {}
};

bool WaitFor(const std::atomic<int>& value, int wanted, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (value.load() < wanted) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--requests") o.requests = std::atol(v);
    else if (a == "--threads") o.threads = std::atoi(v);
    else if (a == "--second-ms") o.secondMs = std::atoi(v);
    else if (a == "--rate") o.rate = std::atof(v);
    else if (a == "--late") o.late = std::atoi(v);
    else if (a == "--replugs") o.replugs = std::atoi(v);
    else if (a == "--seed") o.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 0));
    else if (a == "--summary") o.summary = v;
    else return false;
  }
  return o.requests >= 0 && o.threads >= 1 && o.threads <= 16 && o.secondMs >= 1 && o.late >= 0 && o.replugs >= 0;
}

}  // namespace

int Main(int argc, char** argv) {
  Soak soak;
  if (!ParseOptions(argc, argv, soak.options)) {
    std::fprintf(stderr,
                 "usage: zq_link_soak [--requests N] [--threads T] [--second-ms MS] [--rate R] [--late N] "
                 "[--replugs N] [--seed S] [--summary FILE]\n");
    return 2;
  }
  const Options& o = soak.options;
  // The link prints "** send_req failed" for each failed table request: keep
  // standard output for the summary.
  std::fflush(stdout);
  const int keptStdout = dup(STDOUT_FILENO);
  const int devNull = open("/dev/null", O_WRONLY);
  if (devNull >= 0) {
    dup2(devNull, STDOUT_FILENO);
    close(devNull);
  }
  ZOLTDevice& device = ZOLTDevice::GetInstance();
  emu::EmulatedDriver& driver = emu::EmulatedDriver::Install();
  LineFaultDriver line(driver, o.seed);
  platform::SetDriver(&line);
  req_set_second_for_testing(std::chrono::milliseconds(o.secondMs));
  DisconnectCounter sink;
  device.SetOwner(&sink);

  emu::Box& box = driver.AddBox({});
  soak.box = &box;
  std::ostringstream out;
  if (device.Connect(box.Config().serialNumber) != zolt::kLinkOk) {
    std::fprintf(stderr, "link soak: cannot connect to the emulated box\n");
    return 1;
  }
  // Learned addresses and counters with values of their own.
  for (int i = 0; i < 8; ++i) {
    const uint8_t mac[6] = {0x02, 0x00, 0x5E, 0x10, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3)};
    box.Switch().AddLearned(mac, static_cast<uint8_t>(i), static_cast<uint8_t>(i % 5));
  }
  for (uint8_t port = 1; port <= 4; ++port) {
    for (size_t i = 0; i < kMibCounterCount; ++i) {
      const uint16_t id = portMibTables[0][i].id;
      box.Switch().SetCounter(port, id, 0x40000000u | (port << 16) | id);
    }
  }
  // VLAN groups each unlike the others, so that one taken for another shows.
  std::mt19937 random(o.seed);
  for (uint16_t g = 0; g < emu::SwitchModel::kVlanGroups; ++g) {
    VlanEntry entries[4];
    for (auto& e : entries) {
      e.valid = random() & 1;
      e.ports = random() & 0x0F;
      e.fid = random() & 0x7F;
    }
    VlanModel::Group bytes{};
    vlan_group_encode(entries, bytes.data());
    box.Switch().SetVlanGroup(g, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    soak.model.Set(g, VlanModel::Held(box.Switch(), g));
  }

  // ---- requests under faults ----
  const ReqStats before = req_stats();
  line.SetRate(o.rate);
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < o.threads; ++t) threads.emplace_back([&soak, t] { soak.Run(t); });
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  line.SetRate(0);
  box.ClearFaults();
  // Answers still on their way land before the model is compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(o.secondMs * 3 * 3));
  soak.CheckModel("after the random requests");

  // ---- late answers on purpose ----
  const auto lateStart = Clock::now();
  const LatePhase late = RunLateAnswers(box, line, soak.model, o.late, o.secondMs, random,
                                        [&soak](const std::string& w) { soak.Wrong(w); });
  const double lateSeconds = std::chrono::duration<double>(Clock::now() - lateStart).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(o.secondMs * 3 * 3));
  soak.CheckModel("after the late answers");
  const ReqStats after = req_stats();

  char line1[256];
  std::snprintf(line1, sizeof line1, "link soak: %ld requests in %d threads, %ld answered, %ld failed, %.1f s\n",
                soak.counts.requests.load(), o.threads, soak.counts.answered.load(), soak.counts.failed.load(),
                seconds);
  out << line1 << "box faults set:";
  for (int k = 0; k < kBoxFaultKinds; ++k) {
    out << (k ? ", " : " ") << kBoxFaultNames[k] << " " << soak.counts.boxFaults[k];
  }
  for (int dir = 0; dir < 2; ++dir) {
    out << (dir == 0 ? "\nline faults to the box:" : "\nline faults to the tool:");
    const std::vector<int> c = line.Counts(dir);
    for (int k = 0; k < kLineFaultKinds; ++k) out << (k ? ", " : " ") << LineFaultName(k) << " " << c[k];
  }
  out << "\nlink recovery: " << after.unfit - before.unfit << " answers not fitting, "
      << after.unwanted - before.unwanted << " answers nobody waited for, " << after.barriers - before.barriers
      << " barriers (" << after.barriersFailed - before.barriersFailed << " not echoed in time)\n";
  char line2[256];
  std::snprintf(line2, sizeof line2,
                "late answers: %d pairs planned, %d late answers came (after their request timed out, while a "
                "request of their kind waited); %d second requests answered, %.1f s\n",
                late.pairs, late.came, late.answered, lateSeconds);
  out << line2;
  // The phase tests the barrier and the answer checks only through the late
  // answers that came: on a loaded machine some pairs come in order, but a
  // run in which most did not proves nothing by its wrong values.
  const bool enoughLate = late.came * 2 >= late.pairs;
  if (!enoughLate) {
    out << "late answers: too few came to test the barrier: " << late.came << " of " << late.pairs
        << " planned, at least half needed\n";
  }
  for (const auto& w : soak.wrongSamples) out << "  wrong: " << w << "\n";

  // ---- unplug and replug ----
  // Without faults the answers come at once: the real time-outs keep a slow
  // (sanitizer) build from failing a connect for lack of time.
  req_set_second_for_testing(std::chrono::milliseconds(1000));
  bool replugOk = true;
  device.Disconnect();
  const int threadsBefore = ThreadCount();
  int reported = 0, reconnected = 0, answered = 0;
  const std::string serial = box.Config().serialNumber;
  if (device.Connect(serial) != zolt::kLinkOk) replugOk = false;
  for (int i = 0; i < o.replugs && replugOk; ++i) {
    const int was = sink.disconnected.load();
    driver.Unplug(serial);
    if (WaitFor(sink.disconnected, was + 1, std::chrono::milliseconds(3000))) ++reported;
    device.Disconnect();
    driver.Replug(serial);
    if (device.Connect(serial) == zolt::kLinkOk) ++reconnected;
    uint16_t value = 0;
    if (mdio_read(0x18, 0x02, &value) == kReqOk) ++answered;
  }
  device.Disconnect();
  const int handlesLeft = driver.OpenHandles();
  const int threadsLeft = ThreadCount() - threadsBefore;
  const int badCalls = driver.BadHandleCalls();
  replugOk = replugOk && reported == o.replugs && reconnected == o.replugs && answered == o.replugs &&
             handlesLeft == 0 && threadsLeft <= 0 && badCalls == 0;
  out << "replug: " << o.replugs << " cycles, " << reported << " disconnects reported, " << reconnected
      << " reconnects, " << answered << " requests answered; handles left " << handlesLeft << ", threads left "
      << std::max(threadsLeft, 0) << ", calls on closed handles " << badCalls << "\n";
  out << "wrong values accepted: " << soak.counts.wrong.load() << "\n";

  device.SetOwner(nullptr);
  platform::SetDriver(&driver);
  req_set_second_for_testing(std::chrono::milliseconds(1000));
  const std::string text = out.str();
  std::fflush(stdout);
  if (keptStdout >= 0) {
    dup2(keptStdout, STDOUT_FILENO);
    close(keptStdout);
  }
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  if (!o.summary.empty()) std::ofstream(o.summary) << text;
  // A link that answers almost nothing would pass the check trivially.
  const bool mostAnswered = soak.counts.answered.load() * 4 >= soak.counts.requests.load() * 3;
  return soak.counts.wrong.load() == 0 && replugOk && mostAnswered && enoughLate ? 0 : 1;
}

}  // namespace qelgui::soak

int main(int argc, char** argv) { return qelgui::soak::Main(argc, argv); }
