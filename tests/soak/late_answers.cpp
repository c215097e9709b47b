/*
 * Runs the late-answer phase of the soak and keeps a model of what each VLAN group of the box must
 * hold. RunLateAnswers works one pair of requests at a time. It arms a one-shot delayed fault on
 * the box and sends a first request meant to time out. It notes when that request ended, then
 * sends a second request and checks its result against the box's state. Afterwards it asks the
 * line whether the late frame was read within that window, and clears the faults. Watching must be
 * on during the loop, and each pair first drains older frames with TakeRead so that only its own
 * frames are judged.
 */
#include "tests/soak/late_answers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "device/switchlib/commands.h"
#include "device/switchlib/dmac_mib.h"
#include "device/switchlib/request.h"
#include "device/switchlib/tables.h"

namespace qelgui::soak {

// Every group starts as seven zero bytes, since the vector value-initialises each array.
VlanModel::VlanModel() : groups_(emu::SwitchModel::kVlanGroups) {}

// Copies at most 7 bytes from the box: a shorter group leaves the remaining bytes zero and a
// longer one is cut.
VlanModel::Group VlanModel::Held(emu::SwitchModel& sw, uint16_t group) {
  const std::vector<uint8_t> bytes = sw.VlanGroup(group);
  Group g{};
  for (size_t i = 0; i < g.size() && i < bytes.size(); ++i) g[i] = bytes[i];
  return g;
}

// The slot is the VID's low two bits, so VID 2403 (group 600) replaces slot 3. The other three
// slots keep their decoded contents and are encoded back unchanged.
VlanModel::Group VlanModel::WithEntry(uint16_t group, const Group& bytes, uint16_t vid, uint8_t valid, uint8_t ports,
                                      uint8_t fid) {
  VlanEntry entries[4];
  vlan_group_decode(group, bytes.data(), entries);
  VlanEntry& e = entries[vid & 3];
  e.vid = vid;
  e.valid = valid;
  e.ports = ports;
  e.fid = fid;
  Group out{};
  vlan_group_encode(entries, out.data());
  return out;
}

// Accepts the box's bytes when they equal the model's old bytes or `wanted`. For any other bytes
// the model is left as it was, so the mismatch can still be reported.
bool VlanModel::Settle(emu::SwitchModel& sw, uint16_t group, const Group& wanted) {
  const Group held = Held(sw, group);
  if (held != groups_[group] && held != wanted) return false;
  groups_[group] = held;
  return true;
}

std::vector<uint16_t> VlanModel::Unlike(emu::SwitchModel& sw, uint16_t from, uint16_t to) const {
  std::vector<uint16_t> out;
  for (uint16_t g = from; g < to; ++g) {
    // Only groups whose box bytes differ from the model are listed, in ascending order.
    if (Held(sw, g) != groups_[g]) out.push_back(g);
  }
  return out;
}

namespace {

constexpr uint8_t kVlanTableId = 1;
enum PairKind { kSmiBarrier, kMdioMislabelled, kVlanSetBarrier, kMibBarrier };
// Mostly the cheap fixed commands; every fifth pair a table pair.
PairKind KindOf(int pair) {
  // Pairs 0 to 9 run smi, mdio, smi, mdio, vlan, mdio, smi, mdio, smi, mib: slot 4 of each five
  // alternates between VLAN and MIB.
  if (pair % 5 != 4) return pair % 2 == 0 ? kSmiBarrier : kMdioMislabelled;
  return (pair / 5) % 2 == 0 ? kVlanSetBarrier : kMibBarrier;
}

// Each fault is set to fire once (times 1). Its data and offset are the bytes that single it out
// from other requests of the same type and command.
emu::Fault Late(emu::Fault::Kind kind, uint8_t type, uint8_t command, int delayMs, std::vector<uint8_t> data,
                size_t offset) {
  emu::Fault f;
  f.kind = kind;
  f.type = type;
  f.command = command;
  f.times = 1;
  f.delayMs = delayMs;
  f.data = std::move(data);
  f.dataOffset = offset;
  return f;
}

// Little-endian: 0x11223344 becomes 44 33 22 11, the order in which a counter value is expected in
// the late answer.
std::vector<uint8_t> Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// The request is the port followed by the counter id, low byte first. Only a return of 1 counts as
// answered. When unanswered, the value comes from an answer buffer that started zeroed.
uint32_t ReadMib(uint8_t port, uint16_t id, bool* answered) {
  const uint8_t request[3] = {port, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
  uint8_t answer[4] = {};
  *answered = send_req(1, 3, request, sizeof request, answer, sizeof answer) == 1;
  // The top byte is cast before shifting because a promoted uint8_t shifted by 24 into an int
  // overflows for values of 0x80 and above.
  return static_cast<uint32_t>(answer[0] | answer[1] << 8 | answer[2] << 16) | static_cast<uint32_t>(answer[3]) << 24;
}

// True when the tool read the late answer (a frame that starts with `late`)
// after the first request had timed out and before the second one ended.
bool CameWhileWaited(const std::vector<LineFaultDriver::ReadFrame>& frames, const std::vector<uint8_t>& late,
                     std::chrono::steady_clock::time_point timedOut, std::chrono::steady_clock::time_point ended) {
  // Both time bounds are inclusive, and a frame shorter than `late` never matches.
  for (const auto& f : frames) {
    if (f.at >= timedOut && f.at <= ended && f.message.size() >= late.size() &&
        std::equal(late.begin(), late.end(), f.message.begin())) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The late delay is 1.5 times secondMs for a fixed command and 4.5 times for a table read. With
// secondMs 200 these are 300 ms and 900 ms.
LatePhase RunLateAnswers(emu::Box& box, LineFaultDriver& line, VlanModel& model, int pairs, int secondMs,
                         std::mt19937& random, const std::function<void(const std::string&)>& wrong) {
  using Clock = std::chrono::steady_clock;
  emu::SwitchModel& sw = box.Switch();
  LatePhase phase;
  char what[128];
  // The late answer comes half a time-out after the first request gave up,
  // while the second request still waits.
  const int fixedLate = secondMs * 3 / 2, tableLate = 3 * secondMs * 3 / 2;
  // Watching resets the frame receiver and drops any kept frames, so no half-read frame from
  // before the phase is counted.
  line.Watch(true);
  for (int i = 0; i < pairs; ++i) {
    ++phase.pairs;
    // Frames from earlier pairs are thrown away so CameWhileWaited judges only this pair's frames.
    line.TakeRead();  // what came before the pair
    bool timedOut = false, answered = false;
    std::vector<uint8_t> late;  // the late answer's first bytes
    Clock::time_point firstEnded;
    switch (KindOf(i)) {
      case kSmiBarrier: {
        // Register a lies in 0x40..0x5F and b in a+1..a+8, so b never equals a.
        const uint8_t a = static_cast<uint8_t>(0x40 + random() % 32), b = static_cast<uint8_t>(a + 1 + random() % 8);
        // The low byte of vb is always the low byte of va XOR 0xA5, so a late answer taken for b's
        // always shows as a wrong value.
        const uint16_t va = static_cast<uint16_t>(random()), vb = static_cast<uint16_t>(va ^ 0x5AA5);
        sw.SetRegister(0x06, a, va);
        sw.SetRegister(0x06, b, vb);
        // Only a request whose data at offset 0 is register a is stalled; the read of b goes
        // through at once.
        box.AddFault(Late(emu::Fault::Stall, 0xF0, 0x06, fixedLate, {a}, 0));
        // The late frame is expected to begin with register a and the low byte of va.
        late = {0xF1, 0x06, a, static_cast<uint8_t>(va)};
        uint8_t v = 0;
        // Only an explicit time-out counts. Any other failure leaves timedOut false, so the pair
        // adds nothing to `came`.
        timedOut = smi_read(a, &v) == kReqTimeout;
        firstEnded = Clock::now();
        answered = smi_read(b, &v) == kReqOk;
        // SMI values are compared on their low byte only.
        if (answered && v != (vb & 0xFF)) {
          std::snprintf(what, sizeof what, "smi_read %02X after a late answer: %02X, box %02X", b, v, vb & 0xFF);
          wrong(what);
        }
        break;
      }
      case kMdioMislabelled: {
        // The write's answer echoes register and value: labelled as a read's,
        // it reads as register a holding the value written.
        const uint8_t a = static_cast<uint8_t>(0x40 + random() % 32), b = static_cast<uint8_t>(a + 1 + random() % 8);
        // `written` differs from vb in both bytes, so the write's echo read as b's value is always
        // caught.
        const uint16_t vb = static_cast<uint16_t>(random()), written = static_cast<uint16_t>(vb ^ 0x5AA5);
        sw.SetRegister(0x06, b, vb);
        box.AddFault(Late(emu::Fault::Stall, 0xF0, 0x01, fixedLate, {0x06, a}, 0));
        // The write's delayed answer is also relabelled with command 0x02, which gives the F1 02
        // frame start expected below.
        emu::Fault label = Late(emu::Fault::WrongCommand, 0xF0, 0x01, 0, {0x06, a}, 0);
        label.value = 0x02;
        box.AddFault(label);
        late = {0xF1, 0x02, 0x06, a, static_cast<uint8_t>(written), static_cast<uint8_t>(written >> 8)};
        // The register is only written in the box when the write is handled, so b's value vb is
        // the one checked either way.
        timedOut = mdio_write(0x06, a, written) == kReqTimeout;
        firstEnded = Clock::now();
        uint16_t v = 0;
        answered = mdio_read(0x06, b, &v) == kReqOk;
        if (answered && v != vb) {
          std::snprintf(what, sizeof what, "mdio_read %02X after a late answer labelled as a read: %04X, box %04X", b,
                        v, vb);
          wrong(what);
        }
        break;
      }
      case kVlanSetBarrier: {
        // Read group g1 late, then set one VLAN of g2 (read, changed, written
        // back): g1's bytes taken for g2's would be written over g2.
        const uint16_t g1 = static_cast<uint16_t>(random() % 512), g2 = static_cast<uint16_t>(512 + random() % 512);
        // g1 lies in 0..511 and g2 in 512..1023, so the two groups never coincide. The stall
        // matches table 1 and g1 at data offset 4.
        box.AddFault(Late(emu::Fault::Stall, 0xF2, 0x04, tableLate,
                          {kVlanTableId, static_cast<uint8_t>(g1), static_cast<uint8_t>(g1 >> 8)}, 4));
        // The late answer is expected to carry g1's bytes as the box holds them now.
        const VlanModel::Group held = VlanModel::Held(sw, g1);
        late = {0xF3, 0x04};
        late.insert(late.end(), held.begin(), held.end());
        VlanEntry entries[4];
        // A return of 0 is taken as the time-out here.
        timedOut = vlan_tab_entry_read(g1, entries) == 0;
        firstEnded = Clock::now();
        VlanEntry set;
        // 4*g2 plus 0..3 keeps the VID inside group g2, e.g. g2 600 gives VIDs 2400 to 2403.
        set.vid = static_cast<uint16_t>(g2 * 4 + random() % 4);
        set.valid = 1;
        set.ports = static_cast<uint8_t>(random() & 0x0F);
        set.fid = static_cast<uint8_t>(random() & 0x7F);
        const VlanModel::Group wanted =
            VlanModel::WithEntry(g2, model.Get(g2), set.vid, set.valid, set.ports, set.fid);
        // `wanted` is built from the model's copy of g2, not from a read of the box, so g1's bytes
        // reaching the write show up as a difference.
        answered = vlan_entry_set(set) == 1;
        if (answered) model.Set(g2, wanted);
        // On success the box must hold exactly `wanted`. On failure it may hold either the old
        // group or `wanted`, and Settle decides.
        if ((answered && VlanModel::Held(sw, g2) != wanted) || (!answered && !model.Settle(sw, g2, wanted))) {
          std::snprintf(what, sizeof what, "vlan_entry_set %u after a late group read: the box holds another group",
                        set.vid);
          wrong(what);
          // The model is resynchronised to the box so one bad write is not reported again by later
          // checks.
          model.Set(g2, VlanModel::Held(sw, g2));
        }
        break;
      }
      case kMibBarrier: {
        // Port is 1 to 4.
        const uint8_t port = static_cast<uint8_t>(1 + random() % 4);
        const size_t first = random() % kMibCounterCount;
        // The offset is 1 to count-1, so second never equals first. For example, with count 10 and
        // first 9, an offset of 1 gives 0. This needs at least two counters.
        const size_t second = (first + 1 + random() % (kMibCounterCount - 1)) % kMibCounterCount;  // another one
        const uint16_t id1 = portMibTables[0][first].id, id2 = portMibTables[0][second].id;
        box.AddFault(Late(emu::Fault::Stall, 0xF2, 0x01, tableLate,
                          {port, static_cast<uint8_t>(id1), static_cast<uint8_t>(id1 >> 8)}, 4));
        late = {0xF3, 0x01};
        // The expected value is the counter as it stands when the fault is armed.
        const std::vector<uint8_t> value = Le32(sw.Counter(port, id1));
        late.insert(late.end(), value.begin(), value.end());
        bool firstAnswered = false;
        ReadMib(port, id1, &firstAnswered);
        timedOut = !firstAnswered;
        firstEnded = Clock::now();
        const uint32_t v = ReadMib(port, id2, &answered);
        if (answered && v != sw.Counter(port, id2)) {
          std::snprintf(what, sizeof what, "MIB counter %u/%u after a late one of counter %u: %08X, box %08X", port,
                        id2, id1, v, sw.Counter(port, id2));
          wrong(what);
        }
        break;
      }
    }
    const Clock::time_point secondEnded = Clock::now();
    // An answered second request adds 1, an unanswered one adds 0.
    phase.answered += answered;
    // A late frame is counted only when the first request really timed out and the frame was read
    // between its end and the second request's end.
    if (timedOut && CameWhileWaited(line.TakeRead(), late, firstEnded, secondEnded)) ++phase.came;
    box.ClearFaults();  // a fault whose request never went out (a barrier failed) goes too
  }
  line.Watch(false);
  return phase;
}

}  // namespace qelgui::soak
