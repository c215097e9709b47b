// MAC address texts as a user types them, with what the Static MAC Address
// tab and the console's smac make of them: one table for the reader itself,
// the tab against the box and the console against the box. The tab splits at
// ":", "-", "_", blank, tab, ",", "." and "#" and passes over empty pieces;
// the console's address is the last piece of its line, ":" between octets.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

namespace qelgui::testing {

struct MacTextCase {
  const char* text;
  const char* address;  // as the tab shows it; null: refused by both
  bool console;         // the console takes it as well (the same address)
};

inline constexpr MacTextCase kMacTextCases[] = {
    // A piece above FF, or a seventh piece: cut to fit, it would be another
    // address.
    {"001122334455", nullptr, false},
    {"0011.2233.4455", nullptr, false},
    {"00:11:22:33:44:55:66", nullptr, false},
    {"00:11:22:33:44:55:00", nullptr, false},
    {"00-11-22-33-44-55-66", nullptr, false},
    {"00:11:22:33:44:55:zz", nullptr, false},
    {"a.b_c d\te,f#0", nullptr, false},
    {"100:1", nullptr, false},
    {"0x100", nullptr, false},
    {"123:4567", nullptr, false},
    {"ffffffffffffffffffff01", nullptr, false},
    // Fewer than six pieces, one of them wider than two digits: groups of
    // octets, whose zeros would shift the octets after them. (The
    // configuration-file test loads every case into one 32-row table.)
    {"0000.0000.00ff", nullptr, false},
    {"0000:0000:00ff", nullptr, false},
    // A piece that is not hexadecimal.
    {"00:zz", nullptr, false},
    {"zz", nullptr, false},
    {"00:11:22:33:44:5g", nullptr, false},
    {"0x", nullptr, false},
    {"+1", nullptr, false},
    {"1 +2", nullptr, false},
    // Taken by both: fewer than six pieces of two digits at most, "0x",
    // leading zeros in six pieces.
    {"80:01:02:03:04:05", "80:01:02:03:04:05", true},
    {"0:1:2:3:4:5", "00:01:02:03:04:05", true},
    {"80:01:02:03:04", "80:01:02:03:04:00", true},
    {"ab", "AB:00:00:00:00:00", true},
    {"0x1A:0XfF", "1A:FF:00:00:00:00", true},
    {"000A:0x00ff:0000000000000000000001:3:4:5", "0A:FF:01:03:04:05", true},
    {"ff:FF:0xff:0XFF:00ff:0x0ff", "FF:FF:FF:FF:FF:FF", true},
    // The tab's other separators and empty pieces; on the console's line a
    // blank, "," or "." ends the address and "-", "_" or "#" are no separators.
    {"00-1b-21", "00:1B:21:00:00:00", false},
    {"00.11.22.33.44.55", "00:11:22:33:44:55", false},
    {"00 11 22 33 44 55", "00:11:22:33:44:55", false},
    {"::12::34", "12:34:00:00:00:00", false},
    {"a.b_c d\te,f", "0A:0B:0C:0D:0E:0F", false},
    {"1 -2", "01:02:00:00:00:00", false},
};

// An address in the tables' form as its six octets, first octet first.
inline std::array<uint8_t, 6> MacOctets(const char* address) {
  unsigned o[6] = {};
  std::sscanf(address, "%2x:%2x:%2x:%2x:%2x:%2x", &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
  std::array<uint8_t, 6> octets{};
  for (int i = 0; i < 6; ++i) octets[i] = static_cast<uint8_t>(o[i]);
  return octets;
}

}  // namespace qelgui::testing
