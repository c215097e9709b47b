// A box on the frame-layer hooks, without converter or receive thread: it
// decodes what the command layer sends and answers from a thread of its own
// through the real dispatcher, as the receive thread would.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "device/switchlib/hdlc.h"
#include "device/switchlib/request.h"
#include "device/zolt_device.h"

namespace qelgui::testing {

using Bytes = std::vector<uint8_t>;

class FakeBox {
 public:
  // Returns the answer message to a request, or nothing for silence.
  using Handler = std::function<std::optional<Bytes>(const Bytes& request)>;

  FakeBox() {
    zolt::ZOLTDevice::GetInstance();  // its constructor sets the hooks; ours replace them
    req_link_reset();                 // a new box: no barrier of an earlier test is pending
    instance_ = this;
    hdlc_byte_out = &FakeBox::OnByte;
    hdlc_wire_out = nullptr;  // every wire byte through OnByte
    responder_ = std::thread([this] { Serve(); });
  }
  ~FakeBox() {
    {
      std::lock_guard<std::mutex> lock(lock_);
      stop_ = true;
    }
    signal_.notify_all();
    responder_.join();
    hdlc_byte_out = nullptr;
    instance_ = nullptr;
  }

  void SetHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(lock_);
    handler_ = std::move(handler);
  }
  // The box echoes the link's barrier pings (sent after a time-out) by
  // itself unless told not to; the handler sees every other request.
  void SetEchoBarriers(bool echo) {
    std::lock_guard<std::mutex> lock(lock_);
    echoBarriers_ = echo;
  }
  // The handler's answers are wire bytes, fed to the link's frame receiver
  // (hdlc_rx_byte) as the receive thread would, instead of messages.
  void SetAnswersAsWire(bool wire) {
    std::lock_guard<std::mutex> lock(lock_);
    answersAsWire_ = wire;
  }
  static bool IsBarrierPing(const Bytes& r) {
    return r.size() == 10 && r[0] == 0xF0 && r[1] == 0x04 && r[8] == 0xB4 && r[9] == 0xFF;
  }
  // Every request the box decoded, barrier pings included.
  std::vector<Bytes> Requests() const {
    std::lock_guard<std::mutex> lock(lock_);
    return requests_;
  }
  Bytes Wire() const {
    std::lock_guard<std::mutex> lock(lock_);
    return wire_;
  }

 private:
  static void OnByte(uint8_t b) { instance_->Take(b); }
  static void OnFrame(void* self, const uint8_t* m, uint8_t n) {
    auto* box = static_cast<FakeBox*>(self);
    box->requests_.emplace_back(m, m + n);
    box->pending_.emplace_back(m, m + n);
  }
  void Take(uint8_t b) {
    bool frame;
    {
      std::lock_guard<std::mutex> lock(lock_);
      wire_.push_back(b);
      frame = receiver_.Feed(b, &FakeBox::OnFrame, this);
    }
    if (frame) signal_.notify_all();
  }
  void Serve() {
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      signal_.wait(lock, [this] { return stop_ || !pending_.empty(); });
      if (stop_) return;
      Bytes request = std::move(pending_.front());
      pending_.pop_front();
      Handler handler = handler_;
      const bool echoBarrier = echoBarriers_;
      const bool asWire = answersAsWire_;
      lock.unlock();
      if (echoBarrier && IsBarrierPing(request)) {
        Bytes echo = request;
        echo[0] = 0xF1;
        zolt::ZOLTDevice::DispatchFrame(echo.data(), static_cast<uint8_t>(echo.size()));
      } else if (handler) {
        if (auto answer = handler(request)) {
          if (asWire) {
            for (uint8_t b : *answer) hdlc_rx_byte(b);
          } else {
            zolt::ZOLTDevice::DispatchFrame(answer->data(), static_cast<uint8_t>(answer->size()));
          }
        }
      }
      lock.lock();
    }
  }

  static inline FakeBox* instance_ = nullptr;
  mutable std::mutex lock_;  // guards everything below
  std::condition_variable signal_;
  HdlcReceiver receiver_;
  Bytes wire_;
  std::vector<Bytes> requests_;
  std::deque<Bytes> pending_;
  Handler handler_;
  bool echoBarriers_ = true;
  bool answersAsWire_ = false;
  bool stop_ = false;
  std::thread responder_;
};

}  // namespace qelgui::testing
