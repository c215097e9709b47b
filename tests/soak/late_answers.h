// The soak's late-answer phase and its model of the box's VLAN table.
//
// Late answers are what the link's barrier and answer checks exist for, and
// random faults make too few of them. This phase makes them on purpose, one
// pair of requests at a time: the first request's answer comes after its
// time-out, and the second request, on the same context and for another
// register, group or counter, is waiting when it comes.
//   - In order (the box stalls): the second request's barrier keeps the late
//     answer out. SMI reads and VLAN read-modify-writes: nothing in their
//     answers tells one register or group from another.
//   - Held aside (the box answers the barrier and holds back only the one
//     answer), and the second request's own answer is lost: the answer checks
//     keep the late answer out. MDIO reads (the register echo) and a MIB
//     counter read after a VLAN group read (the command byte).
// Without either defence such a pair shows a wrong value or a wrong group.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "emulator/emulator.h"

namespace qelgui::soak {

// What each VLAN group of the box must hold, as its 7 wire bytes.
class VlanModel {
 public:
  using Group = std::array<uint8_t, 7>;
  VlanModel();
  const Group& Get(uint16_t group) const { return groups_[group]; }
  void Set(uint16_t group, const Group& bytes) { groups_[group] = bytes; }
  // The model's group with one VLAN slot replaced.
  static Group WithEntry(uint16_t group, const Group& bytes, uint16_t vid, uint8_t valid, uint8_t ports,
                         uint8_t fid);
  // After a write that reported failure the box may hold either the old or
  // the new group: takes what it holds if it is one of them; false otherwise.
  bool Settle(emu::SwitchModel& sw, uint16_t group, const Group& wanted);
  // Groups from..to-1 the box holds otherwise than the model says.
  std::vector<uint16_t> Unlike(emu::SwitchModel& sw, uint16_t from, uint16_t to) const;
  static Group Held(emu::SwitchModel& sw, uint16_t group);

 private:
  std::vector<Group> groups_;
};

struct LatePhase {
  int pairs = 0;
  int delayed = 0;   // answers the box made late
  int answered = 0;  // second requests that were answered
};

// Runs `pairs` pairs; every wrong value or group goes to wrong().
LatePhase RunLateAnswers(emu::Box& box, VlanModel& model, int pairs, int secondMs, std::mt19937& random,
                         const std::function<void(const std::string&)>& wrong);

}  // namespace qelgui::soak
