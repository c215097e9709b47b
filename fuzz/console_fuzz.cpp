// Fuzz target: console input against the emulated box. Any bytes are read by
// the command loop as command lines, split and dispatched; no crash, hang or
// read past a buffer. The box is connected once; after each input its pins,
// power and boot flag are put back so that the next input finds it answering.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/command_loop.h"
#include "device/switchlib/commands.h"
#include "device/switchlib/request.h"
#include "device/zolt_device.h"
#include "emulator/emulator.h"

namespace {

qelgui::emu::Box* box = nullptr;
FILE* sink = nullptr;
int inputsOnThisBox = 0;
// The emulated box logs every byte it gets: a fresh one now and then keeps
// the memory bounded.
constexpr int kInputsPerBox = 200;

void NewBox() {
  auto& device = qelgui::zolt::ZOLTDevice::GetInstance();
  device.Disconnect();
  auto& driver = qelgui::emu::EmulatedDriver::Install();
  box = &driver.AddBox({});
  // The short time-outs may pass before an answer on a loaded machine: try again.
  int result = qelgui::zolt::kLinkFailed;
  for (int tries = 0; tries < 10 && result != qelgui::zolt::kLinkOk; ++tries) {
    result = device.Connect(box->Config().serialNumber);
  }
  if (result != qelgui::zolt::kLinkOk) {
    std::fprintf(stderr, "console_fuzz: the emulated box did not connect\n");
    __builtin_trap();
  }
  inputsOnThisBox = 0;
}

void Setup() {
  // The command layer's listings go to standard output; libFuzzer reports on
  // standard error, which stays.
  const int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);
  close(devNull);
  sink = std::fopen("/dev/null", "w");
  req_set_second_for_testing(std::chrono::milliseconds(5));
  NewBox();
  // Registered after the emulated driver was made, so that this runs before
  // the driver goes: no receive thread may outlive it at exit.
  std::atexit([] { qelgui::zolt::ZOLTDevice::GetInstance().Disconnect(); });
}

void PutBoxBack() {
  auto& device = qelgui::zolt::ZOLTDevice::GetInstance();
  for (int pin = 0; pin < 4; ++pin) device.SetCbus(pin, 1);
  if (box->BootFlag() || box->InBootLoader()) {
    box->SetBootFlag(false);
    box->PressReset();
  }
  eth_power_set(0);
  box->ClearReceived();
  if (++inputsOnThisBox >= kInputsPerBox) NewBox();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (box == nullptr) Setup();
  std::string text(reinterpret_cast<const char*>(data), size);
  FILE* in = fmemopen(text.data(), text.size() > 0 ? text.size() : 1, "r");
  if (in == nullptr) return 0;
  if (text.empty()) std::fgetc(in);  // an empty input: at its end at once
  qelgui::cli::CommandLoop loop(in, sink, sink);
  loop.Run();
  std::fclose(in);
  PutBoxBack();
  return 0;
}
