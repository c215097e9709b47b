// The converter driver for real FTDI converters, on libftdi1 over libusb.
//
// Every open converter keeps a few bulk-in transfers in flight on the handle
// that libftdi1 opened (libusb's asynchronous transfers) and has a reader
// thread of its own that completes them: each completed transfer's packets
// lose their two status bytes, the bytes join a receive queue and the
// notification event is set, as the vendor's driver does, and the transfer
// goes out again at once. So bytes reach the queue as soon as the chip sends
// them (a full packet, or its latency timer), and a transfer that ends early
// (a time-out) still hands over what it holds. Read and the status calls
// serve from that queue. A converter that goes away while open makes every
// later call on its handle fail (and sets the event, when the modem status is
// in its mask), until it is closed. A transfer that fails while the converter
// is still there (a bus error, a stall, an overflow) hands over the whole
// packets it holds and goes out again, after a stall once the reader has
// cleared the endpoint's halt; only failures that repeat (kFailureLimit in
// ftdi_libftdi_reader.cpp) end the session as a converter gone does.
//
// libftdi1 detaches the kernel's serial driver from a converter while it is
// open and gives it back on close. The libraries are reached only through the
// call table of ftdi_libftdi_seam.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ftdi_driver.h"
#include "platform/ftdi_libftdi_seam.h"

namespace qelgui::platform {

// The converters' USB vendor: the list holds this vendor's devices only.
constexpr uint16_t kFtdiVendorId = 0x0403;

class LibftdiDriver final : public FtdiDriver {
 public:
  explicit LibftdiDriver(const LibftdiCalls& calls = RealLibftdi());
  ~LibftdiDriver() override;  // closes every converter still open
  LibftdiDriver(const LibftdiDriver&) = delete;
  LibftdiDriver& operator=(const LibftdiDriver&) = delete;

  // Closes every converter still open (their handles then fail as closed).
  void CloseAll();

  FtStatus OpenEx(const std::string& serialNumber, uint32_t how, FtHandle* handle) override;
  FtStatus Open(int index, FtHandle* handle) override;
  FtStatus Close(FtHandle handle) override;
  // Waits up to the read time-out for count bytes, then returns what is there
  // (a read time-out of 0 never waits).
  FtStatus Read(FtHandle handle, uint8_t* buffer, uint32_t count, uint32_t* read) override;
  // Hands the bytes to libftdi1 in one go. libftdi1 takes them all or fails
  // (a write time-out is a failure) without telling how many went: a failed
  // write reports none written.
  FtStatus Write(FtHandle handle, const uint8_t* bytes, uint32_t count, uint32_t* written) override;
  FtStatus GetQueueStatus(FtHandle handle, uint32_t* rxBytes) override;
  FtStatus GetStatus(FtHandle handle, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events) override;
  FtStatus SetBaudRate(FtHandle handle, uint32_t baud) override;
  FtStatus SetDataCharacteristics(FtHandle handle, uint8_t bits, uint8_t stopBits, uint8_t parity) override;
  FtStatus SetFlowControl(FtHandle handle, uint16_t mode, uint8_t xon, uint8_t xoff) override;
  FtStatus SetChars(FtHandle handle, uint8_t eventChar, uint8_t eventEnable, uint8_t errorChar,
                    uint8_t errorEnable) override;
  FtStatus SetTimeouts(FtHandle handle, uint32_t readMs, uint32_t writeMs) override;
  FtStatus SetLatencyTimer(FtHandle handle, uint8_t ms) override;
  FtStatus SetUSBParameters(FtHandle handle, uint32_t inSize, uint32_t outSize) override;
  FtStatus Purge(FtHandle handle, uint32_t mask) override;
  FtStatus SetEventNotification(FtHandle handle, uint32_t mask, AutoResetEvent* event) override;
  // CBUS mode: bits 0-3 of the pin byte are the levels of CBUS0-3. With the
  // high nibble clear all four pins are driven; a set high nibble is taken
  // as the pins' directions (1 output). Mode 0 gives the pins back to their
  // programmed functions. Other modes would take the serial lines: refused.
  FtStatus SetBitMode(FtHandle handle, uint8_t pinByte, uint8_t mode) override;
  // The levels of CBUS0-3 in bits 0-3; the other bits are always clear (the
  // chip's byte may carry other pins there, e.g. before the first CBUS write).
  FtStatus GetBitMode(FtHandle handle, uint8_t* pinByte) override;
  // Lists this vendor's converters on the bus. One without a serial number is
  // listed with an empty one (it opens by index); those whose strings cannot
  // be read for want of access are left out with a debug trace. An open
  // converter that is no longer on the bus counts as gone from then on.
  FtStatus CreateDeviceInfoList(uint32_t* count) override;
  FtStatus GetDeviceInfoList(FtDeviceNode* nodes, uint32_t* count) override;

  // Converter records held: one per open converter (a closed one is freed).
  size_t Records();

 private:
  struct Candidate;
  template <typename F>
  FtStatus WithCandidates(F f);
  FtStatus OpenCandidate(const Candidate& candidate, FtHandle* handle);
  std::shared_ptr<FtDevice> Lookup(FtHandle handle);
  template <typename Op>
  FtStatus Control(FtHandle handle, Op op);

  const LibftdiCalls& calls_;
  // Guards listContext_, devices_, nextHandle_ and list_. Taken before a
  // device's locks, never under them.
  std::mutex registry_;
  ftdi_context* listContext_ = nullptr;  // for enumeration and strings; made on first use
  // The open converters by handle. Handles are numbers never given out twice,
  // so a stale one finds nothing; a call in progress keeps its record alive.
  std::map<FtHandle, std::shared_ptr<FtDevice>> devices_;
  uintptr_t nextHandle_ = 0x1000;
  std::vector<FtDeviceNode> list_;  // as the last CreateDeviceInfoList found it
};

}  // namespace qelgui::platform
