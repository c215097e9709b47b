#include "tests/soak/late_answers.h"

#include <cstdio>

#include "device/switchlib/commands.h"
#include "device/switchlib/dmac_mib.h"
#include "device/switchlib/request.h"
#include "device/switchlib/tables.h"

namespace qelgui::soak {

VlanModel::VlanModel() : groups_(emu::SwitchModel::kVlanGroups) {}

VlanModel::Group VlanModel::Held(emu::SwitchModel& sw, uint16_t group) {
  const std::vector<uint8_t> bytes = sw.VlanGroup(group);
  Group g{};
  for (size_t i = 0; i < g.size() && i < bytes.size(); ++i) g[i] = bytes[i];
  return g;
}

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

bool VlanModel::Settle(emu::SwitchModel& sw, uint16_t group, const Group& wanted) {
  const Group held = Held(sw, group);
  if (held != groups_[group] && held != wanted) return false;
  groups_[group] = held;
  return true;
}

std::vector<uint16_t> VlanModel::Unlike(emu::SwitchModel& sw, uint16_t from, uint16_t to) const {
  std::vector<uint16_t> out;
  for (uint16_t g = from; g < to; ++g) {
    if (Held(sw, g) != groups_[g]) out.push_back(g);
  }
  return out;
}

namespace {

constexpr uint8_t kVlanTableId = 1;
enum PairKind { kSmiInOrder, kMdioHeldAside, kVlanSetInOrder, kMibAfterVlanHeldAside };
// Mostly the cheap fixed commands; every fifth pair a table pair.
PairKind KindOf(int pair) {
  if (pair % 5 != 4) return pair % 2 == 0 ? kSmiInOrder : kMdioHeldAside;
  return (pair / 5) % 2 == 0 ? kVlanSetInOrder : kMibAfterVlanHeldAside;
}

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

}  // namespace

LatePhase RunLateAnswers(emu::Box& box, VlanModel& model, int pairs, int secondMs, std::mt19937& random,
                         const std::function<void(const std::string&)>& wrong) {
  emu::SwitchModel& sw = box.Switch();
  LatePhase phase;
  char what[128];
  // The late answer comes half a time-out after the first request gave up,
  // while the second request still waits.
  const int fixedLate = secondMs * 3 / 2, tableLate = 3 * secondMs * 3 / 2;
  for (int i = 0; i < pairs; ++i) {
    ++phase.pairs;
    ++phase.delayed;
    bool answered = false;
    switch (KindOf(i)) {
      case kSmiInOrder:
      case kMdioHeldAside: {
        const bool smi = KindOf(i) == kSmiInOrder;
        const uint8_t a = static_cast<uint8_t>(0x40 + random() % 32), b = static_cast<uint8_t>(a + 1 + random() % 8);
        const uint16_t va = static_cast<uint16_t>(random()), vb = static_cast<uint16_t>(va ^ 0x5AA5);
        sw.SetRegister(0x06, a, va);
        sw.SetRegister(0x06, b, vb);
        if (smi) {
          box.AddFault(Late(emu::Fault::Stall, 0xF0, 0x06, fixedLate, {a}, 0));
          uint8_t v = 0;
          smi_read(a, &v);
          answered = smi_read(b, &v) == kReqOk;
          if (answered && v != (vb & 0xFF)) {
            std::snprintf(what, sizeof what, "smi_read %02X after a late answer: %02X, box %02X", b, v, vb & 0xFF);
            wrong(what);
          }
        } else {
          box.AddFault(Late(emu::Fault::Delay, 0xF0, 0x02, fixedLate, {0x06, a}, 0));
          box.AddFault(Late(emu::Fault::Drop, 0xF0, 0x02, 0, {0x06, b}, 0));
          uint16_t v = 0;
          mdio_read(0x06, a, &v);
          answered = mdio_read(0x06, b, &v) == kReqOk;
          if (answered && v != vb) {
            std::snprintf(what, sizeof what, "mdio_read %02X after a late answer: %04X, box %04X", b, v, vb);
            wrong(what);
          }
        }
        break;
      }
      case kVlanSetInOrder: {
        // Read group g1 late, then set one VLAN of g2 (read, changed, written
        // back): g1's bytes taken for g2's would be written over g2.
        const uint16_t g1 = static_cast<uint16_t>(random() % 512), g2 = static_cast<uint16_t>(512 + random() % 512);
        box.AddFault(Late(emu::Fault::Stall, 0xF2, 0x04, tableLate,
                          {kVlanTableId, static_cast<uint8_t>(g1), static_cast<uint8_t>(g1 >> 8)}, 4));
        VlanEntry entries[4];
        vlan_tab_entry_read(g1, entries);
        VlanEntry set;
        set.vid = static_cast<uint16_t>(g2 * 4 + random() % 4);
        set.valid = 1;
        set.ports = static_cast<uint8_t>(random() & 0x0F);
        set.fid = static_cast<uint8_t>(random() & 0x7F);
        const VlanModel::Group wanted =
            VlanModel::WithEntry(g2, model.Get(g2), set.vid, set.valid, set.ports, set.fid);
        answered = vlan_entry_set(set) == 1;
        if (answered) model.Set(g2, wanted);
        if ((answered && VlanModel::Held(sw, g2) != wanted) || (!answered && !model.Settle(sw, g2, wanted))) {
          std::snprintf(what, sizeof what, "vlan_entry_set %u after a late group read: the box holds another group",
                        set.vid);
          wrong(what);
          model.Set(g2, VlanModel::Held(sw, g2));
        }
        break;
      }
      case kMibAfterVlanHeldAside: {
        const uint16_t g = static_cast<uint16_t>(random() % 1024);
        box.AddFault(Late(emu::Fault::Delay, 0xF2, 0x04, tableLate,
                          {kVlanTableId, static_cast<uint8_t>(g), static_cast<uint8_t>(g >> 8)}, 4));
        box.AddFault(Late(emu::Fault::Drop, 0xF2, 0x01, 0, {}, 0));
        VlanEntry entries[4];
        vlan_tab_entry_read(g, entries);
        const uint8_t port = static_cast<uint8_t>(1 + random() % 4);
        const uint16_t id = portMibTables[0][random() % kMibCounterCount].id;
        const uint8_t request[3] = {port, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
        uint8_t answer[4];
        answered = send_req(1, 3, request, sizeof request, answer, sizeof answer) == 1;
        const uint32_t v = static_cast<uint32_t>(answer[0] | answer[1] << 8 | answer[2] << 16) |
                           static_cast<uint32_t>(answer[3]) << 24;
        if (answered && v != sw.Counter(port, id)) {
          std::snprintf(what, sizeof what, "MIB counter %u/%u after a late VLAN read: %08X, box %08X", port, id, v,
                        sw.Counter(port, id));
          wrong(what);
        }
        break;
      }
    }
    phase.answered += answered;
    box.ClearFaults();  // a fault whose request never went out (a barrier failed) goes too
  }
  return phase;
}

}  // namespace qelgui::soak
