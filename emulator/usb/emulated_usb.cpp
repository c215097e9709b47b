/*
 * Serves the libftdi1 and libusb call table from an emulated driver, so the real-converter backend
 * reaches emulated converters through modelled chips. InstallEmulatedUsb must run before any table
 * call, since every call reaches the driver through the global pointer it sets. Device listing
 * fills a map keyed by serial number, and each libusb_device pointer handed out is one of its
 * entries. Opening fills a second map keyed by the ftdi context, and each libusb handle or context
 * pointer handed out is that open's record. For each open, a thread feeds received bytes from the
 * driver into the chip, and the chip's outgoing bytes go back to the driver through a sink.
 */
#include "emulator/usb/emulated_usb.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/usb/chip_model.h"
#include "platform/event.h"

namespace qelgui::emu {
namespace {

using platform::FtDeviceNode;
using platform::FtHandle;
using platform::FtStatus;
using platform::kFtOk;

// What every libusb_device pointer from GetDeviceList points at; id holds the vendor in its high
// 16 bits and the product in its low 16, as GetDescriptor splits it.
struct UsbDevice {
  std::string serial, description;
  uint32_t id = 0;
  uint8_t address = 0;
};

// One open converter: the emulated driver's handle behind a modelled chip,
// and a thread that carries the line's bytes from the box into the chip.
struct Open {
  FtHandle handle = nullptr;
  std::string serial;
  // The driver signals this when bytes arrive; LineLoop waits on it with a 1 ms timeout, so it
  // also polls.
  platform::AutoResetEvent arrived;
  std::unique_ptr<ChipModel> chip;
  std::atomic<bool> quit{false};
  std::thread line;
};

// Set by InstallEmulatedUsb; E() dereferences it without a check.
EmulatedDriver* emulated = nullptr;
std::chrono::microseconds usbTime{0};
std::mutex lock;  // guards devices and opens
// Only InstallEmulatedUsb drops entries, so a pointer from one listing stays valid through later
// listings.
std::map<std::string, std::unique_ptr<UsbDevice>> devices;  // by serial number, kept for stable pointers
std::map<ftdi_context*, std::unique_ptr<Open>> opens;

EmulatedDriver& E() { return *emulated; }
// These casts undo the ones in GetDeviceList and OpenDev: a libusb_device is a UsbDevice, and a
// libusb_device_handle or libusb_context is an Open.
UsbDevice* Dev(libusb_device* dev) { return reinterpret_cast<UsbDevice*>(dev); }
Open* OpenOfHandle(libusb_device_handle* h) { return reinterpret_cast<Open*>(h); }

// Null for a context that is not open, and the driver call it is passed to then gets a null
// handle.
FtHandle HandleOf(ftdi_context* ctx) {
  std::lock_guard<std::mutex> l(lock);
  auto it = opens.find(ctx);
  return it == opens.end() ? nullptr : it->second->handle;
}

// Every non-OK status becomes LIBUSB_ERROR_NO_DEVICE, so callers cannot tell failures apart.
int Result(FtStatus status) { return status == kFtOk ? 0 : LIBUSB_ERROR_NO_DEVICE; }

ftdi_context* New() {
  auto* ctx = new ftdi_context{};
  // WriteData passes these two fields to the chip; WriteChunk overwrites the chunk size.
  ctx->writebuffer_chunksize = 4096;
  ctx->usb_write_timeout = 5000;
  return ctx;
}
void Free(ftdi_context* ctx) { delete ctx; }

ssize_t GetDeviceList(libusb_context*, libusb_device*** list) {
  uint32_t count = 0;
  // The driver is asked twice: the first call only yields the count, which sizes the node array
  // that the second call fills.
  E().CreateDeviceInfoList(&count);
  std::vector<FtDeviceNode> nodes(count);
  E().GetDeviceInfoList(nodes.data(), &count);
  std::lock_guard<std::mutex> l(lock);
  *list = new libusb_device*[count + 1];
  for (uint32_t i = 0; i < count; ++i) {
    // operator[] inserts an empty entry for a serial not seen before.
    auto& d = devices[nodes[i].serialNumber];
    if (!d) {
      d = std::make_unique<UsbDevice>();
      // The size already counts the new entry, so the first serial seen gets address 2 and the
      // next new one 3; a known serial keeps its address across listings.
      d->address = static_cast<uint8_t>(devices.size() + 1);
    }
    d->serial = nodes[i].serialNumber;
    d->description = nodes[i].description;
    d->id = nodes[i].id;
    (*list)[i] = reinterpret_cast<libusb_device*>(d.get());
  }
  (*list)[count] = nullptr;
  return count;
}

// Frees only the array; the UsbDevice entries stay owned by devices.
void FreeDeviceList(libusb_device** list, int) { delete[] list; }

int GetDescriptor(libusb_device* dev, libusb_device_descriptor* desc) {
  *desc = libusb_device_descriptor{};
  desc->idVendor = static_cast<uint16_t>(Dev(dev)->id >> 16);
  desc->idProduct = static_cast<uint16_t>(Dev(dev)->id);
  desc->bcdDevice = 0x0600;
  return 0;
}

int GetStrings(ftdi_context*, libusb_device* dev, char*, int, char* description, int descLen, char* serial,
               int serialLen) {
  if (description != nullptr) std::snprintf(description, descLen, "%s", Dev(dev)->description.c_str());
  if (serial != nullptr) std::snprintf(serial, serialLen, "%s", Dev(dev)->serial.c_str());
  return 0;
}

// What the box has sent goes into the chip as it arrives.
void LineLoop(Open* open) {
  std::vector<uint8_t> buffer;
  while (!open->quit) {
    // Wakes on arrival or after 1 ms, so quit is seen within about a millisecond even on a quiet
    // line.
    open->arrived.Wait(std::chrono::milliseconds(1));
    uint32_t rx = 0;
    // A failed queue query tells the chip it was unplugged and ends the thread for good; Close
    // still joins it as usual.
    if (E().GetQueueStatus(open->handle, &rx) != kFtOk) {
      open->chip->Unplug();
      return;
    }
    if (rx == 0) continue;
    buffer.resize(rx);
    uint32_t read = 0;
    if (E().Read(open->handle, buffer.data(), rx, &read) == kFtOk && read > 0) open->chip->FromLine(buffer.data(), read);
  }
}

// If the driver open fails, -5 is returned before anything else is made or filed. The event and
// the chip's sink are set up only after the handle exists, and the thread starts before the record
// is filed in opens.
int OpenDev(ftdi_context* ctx, libusb_device* dev) {
  auto open = std::make_unique<Open>();
  if (E().OpenEx(Dev(dev)->serial, platform::kFtOpenBySerialNumber, &open->handle) != kFtOk) return -5;
  E().SetEventNotification(open->handle, platform::kFtEventRxChar, &open->arrived);
  open->serial = Dev(dev)->serial;
  open->chip = std::make_unique<ChipModel>(ChipModel::Clock::Steady, usbTime);
  const FtHandle h = open->handle;
  open->chip->SetLineSink([h](const uint8_t* bytes, size_t n) {
    uint32_t written = 0;
    E().Write(h, bytes, static_cast<uint32_t>(n), &written);
  });
  Open* o = open.get();
  // The thread holds a raw pointer, so the Open must outlive it; Close ensures this by joining
  // before the record is destroyed.
  open->line = std::thread([o] { LineLoop(o); });
  // Both point at the Open, so SubmitTransfer reaches the chip through a transfer's dev_handle,
  // and HandleEvents reaches it through the context.
  ctx->usb_dev = reinterpret_cast<libusb_device_handle*>(o);
  ctx->usb_ctx = reinterpret_cast<libusb_context*>(o);
  ctx->out_ep = 0x81;
  ctx->in_ep = 0x02;
  ctx->max_packet_size = ChipModel::kFullSpeedPacket;
  std::lock_guard<std::mutex> l(lock);
  opens[ctx] = std::move(open);
  return 0;
}

// The record is taken out under the lock but joined outside it, and the driver handle is closed
// only after the thread has stopped, so LineLoop never reads from a closed handle. An unknown
// context gives -1.
int Close(ftdi_context* ctx) {
  std::unique_ptr<Open> open;
  {
    std::lock_guard<std::mutex> l(lock);
    auto it = opens.find(ctx);
    if (it == opens.end()) return -1;
    open = std::move(it->second);
    opens.erase(it);
  }
  open->quit = true;
  open->line.join();
  E().Close(open->handle);
  return 0;
}

ChipModel* ChipOf(ftdi_context* ctx) {
  std::lock_guard<std::mutex> l(lock);
  auto it = opens.find(ctx);
  return it == opens.end() ? nullptr : it->second->chip.get();
}

int Baud(ftdi_context* c, int baud) { return Result(E().SetBaudRate(HandleOf(c), static_cast<uint32_t>(baud))); }
int Line(ftdi_context* c, ftdi_bits_type b, ftdi_stopbits_type s, ftdi_parity_type p) {
  // Anything but BITS_8 becomes 7 data bits, anything but STOP_BIT_2 becomes 0, and the parity
  // enum is passed as its raw value.
  return Result(E().SetDataCharacteristics(HandleOf(c), b == BITS_8 ? 8 : 7, s == STOP_BIT_2 ? 2 : 0,
                                           static_cast<uint8_t>(p)));
}
int Flow(ftdi_context* c, int f) {
  return Result(E().SetFlowControl(HandleOf(c), f == SIO_XON_XOFF_HS ? 0x400 : 0, 0x11, 0x13));
}
int FlowXonXoff(ftdi_context* c, unsigned char on, unsigned char off) {
  return Result(E().SetFlowControl(HandleOf(c), platform::kFtFlowXonXoff, on, off));
}
// The given characters are ignored; all four values are sent as zero.
int EventChar(ftdi_context* c, unsigned char, unsigned char) { return Result(E().SetChars(HandleOf(c), 0, 0, 0, 0)); }
int ErrorChar(ftdi_context* c, unsigned char, unsigned char) { return Result(E().SetChars(HandleOf(c), 0, 0, 0, 0)); }
int Latency(ftdi_context* c, unsigned char ms) {
  if (ChipModel* chip = ChipOf(c)) chip->SetLatency(std::chrono::milliseconds(ms));
  return Result(E().SetLatencyTimer(HandleOf(c), ms));
}
int ReadChunk(ftdi_context* c, unsigned int n) { return Result(E().SetUSBParameters(HandleOf(c), n, n)); }
int WriteChunk(ftdi_context* c, unsigned int n) {
  c->writebuffer_chunksize = n;
  return Result(E().SetUSBParameters(HandleOf(c), n, n));
}
int Tciflush(ftdi_context* c) {
  const int r = Result(E().Purge(HandleOf(c), platform::kFtPurgeRx));
  if (ChipModel* chip = ChipOf(c)) chip->PurgeRx();
  return r;
}
int Tcoflush(ftdi_context* c) { return Result(E().Purge(HandleOf(c), platform::kFtPurgeTx)); }

// Writes go through the chip model, not straight to the driver, and the chip is given the
// context's chunk size and write timeout; a context that is not open gives -666.
int WriteData(ftdi_context* ctx, const unsigned char* buf, int size) {
  ChipModel* chip = ChipOf(ctx);
  if (chip == nullptr) return -666;
  return chip->Write(buf, size, static_cast<int>(ctx->writebuffer_chunksize), ctx->usb_write_timeout);
}

// The chip drives the pins its direction bits select; the box sees levels.
int SetBitmode(ftdi_context* ctx, unsigned char mask, unsigned char mode) {
  return Result(E().SetBitMode(HandleOf(ctx), static_cast<uint8_t>(mask & 0x0F), mode));
}
int ReadPins(ftdi_context* ctx, unsigned char* pins) { return Result(E().GetBitMode(HandleOf(ctx), pins)); }

int Init(libusb_context** ctx) {
  *ctx = nullptr;
  return 0;
}
void Exit(libusb_context*) {}
uint8_t Bus(libusb_device*) { return 1; }
uint8_t Address(libusb_device* dev) { return Dev(dev)->address; }
int HasCapability(uint32_t) { return 0; }
int Register(libusb_context*, int, int, int, int, int, libusb_hotplug_callback_fn, void*,
             libusb_hotplug_callback_handle*) {
  return LIBUSB_ERROR_NOT_SUPPORTED;
}
void Deregister(libusb_context*, libusb_hotplug_callback_handle) {}

// The open's context: its chip's completions; else nothing to do.
int HandleEvents(libusb_context* ctx, timeval* tv, int*) {
  if (ctx == nullptr) return 0;
  // tv must be non-null here; tv_sec 1 and tv_usec 500000 give a 1.5 s wait.
  const auto wait = std::chrono::seconds(tv->tv_sec) + std::chrono::microseconds(tv->tv_usec);
  return reinterpret_cast<Open*>(ctx)->chip->HandleEvents(wait);
}

libusb_transfer* AllocTransfer(int) { return new libusb_transfer{}; }
void FreeTransfer(libusb_transfer* t) { delete t; }
int SubmitTransfer(libusb_transfer* t) { return OpenOfHandle(t->dev_handle)->chip->Submit(t); }
int CancelTransfer(libusb_transfer* t) { return OpenOfHandle(t->dev_handle)->chip->Cancel(t); }
int ClearHalt(libusb_device_handle* h, unsigned char endpoint) {
  // 0x81 is the endpoint that OpenDev stored as out_ep; any other endpoint gives
  // LIBUSB_ERROR_NOT_FOUND.
  return endpoint == 0x81 ? OpenOfHandle(h)->chip->ClearHalt() : LIBUSB_ERROR_NOT_FOUND;
}

// Initialised by position, so this order must match the field order of LibftdiCalls.
const platform::LibftdiCalls kCalls = {
    New,           Free,           GetStrings,     OpenDev,      Close,        Baud,          Line,
    Flow,          FlowXonXoff,    EventChar,      ErrorChar,    Latency,      ReadChunk,     WriteChunk,
    Tciflush,      Tcoflush,       WriteData,      SetBitmode,   ReadPins,     Init,          Exit,
    GetDeviceList, FreeDeviceList, GetDescriptor,  Bus,          Address,      HasCapability, Register,
    Deregister,    HandleEvents,   AllocTransfer,  FreeTransfer, SubmitTransfer, CancelTransfer, ClearHalt,
};

}  // namespace

EmulatedDriver& InstallEmulatedUsb(std::chrono::microseconds cost) {
  EmulatedDriver& driver = EmulatedDriver::Install();
  platform::SetDriver(nullptr);  // the emulated converters are reached over the bus only
  std::map<ftdi_context*, std::unique_ptr<Open>> left;
  {
    std::lock_guard<std::mutex> l(lock);
    // Opens are taken out under the lock, and their threads are joined outside it; the records are
    // destroyed when left goes out of scope. Clearing devices makes device pointers from earlier
    // listings invalid.
    left.swap(opens);
    devices.clear();
  }
  for (auto& [ctx, open] : left) {  // opens a test never closed
    open->quit = true;
    open->line.join();
  }
  // The driver pointer changes only after every leftover thread has stopped, so none of them
  // reaches the new driver.
  emulated = &driver;
  usbTime = cost;
  return driver;
}

const platform::LibftdiCalls& EmulatedUsbCalls() { return kCalls; }

// Linear search: the first open with a matching serial wins, and its chip pointer is valid only
// until that open is closed.
ChipModel* EmulatedUsbChip(const std::string& serial) {
  std::lock_guard<std::mutex> l(lock);
  for (auto& [ctx, open] : opens) {
    if (open->serial == serial) return open->chip.get();
  }
  return nullptr;
}

}  // namespace qelgui::emu
