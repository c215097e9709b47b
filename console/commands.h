// The console's command handlers. Each takes the argument text of its line
// (null when the line holds only the command word) and returns the
// command's result: 0 success, -1 a bad argument or a failure, or a code of
// the link passed on (22 no answer in time, 1 a driver or device failure).
#pragma once

#include <cstdint>

#include "console/console_io.h"

namespace qelgui::cli {

using CommandHandler = int (*)(const char* arg, const ConsoleIo& io);

// Link, registers and pins (commands_link.cpp).
int process_cmd_ping(const char* arg, const ConsoleIo& io);
int process_cmd_version(const char* arg, const ConsoleIo& io);
int process_cmd_sreg(const char* arg, const ConsoleIo& io);
int process_cmd_mreg(const char* arg, const ConsoleIo& io);
int process_cmd_power(const char* arg, const ConsoleIo& io);
int process_cmd_reset(const char* arg, const ConsoleIo& io);
int process_cmd_creset(const char* arg, const ConsoleIo& io);
int process_cmd_cbus(const char* arg, const ConsoleIo& io);
int process_cmd_wup(const char* arg, const ConsoleIo& io);
int process_cmd_echo(const char* arg, const ConsoleIo& io);
int process_cmd_hdlc(const char* arg, const ConsoleIo& io);
int process_cmd_canmode(const char* arg, const ConsoleIo& io);

// E2P and configuration lists (commands_e2p.cpp).
int process_cmd_eep(const char* arg, const ConsoleIo& io);
int process_cmd_cfg(const char* arg, const ConsoleIo& io);

// Mirroring, counters and tables (commands_tables.cpp).
int process_cmd_sniff(const char* arg, const ConsoleIo& io);
int process_cmd_mib(const char* arg, const ConsoleIo& io);
int process_cmd_mac(const char* arg, const ConsoleIo& io);
int process_cmd_ind_tab(const char* arg, const ConsoleIo& io);
int process_cmd_pvlan(const char* arg, const ConsoleIo& io);
int process_cmd_smac(const char* arg, const ConsoleIo& io);
int process_cmd_vlan(const char* arg, const ConsoleIo& io);

// The MDIO self-tests (commands_selftest.cpp): the number of failed tests.
int process_cmd_test(const char* arg, const ConsoleIo& io);
int mdio_test_list(const ConsoleIo& io);
// 100 reads that must all give expected; 0, or -1 at the first wrong one.
int mdio_reg_read_test(uint8_t phy, uint8_t reg, uint16_t expected, const ConsoleIo& io);
// 100 writes alternating second and first value, each read back; the
// register is left holding the first value. 0, or -1.
int mdio_reg_write_test(uint8_t phy, uint8_t reg, uint16_t first, uint16_t second, const ConsoleIo& io);

// The loop's own words (command_loop.cpp).
int process_cmd_port(const char* arg, const ConsoleIo& io);
int process_cmd_help(const char* arg, const ConsoleIo& io);
extern const char* const kHelpText;

}  // namespace qelgui::cli
