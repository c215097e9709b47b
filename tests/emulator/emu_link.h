// A bare host end for the emulator tests: opens a converter through the
// driver interface, sends framed messages and collects the decoded answers
// and raw text, without the tool's link code.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "device/switchlib/hdlc.h"
#include "emulator/emulator.h"
#include "platform/event.h"
#include "platform/ftdi_driver.h"

namespace qelgui::emu::testing {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// How long a wait for something that must come may last. What comes returns
// the wait at once; the length only keeps a crowded machine, where the box's
// timer thread (trace, late answers) may run late, from failing a test.
constexpr std::chrono::milliseconds kComes = 10s;

inline platform::FtdiDriver& Drv() { return platform::Driver(); }

class HostEnd {
 public:
  HostEnd() { receiver_.Reset(); }
  ~HostEnd() { Close(); }

  platform::FtStatus Open(const std::string& serial, uint32_t baud = 230400, uint16_t flow = platform::kFtFlowNone) {
    platform::FtStatus s = Drv().OpenEx(serial, platform::kFtOpenBySerialNumber, &handle_);
    if (s != platform::kFtOk) {
      handle_ = nullptr;
      return s;
    }
    Drv().SetEventNotification(handle_, 7, &event_);
    Drv().SetFlowControl(handle_, flow, 0x11, 0x13);
    return Drv().SetBaudRate(handle_, baud);
  }
  void Close() {
    if (handle_ != nullptr) Drv().Close(handle_);
    handle_ = nullptr;
  }
  platform::FtHandle Handle() const { return handle_; }
  platform::AutoResetEvent& Event() { return event_; }

  platform::FtStatus Write(const Bytes& bytes) {
    uint32_t written = 0;
    return Drv().Write(handle_, bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
  }
  platform::FtStatus Write(const std::string& text) { return Write(Bytes(text.begin(), text.end())); }
  platform::FtStatus Send(const Bytes& message) {
    Bytes wire(hdlc_max_encoded(message.size()));
    wire.resize(hdlc_encode(message.data(), static_cast<uint8_t>(message.size()), wire.data()));
    return Write(wire);
  }

  // Everything readable now, appended to the raw log and fed to the decoder.
  platform::FtStatus Pump() {
    uint32_t rx = 0;
    platform::FtStatus s = Drv().GetQueueStatus(handle_, &rx);
    if (s != platform::kFtOk || rx == 0) return s;
    Bytes buffer(rx);
    uint32_t read = 0;
    s = Drv().Read(handle_, buffer.data(), rx, &read);
    if (s != platform::kFtOk) return s;
    buffer.resize(read);
    raw_.insert(raw_.end(), buffer.begin(), buffer.end());
    for (uint8_t b : buffer) receiver_.Feed(b, &HostEnd::Sink, this);
    return s;
  }

  // The next decoded message, waiting up to timeout; empty when none came.
  Bytes Receive(std::chrono::milliseconds timeout = kComes) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (Pump() != platform::kFtOk) return {};
      if (!messages_.empty()) {
        Bytes m = messages_.front();
        messages_.pop_front();
        return m;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return {};
      event_.Wait(std::min<std::chrono::milliseconds>(
          20ms, std::chrono::duration_cast<std::chrono::milliseconds>(end - now) + 1ms));
    }
  }
  Bytes Request(const Bytes& message, std::chrono::milliseconds timeout = kComes) {
    EXPECT_EQ(Send(message), platform::kFtOk);
    return Receive(timeout);
  }
  // No message within the time.
  bool Quiet(std::chrono::milliseconds time = 150ms) { return Receive(time).empty(); }

  // Raw text until it contains `until` or the time is over.
  std::string ReadText(const std::string& until, std::chrono::milliseconds timeout = kComes) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      Pump();
      std::string text(raw_.begin(), raw_.end());
      if ((!until.empty() && text.find(until) != std::string::npos) || std::chrono::steady_clock::now() >= end) {
        raw_.clear();
        return text;
      }
      event_.Wait(10ms);
    }
  }
  Bytes& Raw() { return raw_; }
  size_t Pending() const { return messages_.size(); }

 private:
  static void Sink(void* context, const uint8_t* message, uint8_t length) {
    static_cast<HostEnd*>(context)->messages_.emplace_back(message, message + length);
  }

  platform::FtHandle handle_ = nullptr;
  platform::AutoResetEvent event_;
  HdlcReceiver receiver_;
  std::deque<Bytes> messages_;
  Bytes raw_;
};

}  // namespace qelgui::emu::testing
