// A model of the box's USB serial converter chip as the host sees it through
// libusb and libftdi1, for the real-converter backend's tests and benchmark.
//
// Bytes the chip's receiver takes from the line wait in its buffer and go to
// the host in USB packets of the chip's size (64 bytes on a full-speed chip,
// 512 on a high-speed one), each led by two status bytes: a packet
// leaves when it is full, or when the latency timer (restarted by every
// packet) runs out with bytes waiting; an idle chip sends a status-only packet
// every latency period. Packets go only into bulk-in transfers that the host
// has submitted, the oldest first; a transfer ends with a short packet or when
// full, and its completion reaches the host one USB time later (the cost of a
// bulk transfer). Writes behave as libftdi1's: each chunk is one bulk transfer
// of one USB time, and a time-out fails the whole write without a count.
//
// Faults of the bus and of the chip can be injected while it is present: a
// transaction error, a babble (overflow) and a halted (stalled) endpoint,
// each as a real host controller reports it (see Fault).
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
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace qelgui::emu {

class ChipModel {
 public:
  using Duration = std::chrono::nanoseconds;  // times are since the model was made
  enum class Clock { Virtual, Steady };
  static constexpr int kFullSpeedPacket = 64;   // 232R, 2232C: a full-speed bulk endpoint
  static constexpr int kHighSpeedPacket = 512;  // 2232H, 4232H, 232H on a high-speed port
  static constexpr uint8_t kModemStatus = 0x01, kLineStatus = 0x60;  // the status bytes of an idle line

  // What a packet meets on its way to the host.
  enum class Fault {
    // A transaction error (a bad CRC, a lost handshake): the transfer taking
    // the packet ends with LIBUSB_TRANSFER_ERROR holding the packets it took
    // before. The packet was not acknowledged: the chip sends it again.
    Error,
    // The chip babbles: the transfer ends with LIBUSB_TRANSFER_OVERFLOW and
    // holds, after its whole packets, the part of the packet that fitted
    // (actual_length counts it). Not acknowledged either: sent again.
    Overflow,
    // The endpoint halts: the transfer ends with LIBUSB_TRANSFER_STALL, and
    // so does every other one submitted, one USB time apart, and every one
    // submitted later, until the host clears the halt. The chip keeps its
    // bytes.
    Stall,
  };

  ChipModel(Clock clock, std::chrono::microseconds usbTime, int packetSize = kFullSpeedPacket);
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
  // libusb_clear_halt on the chip's bulk-in endpoint.
  int ClearHalt();
  // Unplugged: every transfer in flight fails with `status` (no device, or
  // what the host controller saw as the device dropped off: an error, a
  // stall, an overflow), and every later submit and halt clearing fails for
  // no device.
  void Unplug(libusb_transfer_status status = LIBUSB_TRANSFER_NO_DEVICE);

  // ---- the test's side ----
  int PacketSize() const { return packetSize_; }
  // After `passing` more packets have gone through, the next `count` meet
  // the fault (for a stall: a halt each, which fails every transfer
  // submitted).
  void FailPackets(Fault fault, int count = 1, int passing = 0);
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
  // Waits (bounded) until the host has `count` transfers submitted (their
  // completions not yet taken) and the endpoint is not halted: its reading
  // has settled after a failure.
  bool WaitSubmitted(int count, std::chrono::milliseconds bound = std::chrono::seconds(10));
  size_t Buffered();  // bytes waiting in the chip
  int Completions();  // transfers completed so far
  int FailedTransfers();  // ended with an error, an overflow or a stall
  int LastTransferTimeoutMs();  // the time-out of the last transfer submitted
  bool Halted();
  int HaltsCleared();
  // Transfers the host still had submitted when it last cleared a halt: the
  // host is to take them back first (-1: no halt cleared yet).
  int SubmittedAtClearHalt();
  // Cancels of a transfer that was not in flight: never submitted, or its
  // completion handed over and not submitted again.
  int StrayCancels();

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
  void FailPacketLocked(Fault fault);
  void FinishLocked(libusb_transfer* t, libusb_transfer_status status, Duration due);
  void SettleLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds bound);
  void PumpLoop();

  const Clock clock_;
  const Duration usbTime_;
  const int packetSize_;
  const int payload_;  // data bytes in a full packet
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
  // Submissions of each transfer whose completion has not yet been handed
  // over (the callback returned).
  std::map<libusb_transfer*, int> outstanding_;
  int completions_ = 0;
  int failedTransfers_ = 0;
  int lastTimeoutMs_ = -1;
  Fault fault_ = Fault::Error;
  int faultsLeft_ = 0;  // packets still to meet fault_
  int passing_ = 0;     // packets to go through before them
  bool halted_ = false;
  int haltsCleared_ = 0;
  int submittedAtClearHalt_ = -1;
  int strayCancels_ = 0;
  bool unplugged_ = false;
  bool writesStalled_ = false;
  bool quit_ = false;
  std::function<void(const uint8_t*, size_t)> sink_;
  std::thread pump_;  // steady clock only: runs the chip
};

}  // namespace qelgui::emu
