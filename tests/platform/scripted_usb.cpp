/*
 * Implements the LibftdiCalls table over one ScriptedUsb, reached through a file-wide pointer that
 * the constructor sets and the destructor clears, so the table works only while that instance
 * lives. The library's opaque handles are the script's own objects cast back and forth: a
 * libusb_device is a ScriptedDevice, and an open converter's device handle and libusb context are
 * both its ScriptedOpen, whose ChipModel carries writes, bulk-in transfers and their completions.
 * The watcher's libusb context is the ScriptedUsb itself, which is how HandleEvents tells the two
 * kinds of context apart. Table calls log and update state under the one lock, while the test-side
 * Send, Unplug and Plug drive the chips and queue hot-plug events, waiting on the condition
 * variable for the backend's response.
 */
#include "tests/platform/scripted_usb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace qelgui::platform::testing {
namespace {

// The most recently constructed ScriptedUsb; every function below dereferences it through S().
ScriptedUsb* current = nullptr;

ScriptedUsb& S() { return *current; }
// GetDeviceList hands out the addresses of the ScriptedDevices owned by devices, so this cast
// recovers the device itself.
ScriptedDevice* Dev(libusb_device* dev) { return reinterpret_cast<ScriptedDevice*>(dev); }

// A control call: logged; fails when the device is gone or a failure is scripted.
int Control(ftdi_context* ctx, const std::string& entry) {
  std::lock_guard<std::mutex> lock(S().lock);
  S().log.push_back(entry);
  auto it = S().opens.find(ctx);
  // An unknown or closed context gets -666 before the presence check, which keeps a call after
  // Close or Free apart from one on an unplugged device.
  if (it == S().opens.end() || it->second.closed) return -666;
  if (!it->second.device->present) return LIBUSB_ERROR_NO_DEVICE;
  // With the device present, the result is whatever failSetting holds, 0 by default; the entry is
  // logged in every case.
  return S().failSetting;
}

ftdi_context* New() {
  std::lock_guard<std::mutex> lock(S().lock);
  // liveContexts counts New calls minus Free calls, so a test can see that every context was
  // freed.
  ++S().liveContexts;
  // Timeouts of 5000 ms and a 4096-byte write chunk; WriteData passes both of these fields to the
  // chip.
  auto* ctx = new ftdi_context{};
  ctx->usb_read_timeout = 5000;
  ctx->usb_write_timeout = 5000;
  ctx->writebuffer_chunksize = 4096;
  return ctx;
}

void Free(ftdi_context* ctx) {
  std::lock_guard<std::mutex> lock(S().lock);
  --S().liveContexts;
  auto it = S().opens.find(ctx);
  // The open record stays in opens, marked closed, so tests can still read it after the context is
  // gone.
  if (it != S().opens.end()) it->second.closed = true;
  delete ctx;
}

int GetStrings(ftdi_context*, libusb_device* dev, char* manufacturer, int mnfLen, char* description, int descLen,
               char* serial, int serialLen) {
  std::lock_guard<std::mutex> lock(S().lock);
  ScriptedDevice* d = Dev(dev);
  // Refusals come before any copy, so a failing call leaves every buffer untouched.
  if (!d->accessible) return -4;             // libusb_open failed
  // This fails only when a serial is asked for, so a device without one still yields its
  // description.
  if (serial != nullptr && !d->hasSerial) return -9;  // no serial number string
  if (description != nullptr) std::snprintf(description, descLen, "%s", d->description.c_str());
  if (serial != nullptr) std::snprintf(serial, serialLen, "%s", d->serial.c_str());
  if (manufacturer != nullptr) std::snprintf(manufacturer, mnfLen, "FTDI");
  return 0;
}

int OpenDev(ftdi_context* ctx, libusb_device* dev) {
  std::lock_guard<std::mutex> lock(S().lock);
  ScriptedDevice* d = Dev(dev);
  // Both a scripted failure and a device off the bus give -5.
  if (S().openFails || !d->present) return -5;
  // An unclosed open of the same device on another context is refused, the way an interface
  // already claimed would be.
  for (auto& [c, o] : S().opens) {
    if (o.device == d && !o.closed) return -5;  // claimed already
  }
  // This also makes the record start from its defaults (latency 16, zero counters) instead of the
  // freed context's values.
  S().opens.erase(ctx);  // a context at the address of a freed one
  ScriptedOpen& o = S().opens[ctx];
  o.device = d;
  o.detachMode = ctx->module_detach_mode;
  // seq rises with each open, so OpenOf can pick the latest open of a serial number.
  o.seq = ++S().openCount;
  // Each open gets its own chip on the virtual clock, with the shared usbTime and this device's
  // packet size.
  o.chip = std::make_unique<emu::ChipModel>(emu::ChipModel::Clock::Virtual, S().usbTime, d->packetSize);
  // A reference into a std::map stays valid until its entry is erased, so the sink and the context
  // can keep this pointer.
  ScriptedOpen* open = &o;
  // The sink appends what the chip receives to fromHost, under the same lock that guards it for
  // tests.
  o.chip->SetLineSink([open](const uint8_t* bytes, size_t n) {
    std::lock_guard<std::mutex> l(S().lock);
    open->fromHost.insert(open->fromHost.end(), bytes, bytes + n);
  });
  // As libftdi1 leaves the context: its libusb handle, the chip's bulk-in
  // endpoint (libftdi1 calls it out_ep) and that endpoint's packet size.
  ctx->usb_dev = reinterpret_cast<libusb_device_handle*>(open);
  // usb_ctx also points at the open, so HandleEvents on this context reaches this chip.
  ctx->usb_ctx = reinterpret_cast<libusb_context*>(open);
  // 0x81 is the only endpoint that ClearHalt accepts.
  ctx->out_ep = 0x81;
  ctx->in_ep = 0x02;
  ctx->max_packet_size = static_cast<unsigned int>(d->packetSize);
  S().log.push_back("open " + d->serial);
  return 0;
}

int Close(ftdi_context* ctx) {
  std::lock_guard<std::mutex> lock(S().lock);
  S().log.push_back("close");
  auto it = S().opens.find(ctx);
  if (it != S().opens.end() && !it->second.closed) {
    it->second.closed = true;
    // Records how many bulk-in transfers the chip still had in flight when the backend closed it.
    it->second.transfersAtClose = it->second.chip->TransfersInFlight();
  }
  // Close returns 0 even for an unknown context, and it wakes every thread waiting on changed.
  S().changed.notify_all();
  return 0;
}

// The rate libftdi would program: it scales rates by 4 while it believes bit-bang is on.
int Baud(ftdi_context* c, int baud) {
  // For example, after any SetBitmode call, baud 57600 is logged as "baud 230400".
  return Control(c, "baud " + std::to_string(c->bitbang_enabled ? baud * 4 : baud));
}
int Line(ftdi_context* c, ftdi_bits_type b, ftdi_stopbits_type s, ftdi_parity_type p) {
  return Control(c, "line " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(p));
}
int Flow(ftdi_context* c, int f) { return Control(c, "flow " + std::to_string(f)); }
int FlowXonXoff(ftdi_context* c, unsigned char on, unsigned char off) {
  return Control(c, "xonxoff " + std::to_string(on) + " " + std::to_string(off));
}
int EventChar(ftdi_context* c, unsigned char ch, unsigned char en) {
  return Control(c, "eventchar " + std::to_string(ch) + " " + std::to_string(en));
}
int ErrorChar(ftdi_context* c, unsigned char ch, unsigned char en) {
  return Control(c, "errorchar " + std::to_string(ch) + " " + std::to_string(en));
}
int Latency(ftdi_context* c, unsigned char ms) {
  const int r = Control(c, "latency " + std::to_string(ms));
  std::lock_guard<std::mutex> lock(S().lock);
  auto it = S().opens.find(c);
  // Only a successful call stores latencyMs, which Send uses to advance the clock, and sets the
  // chip's latency timer.
  if (r == 0 && it != S().opens.end()) {
    it->second.latencyMs = ms;
    it->second.chip->SetLatency(std::chrono::milliseconds(ms));
  }
  return r;
}
int ReadChunk(ftdi_context* c, unsigned int n) { return Control(c, "readchunk " + std::to_string(n)); }
int WriteChunk(ftdi_context* c, unsigned int n) {
  // The size is stored before the control call, so it takes effect even when the call fails.
  c->writebuffer_chunksize = n;
  return Control(c, "writechunk " + std::to_string(n));
}
int Tciflush(ftdi_context* c) {
  const int r = Control(c, "tciflush");
  std::lock_guard<std::mutex> lock(S().lock);
  auto it = S().opens.find(c);
  // The chip's receive side is purged only when the control call succeeded.
  if (r == 0 && it != S().opens.end()) it->second.chip->PurgeRx();
  return r;
}
int Tcoflush(ftdi_context* c) { return Control(c, "tcoflush"); }

// libftdi1's write: through the chip, in chunks of the write chunk size.
int WriteData(ftdi_context* ctx, const unsigned char* buf, int size) {
  emu::ChipModel* chip = nullptr;
  {
    std::lock_guard<std::mutex> lock(S().lock);
    auto it = S().opens.find(ctx);
    // A missing or closed context gives the same -666 that control calls give.
    if (it == S().opens.end() || it->second.closed) return -666;
    ++it->second.writeCalls;
    chip = it->second.chip.get();
  }
  // Write runs after the lock is released; the line sink it may feed takes that same lock.
  return chip->Write(buf, size, static_cast<int>(ctx->writebuffer_chunksize), ctx->usb_write_timeout);
}

int SetBitmode(ftdi_context* ctx, unsigned char mask, unsigned char mode) {
  const int r = Control(ctx, "bitmode " + std::to_string(mask) + " " + std::to_string(mode));
  std::lock_guard<std::mutex> lock(S().lock);
  // Each call is recorded, and bitbang_enabled is set, whatever the control call returned.
  S().bitModes.emplace_back(mask, mode);
  ctx->bitbang_enabled = 1;  // as libftdi does
  // Only the low four bits of the mask are kept: for example, mask 0xF5 leaves pins at 0x05.
  if (r == 0 && mode == BITMODE_CBUS) S().pins = static_cast<uint8_t>(mask & 0x0F);  // outputs take their levels
  return r;
}

int ReadPins(ftdi_context* ctx, unsigned char* pins) {
  const int r = Control(ctx, "readpins");
  std::lock_guard<std::mutex> lock(S().lock);
  *pins = S().pins;
  return r;
}

int Init(libusb_context** ctx) {
  *ctx = reinterpret_cast<libusb_context*>(&S());
  return 0;
}
void Exit(libusb_context*) {}

ssize_t GetDeviceList(libusb_context*, libusb_device*** list) {
  // This runs before the lock is taken, so it can call Plug or Add, which take that lock
  // themselves.
  if (S().beforeListing) S().beforeListing();
  std::lock_guard<std::mutex> lock(S().lock);
  std::vector<libusb_device*> present;
  for (auto& d : S().devices) {
    if (d->present) present.push_back(reinterpret_cast<libusb_device*>(d.get()));
  }
  *list = new libusb_device*[present.size() + 1];
  std::copy(present.begin(), present.end(), *list);
  (*list)[present.size()] = nullptr;
  return static_cast<ssize_t>(present.size());
}

// The array came from new[], so it is released with delete[]; the unref flag is ignored.
void FreeDeviceList(libusb_device** list, int) { delete[] list; }

int GetDescriptor(libusb_device* dev, libusb_device_descriptor* desc) {
  std::lock_guard<std::mutex> lock(S().lock);
  *desc = libusb_device_descriptor{};
  desc->idVendor = Dev(dev)->vendor;
  desc->idProduct = Dev(dev)->product;
  desc->bcdDevice = Dev(dev)->bcd;
  return 0;
}

uint8_t Bus(libusb_device* dev) { return Dev(dev)->bus; }
uint8_t Address(libusb_device* dev) { return Dev(dev)->address; }
// With hotplugCapable false, every capability reads as absent.
int HasCapability(uint32_t capability) { return capability == LIBUSB_CAP_HAS_HOTPLUG && S().hotplugCapable ? 1 : 0; }

int Register(libusb_context*, int events, int, int vendor, int, int, libusb_hotplug_callback_fn callback, void* user,
             libusb_hotplug_callback_handle* handle) {
  std::lock_guard<std::mutex> lock(S().lock);
  // Plug and Unplug queue events only for devices of this vendor. A second Register replaces the
  // first registration.
  S().hotplugVendor = vendor;
  S().hotplugEvents = events;
  S().hotplugCallback = callback;
  S().hotplugUserData = user;
  S().hotplugRegistered = true;
  *handle = 7;
  return LIBUSB_SUCCESS;
}

void Deregister(libusb_context*, libusb_hotplug_callback_handle) {
  std::lock_guard<std::mutex> lock(S().lock);
  // This also ends the waits in HandleEvents and in Unplug, since both of them stop on a cleared
  // flag.
  S().hotplugRegistered = false;
  S().changed.notify_all();
}

// An open converter's context: its chip's completions. The watcher's:
// queued hot-plug events, on the caller's (the watcher's) thread.
int HandleEvents(libusb_context* ctx, timeval* tv, int*) {
  const auto wait = std::chrono::seconds(tv->tv_sec) + std::chrono::microseconds(tv->tv_usec);
  // Any other context is an open's, set by OpenDev, so its chip handles the events.
  if (ctx != reinterpret_cast<libusb_context*>(&S())) {
    return reinterpret_cast<ScriptedOpen*>(ctx)->chip->HandleEvents(wait);
  }
  std::unique_lock<std::mutex> lock(S().lock);
  // A timeout with nothing queued returns 0 without calling anything.
  S().changed.wait_for(lock, wait, [] { return !S().pendingHotplug.empty() || !S().hotplugRegistered; });
  while (!S().pendingHotplug.empty() && S().hotplugRegistered) {
    const libusb_hotplug_event event = S().pendingHotplug.front();
    S().pendingHotplug.pop_front();
    auto callback = S().hotplugCallback;
    void* user = S().hotplugUserData;
    // The lock is released around the callback, so the listener can call back into the table, as
    // the test's GetQueueStatus does.
    lock.unlock();
    callback(nullptr, nullptr, event, user);
    lock.lock();
    // The count rises only after the callback has returned, which is the moment Unplug waits for.
    ++S().hotplugDelivered;
    S().changed.notify_all();
  }
  return 0;
}

libusb_transfer* AllocTransfer(int) { return new libusb_transfer{}; }
void FreeTransfer(libusb_transfer* t) { delete t; }
int SubmitTransfer(libusb_transfer* t) {
  auto* open = reinterpret_cast<ScriptedOpen*>(t->dev_handle);
  {
    std::lock_guard<std::mutex> lock(S().lock);
    // Refused submits are counted too.
    ++open->submits;
    const int from = S().refuseSubmitsFrom;
    // For example, with from 3 and refuseSubmits 2, submits 3 and 4 get refuseSubmitWith and
    // submit 5 reaches the chip. From 0 refuses none.
    if (from > 0 && open->submits >= from && open->submits - from < S().refuseSubmits) return S().refuseSubmitWith;
  }
  return open->chip->Submit(t);
}
int CancelTransfer(libusb_transfer* t) {
  if (t->dev_handle == nullptr) {
    // Never filled in, so never submitted: libusb before 1.0.26 would
    // dereference its missing handle.
    std::lock_guard<std::mutex> lock(S().lock);
    ++S().unfilledCancels;
    return LIBUSB_ERROR_NOT_FOUND;
  }
  // The chip counts cancels of transfers that are not in flight; StrayCancels sums them.
  return reinterpret_cast<ScriptedOpen*>(t->dev_handle)->chip->Cancel(t);
}
int ClearHalt(libusb_device_handle* h, unsigned char endpoint) {
  auto* open = reinterpret_cast<ScriptedOpen*>(h);
  {
    std::lock_guard<std::mutex> lock(S().lock);
    // The call is logged even when it is refused.
    S().log.push_back("clearhalt " + std::to_string(endpoint));
    if (endpoint != 0x81) return LIBUSB_ERROR_NOT_FOUND;
  }
  return open->chip->ClearHalt();
}

// Aggregate initialization fills the members by position, so this order must match the member
// order of LibftdiCalls.
const LibftdiCalls kCalls = {
    New,           Free,           GetStrings,    OpenDev,      Close,          Baud,          Line,
    Flow,          FlowXonXoff,    EventChar,     ErrorChar,    Latency,        ReadChunk,     WriteChunk,
    Tciflush,      Tcoflush,       WriteData,     SetBitmode,   ReadPins,       Init,          Exit,
    GetDeviceList, FreeDeviceList, GetDescriptor, Bus,          Address,        HasCapability, Register,
    Deregister,    HandleEvents,   AllocTransfer, FreeTransfer, SubmitTransfer, CancelTransfer, ClearHalt,
};

}  // namespace

ScriptedUsb::ScriptedUsb(std::chrono::microseconds usb) : usbTime(usb) { current = this; }
ScriptedUsb::~ScriptedUsb() { current = nullptr; }
const LibftdiCalls& ScriptedUsb::Calls() { return kCalls; }

// Unlike Plug, Add queues no hot-plug event. The returned reference stays valid because each
// device is held in its own unique_ptr.
ScriptedDevice& ScriptedUsb::Add(const ScriptedDevice& device) {
  std::lock_guard<std::mutex> l(lock);
  devices.push_back(std::make_unique<ScriptedDevice>(device));
  return *devices.back();
}

void ScriptedUsb::Send(const std::string& serial, const std::vector<uint8_t>& bytes) {
  ScriptedOpen* open = OpenOf(serial);
  emu::ChipModel& chip = *open->chip;
  int latencyMs;
  {
    std::lock_guard<std::mutex> l(lock);
    // Only the latency is read under the lock; FromLine and Advance run without it.
    latencyMs = open->latencyMs;
  }
  chip.FromLine(bytes);
  // Full packets leave at once, the rest within one latency period; the
  // last transfer then takes one USB time.
  chip.Advance(std::chrono::milliseconds(latencyMs) + usbTime);
}

emu::ChipModel& ScriptedUsb::Chip(const std::string& serial) {
  ScriptedOpen* open = OpenOf(serial);
  return *open->chip;
}

void ScriptedUsb::Unplug(const std::string& serial, UnplugOrder order) {
  std::unique_lock<std::mutex> l(lock);
  ScriptedOpen* open = nullptr;
  bool vendorWatched = false;
  for (auto& d : devices) {
    // Every present device with this serial is taken off the bus, and the unclosed open of such a
    // device becomes the one whose transfers fail.
    if (d->serial != serial || !d->present) continue;
    d->present = false;
    vendorWatched = vendorWatched || d->vendor == hotplugVendor;
    for (auto& [ctx, o] : opens) {
      if (o.device == d.get() && !o.closed) open = &o;
    }
  }
  const auto failTransfers = [&] {
    if (open == nullptr) return;
    // The lock is dropped while the chip fails its transfers and waits for their delivery to the
    // backend, whose calls into the table take this lock.
    l.unlock();
    open->chip->Unplug();
    open->chip->WaitDelivered();
    l.lock();
  };
  const auto notice = [&] {
    if (!vendorWatched) return;
    const int delivered = hotplugDelivered;
    // With no watcher registered, the event stays queued and nothing waits.
    pendingHotplug.push_back(LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    changed.notify_all();
    if (hotplugRegistered) {
      // wait_for releases the lock while waiting, which lets HandleEvents deliver the event. The
      // wait ends after one more callback, after deregistration, or after 10 s.
      changed.wait_for(l, std::chrono::seconds(10), [&] { return hotplugDelivered > delivered || !hotplugRegistered; });
    }
  };
  if (order == UnplugOrder::TransfersFirst) {
    failTransfers();
    notice();
  } else {
    notice();
    failTransfers();
  }
  changed.notify_all();
}

void ScriptedUsb::Plug(const ScriptedDevice& device) {
  std::lock_guard<std::mutex> l(lock);
  devices.push_back(std::make_unique<ScriptedDevice>(device));
  // The event is queued even when no watcher is registered, but HandleEvents delivers events only
  // while one is.
  if (device.vendor == hotplugVendor) pendingHotplug.push_back(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
  changed.notify_all();
}

std::vector<std::string> ScriptedUsb::Log() const {
  std::lock_guard<std::mutex> l(lock);
  return log;
}

void ScriptedUsb::ClearLog() {
  std::lock_guard<std::mutex> l(lock);
  log.clear();
}

ScriptedOpen* ScriptedUsb::OpenOf(const std::string& serial) {
  std::lock_guard<std::mutex> l(lock);
  ScriptedOpen* found = nullptr;
  for (auto& [ctx, o] : opens) {
    // Closed opens count too, so this finds the latest open even after Close. It returns null when
    // the serial was never opened.
    if (o.device->serial == serial && (found == nullptr || o.seq > found->seq)) found = &o;
  }
  return found;
}

int ScriptedUsb::LiveContexts() const {
  std::lock_guard<std::mutex> l(lock);
  return liveContexts;
}

int ScriptedUsb::StrayCancels() const {
  std::lock_guard<std::mutex> l(lock);
  int stray = unfilledCancels;
  // Closed opens are included, since opens keeps them.
  for (const auto& [ctx, o] : opens) stray += o.chip->StrayCancels();
  return stray;
}

}  // namespace qelgui::platform::testing
