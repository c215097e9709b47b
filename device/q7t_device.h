// The boot loader's text dialogue (19200 Bd, XON/XOFF) on top of the converter.
#pragma once

#include <mutex>
#include <string>

#include "device/d2xx.h"

namespace qelgui::q7t {

constexpr int kBootOk = 0;
constexpr int kBootDriverFailure = 1;
constexpr int kBootNoAnswer = 2;

class Q7tDevice : public D2XX {
 public:
  ~Q7tDevice() override = default;

  int Identify();                          // 0, 1 or 2 (see GetLastError)
  int Command(const std::string& text);    // 0 or 1
  int StartProgramming();                  // "pf": 0 or 1
  int SendRaw(const std::string& line);    // 0 accepted, 1 otherwise
  bool StartFirmware();                    // "g": false on success
  std::string GetLastError() const;

 private:
  mutable std::mutex errorLock_;  // guards lastError_
  std::string lastError_;
};

}  // namespace qelgui::q7t
