// A model of the box's USB serial converter chip as the host sees it through
// libusb and libftdi1, for the real-converter backend's tests and benchmark.
//
// Bytes the chip's receiver takes from the line wait in its buffer and go to
// the host in 64-byte USB packets, each led by two status bytes: a packet
// leaves when it is full, or when the latency timer (restarted by every
// packet) runs out with bytes waiting; an idle chip sends a status-only packet
// every latency period. Packets go only into bulk-in transfers that the host
// has submitted, the oldest first; a transfer ends with a short packet or when
// full, and its completion reaches the host one USB time later (the cost of a
// bulk transfer). Writes behave as libftdi1's: each chunk is one bulk transfer
// of one USB time, and a time-out fails the whole write without a count.
//
// The chip runs on a virtual clock that the test moves on (Advance), or on
// the steady clock with a thread of its own. On the virtual clock every
// completion is handed to the host before the clock moves further, as if the
// host took no time.
#pragma once

#include <libusb-1.0/libusb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qelgui::emu {

class ChipModel {
 public:
  using Duration = std::chrono::nanoseconds;  // times are since the model was made
  enum class Clock { Virtual, Steady };
  static constexpr int kPacketSize = 64;
  static constexpr uint8_t kModemStatus = 0x01, kLineStatus = 0x60;  // the status bytes of an idle line

  ChipModel(Clock clock, std::chrono::microseconds usbTime);
  ~ChipModel();  // stops the chip's thread (steady clock)
  ChipModel(const ChipModel&) = delete;
  ChipModel& operator=(const ChipModel&) = delete;

  // ---- the line side ----
  // Bytes the chip's receiver has taken, now.
  void FromLine(const uint8_t* bytes, size_t count);
  void FromLine(const std::vector<uint8_t>& bytes) { FromLine(bytes.data(), bytes.size()); }
  // Where the host's written bytes go, in order, on the writer's thread.
  void SetLineSink(std::function<void(const uint8_t*, size_t)> sink);

  // ---- the host side, as libusb and libftdi1 reach it ----
  void SetLatency(std::chrono::milliseconds latency);
  int Submit(libusb_transfer* transfer);
  int Cancel(libusb_transfer* transfer);
  // Runs the callbacks of completed transfers on the calling thread, after
  // waiting up to `wait` for one.
  int HandleEvents(std::chrono::microseconds wait);
  // libftdi1's ftdi_write_data: size bytes in chunks of `chunk`; the count,
  // or -1 when a chunk fails (unplugged, or not taken within timeoutMs).
  int Write(const uint8_t* bytes, int size, int chunk, int timeoutMs);
  void PurgeRx();
  // Unplugged: every transfer in flight fails (no device), and so does
  // every later one.
  void Unplug();

  // ---- the test's side ----
  Duration Now();
  // Virtual clock: runs the chip for d.
  void Advance(Duration d);
  // Waits (bounded) until the host has taken every completed transfer.
  bool WaitDelivered(std::chrono::milliseconds bound = std::chrono::seconds(10));
  // The host controller's time-out, now, for every transfer in flight.
  void TimeOutTransfers();
  // The chip takes no more written bytes (a write then times out).
  void StallWrites(bool stalled);
  int TransfersInFlight();
  size_t Buffered();  // bytes waiting in the chip
  int Completions();  // transfers completed so far
  int LastTransferTimeoutMs();  // the time-out of the last transfer submitted

 private:
  struct Pending {
    libusb_transfer* transfer;
    Duration submitted;
  };
  struct Finishing {
    Duration due;
    libusb_transfer* transfer;
  };
  static constexpr Duration kNever = Duration::max();

  Duration SteadyNow() const;
  Duration NextEventLocked() const;
  Duration NextPacketLocked() const;
  void RunLocked(std::unique_lock<std::mutex>& lock, Duration until);
  void SendPacketLocked();
  void SettleLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds bound);
  void PumpLoop();

  const Clock clock_;
  const Duration usbTime_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

  std::mutex lock_;  // guards everything below
  std::condition_variable changed_;
  Duration now_{0};
  Duration latency_ = std::chrono::milliseconds(16);
  Duration lastPacket_{0};   // the latency timer restarts here
  Duration activeSince_{0};  // the oldest transfer has taken packets since
  std::deque<uint8_t> rx_;
  std::deque<Pending> pending_;      // submitted, taking packets in order
  std::deque<Finishing> finishing_;  // ended at the chip, completing
  std::deque<libusb_transfer*> done_;  // completed, for the host to take
  int delivering_ = 0;  // completions being handed to the host now
  int completions_ = 0;
  int lastTimeoutMs_ = -1;
  bool unplugged_ = false;
  bool writesStalled_ = false;
  bool quit_ = false;
  std::function<void(const uint8_t*, size_t)> sink_;
  std::thread pump_;  // steady clock only: runs the chip
};

}  // namespace qelgui::emu
