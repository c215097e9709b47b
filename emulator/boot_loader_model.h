// The box's boot loader as the tool's flashing dialogue sees it (19200 Bd,
// XON/XOFF, lines ended by LF with an optional CR before it):
//   "UUUUUU"        -> the identification text and CR LF
//   "pf"            -> XOFF, "pf+": program memory cleared, programming on
//   ":<record>"     -> "*" for a record that the boot loader's own parser
//                      takes (after "pf"), "-" otherwise: it takes data,
//                      end and extended segment address records (types 00,
//                      01, 02) within the 256 KiB of program memory
//   any other line  -> the line and "+" ("g" starts the firmware)
// The boot loader parses records itself, independently of the tool's codec,
// so that a fault in one cannot hide in the other. Faults (BootFaults) make
// it silent or refuse chosen lines. Pure logic; the box calls it under its
// lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/emulator.h"

namespace qelgui::emu {

class BootLoaderModel {
 public:
  BootLoaderModel(std::string ident, bool xoffBeforeAck);

  // The boot loader starts: line buffer empty, not programming. The program
  // memory keeps what earlier updates wrote.
  void Start();
  void SetFaults(const BootFaults& faults) { faults_ = faults; }
  const BootFaults& Faults() const { return faults_; }
  // One byte from the host; what the boot loader answers at once is
  // appended to out, what it answers a little later (after the host's next
  // read) to later. Returns true when the line asked to start the firmware.
  bool Feed(uint8_t byte, std::string& out, std::string& later);

  const std::vector<uint8_t>& Image() const { return image_; }
  int RecordCount() const { return records_; }
  bool Programming() const { return programming_; }

  // The firmware version that a flashed image carries: the four bytes (as
  // the firmware sends them) after the tag "ZQFW". False when there is none.
  static bool FindFirmwareVersion(const std::vector<uint8_t>& image, uint8_t version[4]);

  static constexpr size_t kMaxLine = 600;
  // The box's program memory: a record that writes at or above it is refused.
  static constexpr uint32_t kMemorySize = 0x40000;

 private:
  bool Line(const std::string& line, std::string& out, std::string& later);
  bool Record(const std::string& line);

  std::string ident_;
  bool xoffBeforeAck_;
  BootFaults faults_;
  std::string line_;
  bool lineTooLong_ = false;
  bool programming_ = false;
  uint32_t base_ = 0;  // from the last extended segment address record
  int records_ = 0;
  int recordLines_ = 0;  // record lines received since "pf"
  std::vector<uint8_t> image_;
};

}  // namespace qelgui::emu
