// The box's boot loader as the tool's flashing dialogue sees it (19200 Bd,
// XON/XOFF, lines ended by LF with an optional CR before it):
//   "UUUUUU"        -> the identification text and CR LF
//   ":<record>"     -> "*" for a well-formed record with a good checksum after
//                      "pf", "-" otherwise
//   any other line  -> the line and "+" ("pf" starts programming, "g" starts
//                      the firmware)
// Pure logic; the box calls it under its lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qelgui::emu {

class BootLoaderModel {
 public:
  BootLoaderModel(std::string ident, bool xoffBeforeAck);

  // The boot loader starts: line buffer empty, not programming. The program
  // memory keeps what earlier updates wrote.
  void Start();
  // One byte from the host; what the boot loader answers is appended to out.
  // Returns true when the line asked to start the firmware.
  bool Feed(uint8_t byte, std::string& out);

  const std::vector<uint8_t>& Image() const { return image_; }
  int RecordCount() const { return records_; }
  bool Programming() const { return programming_; }

  static constexpr size_t kMaxLine = 600;
  static constexpr uint32_t kMemorySize = 0x100000;  // addresses at or above are refused

 private:
  bool Line(const std::string& line, std::string& out);
  bool Record(const std::string& line);

  std::string ident_;
  bool xoffBeforeAck_;
  std::string line_;
  bool lineTooLong_ = false;
  bool programming_ = false;
  uint32_t base_ = 0;  // from the last segment or linear address record
  int records_ = 0;
  std::vector<uint8_t> image_;
};

}  // namespace qelgui::emu
