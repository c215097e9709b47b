// The soak's late-answer phase and its model of the box's VLAN table.
//
// Late answers are what the link's barrier and answer checks exist for, and
// random faults make too few of them. This phase makes them on purpose, one
// pair of requests at a time: the first request's answer comes after its
// time-out, while the second request, of the kind the late answer names, is
// waiting. The box answers in order, so the second request's answer (and
// its barrier's echo) comes after the late one.
//   - The barrier keeps the late answer out: an SMI read of another
//     register, a VLAN read-modify-write of another group after a late group
//     read, a MIB counter read after a late one of another counter. Nothing
//     in these answers tells one register, group or counter from another.
//   - The answer checks keep it out: the late answer of an MDIO write comes
//     labelled as an MDIO read's (the box mislabels it), while an MDIO read of
//     another register waits; only the register echo tells them apart. The
//     barrier cannot help: the read had no time-out of its own.
// Without the defence such a pair shows a wrong value or a wrong group. The
// kinds come in a fixed order; the seed picks registers, groups, counters
// and values only, so a build without the barrier or the answer checks
// shows the same number of wrong values here on every seed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "emulator/emulator.h"
#include "tests/soak/line_faults.h"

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
  int pairs = 0;     // pairs planned (and run)
  int came = 0;      // late answers the tool read after their request had timed out, before the second one ended
  int answered = 0;  // second requests that were answered
};

// Runs `pairs` pairs; every wrong value or group goes to wrong(). The line
// (its damage off) tells when the tool read each late answer.
LatePhase RunLateAnswers(emu::Box& box, LineFaultDriver& line, VlanModel& model, int pairs, int secondMs,
                         std::mt19937& random, const std::function<void(const std::string&)>& wrong);

}  // namespace qelgui::soak
