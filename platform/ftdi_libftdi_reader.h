// One open converter of the libftdi1 backend, and its bulk-in reader: the
// libusb bulk-in transfers kept in flight, their completions (the packets'
// status bytes stripped, the bytes queued), recovery from failed and stalled
// transfers, the reader thread that handles the completions, and a receive
// purge's stop and restart of the pipe. Internal to the platform library:
// LibftdiDriver (ftdi_libftdi.cpp) opens, controls and closes the converter
// and serves reads from the queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ftdi_driver.h"
#include "platform/ftdi_libftdi_seam.h"

namespace qelgui::platform {

constexpr int kTransferBufferSize = 65536;  // the largest transfer size the vendor's driver takes
constexpr int kDefaultTransferSize = 4096;
constexpr int kStatusBytes = 2;             // modem and line status at the start of every packet
constexpr int kDefaultPacketSize = 64;

// One open of a converter.
struct FtDevice {
  explicit FtDevice(const LibftdiCalls& c) : calls(c) {}
  const LibftdiCalls& calls;
  FtHandle handle = nullptr;
  FtDeviceNode node;  // as listed at the open; its handle is this device's
  uint8_t bus = 0, address = 0;

  std::atomic<bool> open{false};
  // Guards ctx (its control transfers and writes). Taken before queueLock.
  std::mutex opLock;
  ftdi_context* ctx = nullptr;
  std::atomic<uint32_t> readTimeoutMs{0};

  // Set at the open, then read only (the reader's completions use them
  // without opLock).
  libusb_device_handle* usb = nullptr;
  libusb_context* usbContext = nullptr;
  unsigned char inEndpoint = 0;
  int packetSize = kDefaultPacketSize;
  std::vector<libusb_transfer*> transfers;  // made at the open, freed after the reader ended
  std::vector<std::vector<unsigned char>> buffers;  // one per transfer

  std::thread reader;  // started and joined under opLock (or before the device is given out)
  bool abandoned = false;  // written by the reader as it ends, read after the join

  std::mutex queueLock;  // guards everything below
  std::condition_variable arrived;  // bytes came, a transfer came back in a purge, the converter went, or stop
  std::deque<uint8_t> rx;
  bool lost = false;  // the converter went away while open (or its pipe failed for good)
  bool stop = false;  // the reader is to end
  int inFlight = 0;   // transfers submitted and not yet completed
  // Per transfer: submitted and its completion not yet taken. Only these are
  // ever cancelled.
  std::vector<bool> submitted;
  std::vector<libusb_transfer*> parked;  // completed while the queue was full
  bool purging = false;  // a receive purge drains the transfers: their bytes are old
  std::vector<libusb_transfer*> purged;  // came back during the purge, to go out again after it
  // Failed, or came back while the endpoint is halted: the reader sends them
  // out again (after clearing the halt).
  std::vector<libusb_transfer*> held;
  bool halted = false;         // a transfer stalled: the endpoint's halt is to be cleared
  bool haltCancelled = false;  // the transfers in flight were cancelled for that
  int failures = 0;            // transfers failed in a row, none completing between
  int transferSize = kDefaultTransferSize;
  uint32_t pendingEvents = 0;
  uint32_t eventMask = 0;
  AutoResetEvent* event = nullptr;

  bool StartReading();
  void ReaderLoop();
  bool Recover();
  void HaltCleared(int result);
  void StopReader();
  void Completed(libusb_transfer* t);
  void TakeBytes(const libusb_transfer* t, bool failed);
  size_t IndexOf(const libusb_transfer* t) const;
  int Submit(libusb_transfer* t);
  void Again(libusb_transfer* t);
  void Failed();
  void CancelInFlight();
  void ResumeParked();
  void MarkLost();
  bool PurgeReceive();
};

}  // namespace qelgui::platform
