// The serial line between the tool and the emulated box, damaging frames at
// random in both directions: a driver put in front of the emulated driver.
// Frames are found by their flags; a damaged frame is one the frame check
// always catches (one byte changed, or cut off by an abort sequence), so
// only the link's recovery is tested, not the check's odds.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "device/switchlib/hdlc.h"
#include "tests/support/forwarding_driver.h"

namespace qelgui::soak {

enum LineFault { kLineDrop, kLineCorrupt, kLineCut, kLineGarbage, kLineFaultKinds };
const char* LineFaultName(int kind);

class LineFaultDriver : public testing::ForwardingDriver {
 public:
  LineFaultDriver(platform::FtdiDriver& inner, uint32_t seed);

  // Probability that a frame is damaged, for each direction; 0 turns it off.
  void SetRate(double rate);
  // Faults made so far: [0] on the way to the box, [1] on the way to the tool.
  std::vector<int> Counts(int direction) const;

  // A good frame the tool read, and when it read the frame's last byte.
  struct ReadFrame {
    std::vector<uint8_t> message;  // type, command, data
    std::chrono::steady_clock::time_point at;
  };
  // While on, the frames the tool reads are kept (for a phase without
  // damage: a frame cut across a change of the rate may be missed).
  void Watch(bool on);
  // The frames read since the last call.
  std::vector<ReadFrame> TakeRead();

  platform::FtStatus Write(platform::FtHandle h, const uint8_t* bytes, uint32_t count, uint32_t* written) override;
  platform::FtStatus Read(platform::FtHandle h, uint8_t* buffer, uint32_t count, uint32_t* read) override;
  platform::FtStatus GetStatus(platform::FtHandle h, uint32_t* rx, uint32_t* tx, uint32_t* events) override;
  platform::FtStatus GetQueueStatus(platform::FtHandle h, uint32_t* rx) override;
  platform::FtStatus Close(platform::FtHandle h) override;

 private:
  // One direction's stream: the fate of the frame in progress.
  struct Stream {
    bool inFrame = false;   // to the box: between an opening and a closing flag
    int fate = -1;          // the fault of the frame in progress, -1 none
    size_t dataBytes = 0;   // data bytes of the frame seen so far
    size_t cutAt = 0;
    bool changed = false;   // the corruption is done
    uint8_t lastOut = 0;
    int counts[kLineFaultKinds] = {};
  };
  void Garbage(std::vector<uint8_t>& out);
  int Decide(Stream& s);
  void Data(Stream& s, uint8_t byte, std::vector<uint8_t>& out);
  void Put(Stream& s, uint8_t byte, std::vector<uint8_t>& out);
  void ToBox(uint8_t byte, std::vector<uint8_t>& out);
  void ToTool(uint8_t byte, std::vector<uint8_t>& out);
  platform::FtStatus Pull(platform::FtHandle h);
  static void Watched(void* self, const uint8_t* message, uint8_t length);

  mutable std::mutex lock_;  // guards everything below
  std::mt19937 random_;
  double rate_ = 0;
  Stream toBox_, toTool_;
  std::deque<uint8_t> pending_;  // bytes for the tool, damaged already
  bool watching_ = false;
  HdlcReceiver watch_;           // the frames of the bytes the tool reads
  std::vector<ReadFrame> read_;
};

}  // namespace qelgui::soak
