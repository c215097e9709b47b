/*
 * Speaks the boot loader's text dialogue over the converter. Identify sends runs of 'U' characters
 * until one of the known greetings arrives. Command sends a line and expects the answer to start
 * with that line followed by '+'. SendRaw writes a line and waits on the converter's notification
 * event for an acceptance. The calls write, then poll or wait with fixed sleeps, and the last
 * error text is kept under its own lock.
 */
#include "device/q7t_device.h"

#include <chrono>

#include "platform/clock.h"

namespace qelgui::q7t {

using platform::SleepMs;

namespace {
constexpr char kXoff = 0x13;
const char* const kIdentTexts[] = {"Vornelt-RX9000 CAN v", "q7t4n v", "ZOLT_Quillon"};

int WriteText(D2XX& d, const std::string& text) {
  return d.Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}
}  // namespace

std::string Q7tDevice::GetLastError() const {
  std::lock_guard<std::mutex> lock(errorLock_);
  return lastError_;
}

int Q7tDevice::Identify() {
  if (Purge(platform::kFtPurgeRx | platform::kFtPurgeTx) != 0) return kBootDriverFailure;
  SleepMs(100);
  std::string answer;
  // Up to 20 probes 100 ms apart, about 2 s in all, stopping at the first non-empty read.
  for (int probe = 0; probe < 20 && answer.empty(); ++probe) {
    if (WriteText(*this, "UUUUUU\r\n") != 0) return kBootDriverFailure;
    SleepMs(100);
    if (ReadAvailable(answer) != 0) return kBootDriverFailure;
  }
  std::lock_guard<std::mutex> lock(errorLock_);
  if (answer.empty()) {
    lastError_ = "No Data received";
    return kBootNoAnswer;
  }
  for (const char* ident : kIdentTexts) {
    if (answer.find(ident) != std::string::npos) {
      std::string rest;
      // Reads and drops whatever followed the greeting, so it does not precede the next command's
      // answer.
      ReadAvailable(rest);
      return kBootOk;
    }
  }
  lastError_ = "Unexpected Data received: " + answer;
  return kBootNoAnswer;
}

int Q7tDevice::Command(const std::string& text) {
  const std::string expected = text + "+";
  Purge(platform::kFtPurgeRx);
  if (WriteText(*this, text) != 0 || WriteText(*this, "\r\n") != 0) return 1;
  std::string answer;
  for (int i = 0; i < 5 && answer.empty(); ++i) {
    SleepMs(50);
    if (ReadAvailable(answer) != 0) return 1;
  }
  // Only the first XOFF in the answer is removed before comparing; e.g. for "g", an answer of "g",
  // XOFF, "+" becomes "g+" and matches.
  const auto xoff = answer.find(kXoff);
  if (xoff != std::string::npos) answer.erase(xoff, 1);
  return answer.compare(0, expected.size(), expected) == 0 ? 0 : 1;
}

int Q7tDevice::StartProgramming() {
  if (Command("pf") != 0) return 1;
  std::string discard;
  return ReadAvailable(discard) != 0 ? 1 : 0;
}

int Q7tDevice::SendRaw(const std::string& line) {
  // A signal left from an earlier line must not stand in for this line's answer.
  platform::AutoResetEvent* event = NotificationEvent();
  if (event != nullptr) event->Reset();
  if (WriteText(*this, line) != 0) return 1;
  // Collect until the boot loader has accepted ("*") or refused ("-") the
  // line, or 200 ms have passed; anything but an acceptance is a failure.
  const uint32_t start = platform::TickMs();
  std::string answer;
  for (;;) {
    const uint32_t elapsed = platform::TickMs() - start;
    // Without a notification event nothing can be waited for, so the line counts as not accepted.
    if (elapsed >= 200 || event == nullptr) break;
    if (!event->Wait(std::chrono::milliseconds(200 - elapsed))) break;
    std::string more;
    if (ReadAvailable(more) != 0) return 1;
    answer += more;
    if (answer.find('-') != std::string::npos) return 1;
    if (answer.find('*') != std::string::npos) {
      SleepMs(100);
      return 0;
    }
  }
  return 1;
}

bool Q7tDevice::StartFirmware() { return Command("g") != 0; }

}  // namespace qelgui::q7t
