// The MDIO self-tests of the console's test command.
#include "console/commands.h"
#include "device/switchlib/commands.h"

namespace qelgui::cli {

namespace {

// Each test repeats its read or write this many times. The count in the error messages runs down
// from 99 to 0, so it gives the loops still left.
constexpr unsigned kLoops = 100;
// The switch's MDIO address in these tests; the PHY tests use 0x18 and 0x19.
constexpr uint8_t kSwitch = 0x06;

void Report(const ConsoleIo& io, const char* what, int rc) {
  std::fprintf(io.err, "%s %s\n", what, rc == 0 ? "passed" : "failed");
}

// A register the tests change, read before and written back after them.
struct Saved {
  uint8_t phy;
  uint8_t reg;
  uint16_t value = 0;
  // False when the read before the tests failed; such a register is not written back.
  bool read = false;
};

}  // namespace

int mdio_reg_read_test(uint8_t phy, uint8_t reg, uint16_t expected, const ConsoleIo& io) {
  // Stops at the first failed read or unexpected value.
  for (unsigned i = kLoops; i-- > 0;) {
    uint16_t value = 0;
    if (mdio_read(phy, reg, &value) != 0) {
      std::fprintf(io.err, "%s: mdio_read failed after %u loops, , phyad(%02X) regad(%02X)\n", "mdio_reg_read_test", i,
                   phy, reg);
      return -1;
    }
    if (value != expected) {
      std::fprintf(io.err, "%s read invalid value after %u loops (%04X != %04X), phyad(%02X) regad(%02X)\n",
                   "mdio_reg_read_test", i, value, expected, phy, reg);
      return -1;
    }
  }
  return 0;
}

int mdio_reg_write_test(uint8_t phy, uint8_t reg, uint16_t first, uint16_t second, const ConsoleIo& io) {
  for (unsigned i = kLoops; i-- > 0;) {
    // Odd counts write second and even counts write first. The first pass (i = 99) writes second
    // and the last (i = 0) writes first, which is what the register keeps.
    const uint16_t written = (i & 1) ? second : first;
    uint16_t value = 0;
    if (mdio_write(phy, reg, written) != 0 || mdio_read(phy, reg, &value) != 0) {
      std::fprintf(io.err, "%s: mdio_read failed after %u loops, , phyad(%02X) regad(%02X)\n", "mdio_reg_write_test",
                   i, phy, reg);
      return -1;
    }
    if (value != written) {
      std::fprintf(io.err, "%s read invalid value after %u loops (%04X != %04X), phyad(%02X) regad(%02X)\n",
                   "mdio_reg_write_test", i, value, written, phy, reg);
      return -1;
    }
  }
  return 0;
}

int mdio_test_list(const ConsoleIo& io) {
  // The write tests leave their registers changed: keep what they held.
  Saved saved[] = {{0x18, 0x00}, {0x19, 0x00}, {kSwitch, 0x22}};
  // A failed read only marks that register as not restorable; the tests still run.
  for (Saved& s : saved) s.read = mdio_read(s.phy, s.reg, &s.value) == 0;

  int failed = 0;
  // Reports each test and counts its failure. The command's result is that count, 0 to 6.
  auto run = [&](const char* what, int rc) {
    Report(io, what, rc);
    if (rc != 0) ++failed;
  };
  run("mdio_reg_read_test(0x18, 0x03, 0x5CC2, 100)", mdio_reg_read_test(0x18, 0x03, 0x5CC2, io));
  run("mdio_reg_read_test(0x19, 0x03, 0x5CC2, 100)", mdio_reg_read_test(0x19, 0x03, 0x5CC2, io));
  run("mdio_reg_read_test(0x06, 0x00, 0x95, 100)", mdio_reg_read_test(kSwitch, 0x00, 0x95, io));
  run("mdio_reg_write_test(0x18, 0x00, 0x200, 0x208, 100)", mdio_reg_write_test(0x18, 0x00, 0x200, 0x208, io));
  run("mdio_reg_write_test(0x19, 0x00, 0x200, 0x208, 100)", mdio_reg_write_test(0x19, 0x00, 0x200, 0x208, io));
  // ~0x06 in 8 bits is 0xF9: the label shows the expression, the call passes the byte.
  run("mdio_reg_write_test(0x06, 0x22, 0x06, ~0x06, 100)", mdio_reg_write_test(kSwitch, 0x22, 0x06, 0xF9, io));

  // Restoring runs after all six tests, whatever their outcome. A failed restore is reported but
  // not counted in the result.
  for (const Saved& s : saved) {
    if (!s.read) {
      std::fprintf(io.err, "test mdio: phyad(%02X) regad(%02X) could not be read before the test, not restored\n",
                   s.phy, s.reg);
    } else if (mdio_write(s.phy, s.reg, s.value) != 0) {
      std::fprintf(io.err, "test mdio: restoring phyad(%02X) regad(%02X) failed\n", s.phy, s.reg);
    }
  }
  std::fflush(io.err);
  return failed;
}

int process_cmd_test(const char* arg, const ConsoleIo& io) {
  // Only an argument matching "mdio" for at least two characters runs the tests; any other
  // argument, or none, returns 0.
  if (arg != nullptr && SamePrefix(arg, "mdio", 2)) return mdio_test_list(io);
  return 0;
}

}  // namespace qelgui::cli
