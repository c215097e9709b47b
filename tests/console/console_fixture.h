// Runs console command lines against a connected emulated box and catches
// what they print: the loop's streams are the process's standard output and
// error, redirected to files while a line runs, so that the command layer's
// own printing (hex dumps, listings, "** send_req failed") is caught too.
#pragma once

#include <string>
#include <vector>

#include "tests/device/switchlib/switch_fixture.h"
#include "tests/support/wire_frame.h"

namespace qelgui::testing {

struct Printed {
  std::string out;
  std::string err;
  int result = -2;   // the loop's last result afterwards
  std::string word;  // the loop's last command word
};

class ConsoleFixture : public SwitchFixture {
 public:
  // One line through the loop's splitting and dispatch (no prompt).
  Printed Line(const std::string& line);
  // Text read by the loop until its end, prompts included.
  Printed Input(const std::string& text);

  // Every byte the host wrote since the last ClearReceived.
  std::vector<uint8_t> Wire() const;
  void ClearWire();

  void AddFault(emu::Fault::Kind kind, int type, int command, std::vector<uint8_t> data = {},
                size_t dataOffset = 0, int times = 1, uint8_t value = 0);

  // One table row: a line -> standard output, standard error, result and
  // every message the box received.
  struct Case {
    std::string line;
    std::string out;
    std::string err;
    int result;
    std::vector<Bytes> sent;
  };
  void RunTable(const std::vector<Case>& cases);

 private:
  size_t wireMark_ = 0;
};

// Reads a file of the test folder.
std::string ReadTestFile(const std::string& name);
// Whether needle occurs in haystack.
bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle);

}  // namespace qelgui::testing
