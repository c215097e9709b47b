/*
 * Serves the libftdi1 and libusb calls of the real-converter backend from the emulated driver, so
 * the backend can run over emulated converters. Listing turns the emulated driver's device nodes
 * into UsbDevice records whose pointers pass as libusb_device handles. Opening a context opens the
 * converter by serial number and keeps its handle and receive event in opens, keyed by the
 * context; later calls look the handle up there. InstallEmulatedUsb must run before any call in
 * the table, since each one reaches the driver through the pointer it sets.
 */
#include "tests/platform/emulated_usb.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/event.h"

namespace qelgui::platform::testing {
namespace {

// The record behind each libusb_device pointer this file hands out; the pointer is cast back with
// Dev.
struct UsbDevice {
  std::string serial, description;
  uint32_t id = 0;
  uint8_t address = 0;
};

// One open converter per ftdi_context: the emulated handle and the event the driver sets when
// bytes arrive.
struct Open {
  FtHandle handle = nullptr;
  AutoResetEvent arrived;
};

// Set only by InstallEmulatedUsb; E dereferences it unchecked.
emu::EmulatedDriver* emulated = nullptr;
std::mutex lock;  // guards devices and opens
std::map<std::string, std::unique_ptr<UsbDevice>> devices;  // by serial number, kept for stable pointers
std::map<ftdi_context*, std::unique_ptr<Open>> opens;

emu::EmulatedDriver& E() { return *emulated; }
UsbDevice* Dev(libusb_device* dev) { return reinterpret_cast<UsbDevice*>(dev); }

// An unknown context yields a null handle, which is passed on to the emulated driver as is.
FtHandle HandleOf(ftdi_context* ctx) {
  std::lock_guard<std::mutex> l(lock);
  auto it = opens.find(ctx);
  return it == opens.end() ? nullptr : it->second->handle;
}

// Every failure of the emulated driver is reported as a vanished device.
int Result(FtStatus status) { return status == kFtOk ? 0 : LIBUSB_ERROR_NO_DEVICE; }

// Contexts carry no state here; they serve only as keys into opens.
ftdi_context* New() { return new ftdi_context{}; }
void Free(ftdi_context* ctx) { delete ctx; }

// Asks the driver for the count, then fills that many nodes; the count may be updated by the
// second call.
ssize_t GetDeviceList(libusb_context*, libusb_device*** list) {
  uint32_t count = 0;
  E().CreateDeviceInfoList(&count);
  std::vector<FtDeviceNode> nodes(count);
  E().GetDeviceInfoList(nodes.data(), &count);
  std::lock_guard<std::mutex> l(lock);
  *list = new libusb_device*[count + 1];
  for (uint32_t i = 0; i < count; ++i) {
    // Records are kept across listings and freeing, so a serial keeps its record, pointer and
    // address; the name and id are refreshed each time.
    auto& d = devices[nodes[i].serialNumber];
    if (!d) {
      d = std::make_unique<UsbDevice>();
      // The map already holds the new entry, so the first serial seen gets address 2, the second
      // 3.
      d->address = static_cast<uint8_t>(devices.size() + 1);
    }
    d->serial = nodes[i].serialNumber;
    d->description = nodes[i].description;
    d->id = nodes[i].id;
    (*list)[i] = reinterpret_cast<libusb_device*>(d.get());
  }
  (*list)[count] = nullptr;
  // The array has count plus one slots, the last null, as libusb's lists end.
  return count;
}

// Only the array is freed; the records stay owned by devices.
void FreeDeviceList(libusb_device** list, int) { delete[] list; }

int GetDescriptor(libusb_device* dev, libusb_device_descriptor* desc) {
  *desc = libusb_device_descriptor{};
  // The id holds the vendor in its high half and the product in its low half: 0x04037F80 gives
  // vendor 0x0403 and product 0x7F80.
  desc->idVendor = static_cast<uint16_t>(Dev(dev)->id >> 16);
  desc->idProduct = static_cast<uint16_t>(Dev(dev)->id);
  desc->bcdDevice = 0x0600;
  return 0;
}

int GetStrings(ftdi_context*, libusb_device* dev, char*, int, char* description, int descLen, char* serial,
               int serialLen) {
  // snprintf cuts each string to the caller's buffer length; the manufacturer buffer is left
  // untouched.
  std::snprintf(description, descLen, "%s", Dev(dev)->description.c_str());
  std::snprintf(serial, serialLen, "%s", Dev(dev)->serial.c_str());
  return 0;
}

int OpenDev(ftdi_context* ctx, libusb_device* dev) {
  auto open = std::make_unique<Open>();
  // On a failed open nothing is recorded for the context.
  if (E().OpenEx(Dev(dev)->serial, kFtOpenBySerialNumber, &open->handle) != kFtOk) return -5;
  // Registered before the context is entered in opens, so ReadData can wait on the event from its
  // first call.
  E().SetEventNotification(open->handle, kFtEventRxChar, &open->arrived);
  std::lock_guard<std::mutex> l(lock);
  opens[ctx] = std::move(open);
  return 0;
}

// The entry is taken out under the lock and the handle closed after releasing it; an unknown
// context returns -1.
int Close(ftdi_context* ctx) {
  std::unique_ptr<Open> open;
  {
    std::lock_guard<std::mutex> l(lock);
    auto it = opens.find(ctx);
    if (it == opens.end()) return -1;
    open = std::move(it->second);
    opens.erase(it);
  }
  E().Close(open->handle);
  return 0;
}

int Baud(ftdi_context* c, int baud) { return Result(E().SetBaudRate(HandleOf(c), static_cast<uint32_t>(baud))); }
int Line(ftdi_context* c, ftdi_bits_type b, ftdi_stopbits_type s, ftdi_parity_type p) {
  // Any bit count but BITS_8 becomes 7, and any stop-bit value but STOP_BIT_2 becomes 0.
  return Result(E().SetDataCharacteristics(HandleOf(c), b == BITS_8 ? 8 : 7, s == STOP_BIT_2 ? 2 : 0,
                                           static_cast<uint8_t>(p)));
}
int Flow(ftdi_context* c, int f) { return Result(E().SetFlowControl(HandleOf(c), f == SIO_XON_XOFF_HS ? 0x400 : 0, 0x11, 0x13)); }
int FlowXonXoff(ftdi_context* c, unsigned char on, unsigned char off) {
  return Result(E().SetFlowControl(HandleOf(c), kFtFlowXonXoff, on, off));
}
// Both ignore their arguments and set every special character to zero.
int EventChar(ftdi_context* c, unsigned char, unsigned char) { return Result(E().SetChars(HandleOf(c), 0, 0, 0, 0)); }
int ErrorChar(ftdi_context* c, unsigned char, unsigned char) { return Result(E().SetChars(HandleOf(c), 0, 0, 0, 0)); }
int Latency(ftdi_context* c, unsigned char ms) { return Result(E().SetLatencyTimer(HandleOf(c), ms)); }
// Used for both the read and the write chunk size in the table, setting both transfer sizes to n.
int Chunk(ftdi_context* c, unsigned int n) { return Result(E().SetUSBParameters(HandleOf(c), n, n)); }
int Tciflush(ftdi_context* c) { return Result(E().Purge(HandleOf(c), kFtPurgeRx)); }
int Tcoflush(ftdi_context* c) { return Result(E().Purge(HandleOf(c), kFtPurgeTx)); }

// Like the bulk-in pipe: what has arrived, else nothing after a short wait.
int ReadData(ftdi_context* ctx, unsigned char* buf, int size) {
  Open* open;
  {
    std::lock_guard<std::mutex> l(lock);
    auto it = opens.find(ctx);
    if (it == opens.end()) return -666;
    open = it->second.get();
  }
  uint32_t rx = 0;
  if (E().GetQueueStatus(open->handle, &rx) != kFtOk) return LIBUSB_ERROR_NO_DEVICE;
  // Nothing queued: waits up to 2 ms for the receive event, then asks again, so a call may return
  // 0.
  if (rx == 0) {
    open->arrived.Wait(std::chrono::milliseconds(2));
    if (E().GetQueueStatus(open->handle, &rx) != kFtOk) return LIBUSB_ERROR_NO_DEVICE;
  }
  uint32_t read = 0;
  // Reads no more than is queued and no more than the buffer holds.
  if (E().Read(open->handle, buf, std::min<uint32_t>(rx, static_cast<uint32_t>(size)), &read) != kFtOk) {
    return LIBUSB_ERROR_NO_DEVICE;
  }
  return static_cast<int>(read);
}

int WriteData(ftdi_context* ctx, const unsigned char* buf, int size) {
  uint32_t written = 0;
  if (E().Write(HandleOf(ctx), buf, static_cast<uint32_t>(size), &written) != kFtOk) return -1;
  return static_cast<int>(written);
}

// The chip drives the pins its direction bits select; the box sees levels.
int SetBitmode(ftdi_context* ctx, unsigned char mask, unsigned char mode) {
  // Only the low four direction bits reach the chip.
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
// Refusing hotplug registration leaves the backend without arrival callbacks.
int Register(libusb_context*, int, int, int, int, int, libusb_hotplug_callback_fn, void*,
             libusb_hotplug_callback_handle*) {
  return LIBUSB_ERROR_NOT_SUPPORTED;
}
void Deregister(libusb_context*, libusb_hotplug_callback_handle) {}
int HandleEvents(libusb_context*, timeval*, int*) { return 0; }

// Positional, so the order must follow the fields of LibftdiCalls; Chunk fills two slots.
const LibftdiCalls kCalls = {
    New,           Free,      GetStrings,    OpenDev,        Close,    Baud,     Line,          Flow,
    FlowXonXoff,   EventChar, ErrorChar,     Latency,        Chunk,    Chunk,    Tciflush,      Tcoflush,
    ReadData,      WriteData, SetBitmode,    ReadPins,       Init,     Exit,     GetDeviceList, FreeDeviceList,
    GetDescriptor, Bus,       Address,       HasCapability,  Register, Deregister, HandleEvents,
};

}  // namespace

emu::EmulatedDriver& InstallEmulatedUsb() {
  emu::EmulatedDriver& driver = emu::EmulatedDriver::Install();
  SetDriver(nullptr);  // the emulated converters are reached over the bus only
  {
    std::lock_guard<std::mutex> l(lock);
    // Drops what a previous install left, so no stale handle or record outlives its driver.
    opens.clear();
    devices.clear();
  }
  emulated = &driver;
  return driver;
}

const LibftdiCalls& EmulatedUsbCalls() { return kCalls; }

}  // namespace qelgui::platform::testing
