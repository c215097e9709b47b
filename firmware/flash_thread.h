// One firmware update of one box, on a worker thread: the box is put into its
// boot loader (boot loader flag and a reset through CBUS0, or the user's
// reset button), the boot loader link is opened at 19200 Bd, the firmware
// goes out as Intel-HEX record lines, the new firmware is started, the box
// is reconnected, its flag cleared and the default configuration written.
// The main window hears of the outcome through the device object's owner.
//
// Sets zolt::FirmwareUpdateGuard from its first step until the worker is
// gone, so that nothing else touches the link meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/worker_thread.h"

namespace qelgui {

// Status texts (sent with the next progress event).
constexpr const char* kStatusConnecting = "Connecting to Device...";
constexpr const char* kStatusPushReset = "Please push and hold the reset button";
constexpr const char* kStatusWriting = "Writing Firmware";
constexpr const char* kStatusResetting = "Resetting device...";

// Error texts (sent with the result -2).
constexpr const char* kErrorInvalidImage = "The firmware file holds no valid program";
constexpr const char* kErrorUpdateRunning = "A firmware update is already running";
constexpr const char* kErrorOpenFlashLink = "Could not connect to device";
constexpr const char* kErrorTimeout = "Connection Timeout";
constexpr const char* kErrorNoResponse = "No valid response from device";
constexpr const char* kErrorProgramming = "Error occurred";
constexpr const char* kErrorWrite = "Error occurred during write";
constexpr const char* kErrorRead = "Couldn't read data";
constexpr const char* kErrorStartFirmware = "Could not start Firmware";
constexpr const char* kErrorReconnect = "Could not connect to Firmware";
constexpr const char* kErrorResetFlag = "Could not reset bootloader flag";
constexpr const char* kErrorDefaults = "Could not write the default configuration";
constexpr const char* kErrorFlashMode = "Unable to set the device to Flash Mode";

// The firmware versions this program works with, as shown:
// "00.00.09.50 to 00.00.09.99".
std::string AcceptedFirmwareRange();
// The error of an update after which the box runs, but reports a firmware
// version this program does not accept.
std::string WrittenButNotAcceptedError(const std::string& version);

// Whether a program text decodes into record lines that write something: a
// program without data would only erase the box's firmware.
bool IsFlashableProgram(const std::string& programText, std::vector<std::string>* lines = nullptr);

class FlashThread : public WorkerThread {
 public:
  // serialNumber: the box to flash (empty: the first attached box);
  // programText: the Intel-HEX program text, copied.
  FlashThread(WorkerThreadHandler* handler, WorkerEventSink* eventSink, std::string serialNumber,
              std::string programText);
  ~FlashThread() override;

  // 0 while waiting for the boot loader, 1 while sending record lines.
  int phase() const { return phase_.load(); }

  // The polls of all updates of the run are counted together; tests start
  // from 0 (or from where they need the first probe).
  static void ResetPollCountForTesting(unsigned start = 0) { pollCount = start; }

 protected:
  int Start() override;
  int Step() override;
  int Finish() override;

 private:
  int WaitForBootloader();
  int PrepareImage();
  int WriteNextRecord();
  int Fail(const char* error);
  bool RestartOldFirmware();

  std::atomic<int> phase_{0};
  bool manualReset_ = false;
  bool touched_ = false;  // the box has been asked to do something
  bool programmingSent_ = false;  // "pf" went out: the old program may be gone
  const std::string programText_;
  std::vector<std::string> recordLines_;
  size_t nextLine_ = 0;
  uint32_t linesSent_ = 0;
  const std::string serialNumber_;

  static std::atomic<unsigned> pollCount;
};

}  // namespace qelgui
