// The emulated converter driver: the list of converters (boxes), their
// handles, and the table of driver operations routed to the box of a handle.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "emulator/box.h"
#include "emulator/emulator.h"
#include "emulator/scheduler.h"

namespace qelgui::emu {
namespace {

using platform::FtHandle;
using platform::FtStatus;

// Makes the enclosing driver call return no sooner than the call cost after
// it started (the USB transfer of a real converter).
class CallCost {
 public:
  // A zero or negative cost turns the delay off, so the destructor returns at once.
  explicit CallCost(std::chrono::nanoseconds cost) : until_(std::chrono::steady_clock::now() + cost), on_(cost.count() > 0) {}
  ~CallCost() {
    if (!on_) return;
    // Sleep most of it, then yield for the rest: a sleep alone overshoots by
    // the scheduler's slack, which a USB transfer does not.
    std::this_thread::sleep_until(until_ - kSpin);
    while (std::chrono::steady_clock::now() < until_) std::this_thread::yield();
  }
  CallCost(const CallCost&) = delete;
  CallCost& operator=(const CallCost&) = delete;

 private:
  // The last part of the wait that is spent yielding rather than sleeping.
  static constexpr std::chrono::microseconds kSpin{200};
  const std::chrono::steady_clock::time_point until_;
  const bool on_;
};

class EmulatedDriverImpl final : public EmulatedDriver {
 public:
  EmulatedDriverImpl() = default;
  ~EmulatedDriverImpl() override {
    // Scheduled tasks point at the boxes: end them first.
    scheduler_.Stop();
  }

  Box& AddBox(const BoxConfig& config) override {
    // The box calls NotifyPlug itself after an unplug it causes (a fault), on the scheduler
    // thread.
    auto box = std::make_unique<BoxImpl>(config, scheduler_, [this] { NotifyPlug(); });
    BoxImpl& ref = *box;
    {
      std::lock_guard<std::mutex> lock(registry_);
      boxes_.push_back(std::move(box));
    }
    // Called outside registry_, because NotifyPlug takes that lock itself to copy the listener.
    NotifyPlug();
    return ref;
  }

  Box* FindBox(const std::string& serialNumber) override {
    std::lock_guard<std::mutex> lock(registry_);
    for (auto& b : boxes_) {
      if (b->Config().serialNumber == serialNumber) return b.get();
    }
    return nullptr;
  }

  void Unplug(const std::string& serialNumber) override {
    BoxImpl* box = Find(serialNumber);
    // An unknown serial number or a box already unplugged does nothing and sends no plug notice;
    // Replug below mirrors this.
    if (box == nullptr || !box->Plugged()) return;
    box->Unplug();
    NotifyPlug();
  }

  void Replug(const std::string& serialNumber) override {
    BoxImpl* box = Find(serialNumber);
    if (box == nullptr || box->Plugged()) return;
    box->Replug();
    NotifyPlug();
  }

  void SetPlugListener(std::function<void()> listener) override {
    std::lock_guard<std::mutex> lock(registry_);
    listener_ = std::move(listener);
  }

  // Counts handles the box still sees as open, which includes handles of a converter unplugged
  // since their open.
  int OpenHandles() const override {
    std::lock_guard<std::mutex> lock(registry_);
    int n = 0;
    for (const auto& h : handles_) {
      if (h->box->HandleOpen(h.get())) ++n;
    }
    return n;
  }

  // Calls with a handle never given out are counted here; calls on closed handles are counted by
  // each box.
  int BadHandleCalls() const override {
    std::lock_guard<std::mutex> lock(registry_);
    int n = unknownHandleCalls_;
    for (const auto& b : boxes_) n += b->ClosedHandleCalls();
    return n;
  }

  void SetCallCost(std::chrono::microseconds cost) override {
    // Kept atomic, as nanoseconds, so Cost can read it on any driver call without taking
    // registry_.
    callCostNs_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(cost).count());
  }

  void HoldTimers(bool held) override { scheduler_.Hold(held); }

  // ---- driver operations ----

  FtStatus OpenEx(const std::string& serialNumber, uint32_t how, FtHandle* handle) override {
    // Only opening by serial number is supported; any other open mode is an invalid parameter.
    if (handle == nullptr || how != platform::kFtOpenBySerialNumber) return platform::kFtInvalidParameter;
    std::lock_guard<std::mutex> lock(registry_);
    for (auto& b : boxes_) {
      // The box's OpenHandle runs under registry_, which keeps the lock order: registry_ first,
      // then the box's lock.
      if (b->Plugged() && b->Config().serialNumber == serialNumber) return OpenLocked(b.get(), handle);
    }
    return platform::kFtDeviceNotFound;
  }

  FtStatus Open(int index, FtHandle* handle) override {
    if (handle == nullptr || index < 0) return platform::kFtInvalidParameter;
    std::lock_guard<std::mutex> lock(registry_);
    int i = 0;
    for (auto& b : boxes_) {
      if (!b->Plugged()) continue;
      // The index counts plugged boxes only; with boxes A (unplugged), B and C, index 1 opens C.
      if (i++ == index) return OpenLocked(b.get(), handle);
    }
    return platform::kFtDeviceNotFound;
  }

  FtStatus Close(FtHandle handle) override {
    HandleObject* h = Lookup(handle);
    // The handle object stays in handles_ and known_ after the close, so later calls still reach
    // the box, which counts them as closed-handle calls.
    return h == nullptr ? platform::kFtInvalidHandle : h->box->Close(h);
  }

  FtStatus Read(FtHandle handle, uint8_t* buffer, uint32_t count, uint32_t* read) override {
    HandleObject* h = Lookup(handle);
    return h == nullptr ? platform::kFtInvalidHandle : h->box->Read(h, buffer, count, read);
  }

  FtStatus Write(FtHandle handle, const uint8_t* bytes, uint32_t count, uint32_t* written) override {
    // Made before any other step so that its destructor, which waits out the cost, runs after the
    // box's write returns; the bytes thus go on the line at the call's start.
    const CallCost cost(Cost());
    HandleObject* h = Lookup(handle);
    return h == nullptr ? platform::kFtInvalidHandle : h->box->Write(h, bytes, count, written);
  }

  FtStatus GetQueueStatus(FtHandle handle, uint32_t* rxBytes) override {
    if (rxBytes == nullptr) return platform::kFtInvalidParameter;
    HandleObject* h = Lookup(handle);
    // A queue status needs only the receive count, so the other outputs are passed as null.
    return h == nullptr ? platform::kFtInvalidHandle : h->box->Status(h, rxBytes, nullptr, nullptr);
  }

  FtStatus GetStatus(FtHandle handle, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events) override {
    HandleObject* h = Lookup(handle);
    return h == nullptr ? platform::kFtInvalidHandle : h->box->Status(h, rxBytes, txBytes, events);
  }

  FtStatus SetBaudRate(FtHandle handle, uint32_t baud) override {
    // A zero baud rate is refused here, before the handle is even looked up.
    if (baud == 0) return platform::kFtInvalidParameter;
    return Set(handle, [baud](HostSettings& s) { s.baud = baud; });
  }

  FtStatus SetDataCharacteristics(FtHandle handle, uint8_t bits, uint8_t stopBits, uint8_t parity) override {
    return Set(handle, [=](HostSettings& s) {
      s.bits = bits;
      s.stopBits = stopBits;
      s.parity = parity;
    });
  }

  FtStatus SetFlowControl(FtHandle handle, uint16_t mode, uint8_t xon, uint8_t xoff) override {
    return Set(handle, [=](HostSettings& s) {
      s.flow = mode;
      s.xon = xon;
      s.xoff = xoff;
    });
  }

  FtStatus SetChars(FtHandle handle, uint8_t eventChar, uint8_t eventEnable, uint8_t errorChar,
                    uint8_t errorEnable) override {
    return Set(handle, [=](HostSettings& s) {
      s.eventChar = eventChar;
      s.eventEnable = eventEnable;
      s.errorChar = errorChar;
      s.errorEnable = errorEnable;
    });
  }

  FtStatus SetTimeouts(FtHandle handle, uint32_t readMs, uint32_t writeMs) override {
    return Set(handle, [=](HostSettings& s) {
      s.readTimeoutMs = readMs;
      s.writeTimeoutMs = writeMs;
    });
  }

  FtStatus SetLatencyTimer(FtHandle handle, uint8_t ms) override {
    return Set(handle, [=](HostSettings& s) { s.latencyMs = ms; });
  }

  FtStatus SetUSBParameters(FtHandle handle, uint32_t inSize, uint32_t outSize) override {
    return Set(handle, [=](HostSettings& s) {
      s.usbIn = inSize;
      s.usbOut = outSize;
    });
  }

  FtStatus Purge(FtHandle handle, uint32_t mask) override {
    const CallCost cost(Cost());
    HandleObject* h = Lookup(handle);
    return h == nullptr ? platform::kFtInvalidHandle : h->box->Purge(h, mask);
  }

  FtStatus SetEventNotification(FtHandle handle, uint32_t mask, platform::AutoResetEvent* event) override {
    HandleObject* h = Lookup(handle);
    return h == nullptr ? platform::kFtInvalidHandle : h->box->SetEventNotification(h, mask, event);
  }

  FtStatus SetBitMode(FtHandle handle, uint8_t pinByte, uint8_t mode) override {
    const CallCost cost(Cost());
    HandleObject* h = Lookup(handle);
    return h == nullptr ? platform::kFtInvalidHandle : h->box->SetBitMode(h, pinByte, mode);
  }

  FtStatus GetBitMode(FtHandle handle, uint8_t* pinByte) override {
    const CallCost cost(Cost());
    HandleObject* h = Lookup(handle);
    return h == nullptr ? platform::kFtInvalidHandle : h->box->GetBitMode(h, pinByte);
  }

  FtStatus CreateDeviceInfoList(uint32_t* count) override {
    if (count == nullptr) return platform::kFtInvalidParameter;
    std::lock_guard<std::mutex> lock(registry_);
    *count = 0;
    for (auto& b : boxes_) {
      if (b->Plugged()) ++*count;
    }
    return platform::kFtOk;
  }

  FtStatus GetDeviceInfoList(platform::FtDeviceNode* nodes, uint32_t* count) override {
    // *count is the room in nodes on entry and the number filled on return; nodes may be null only
    // when that room is zero.
    if (count == nullptr || (nodes == nullptr && *count > 0)) return platform::kFtInvalidParameter;
    std::lock_guard<std::mutex> lock(registry_);
    uint32_t filled = 0;
    for (auto& b : boxes_) {
      // Stops once nodes is full, so further plugged boxes are left out.
      if (filled >= *count) break;
      if (b->Plugged()) b->Describe(nodes[filled++]);
    }
    *count = filled;
    return platform::kFtOk;
  }

 private:
  // The handle object is made before the box's open so the box can record it; if the open fails,
  // the unique_ptr frees it and nothing is registered.
  FtStatus OpenLocked(BoxImpl* box, FtHandle* handle) {
    auto h = std::make_unique<HandleObject>(box);
    if (!box->OpenHandle(h.get())) return platform::kFtDeviceNotOpened;
    *handle = reinterpret_cast<FtHandle>(h.get());
    known_.insert(h.get());
    handles_.push_back(std::move(h));
    return platform::kFtOk;
  }

  // The handle object behind a handle this driver gave out, else null.
  HandleObject* Lookup(FtHandle handle) {
    const void* p = handle;
    std::lock_guard<std::mutex> lock(registry_);
    // known_ is never pruned, so a closed handle still passes here; only a pointer never given out
    // counts as unknown.
    if (known_.count(p) != 0) return reinterpret_cast<HandleObject*>(handle);
    ++unknownHandleCalls_;
    return nullptr;
  }

  std::chrono::nanoseconds Cost() const { return std::chrono::nanoseconds(callCostNs_.load()); }

  template <typename F>
  FtStatus Set(FtHandle handle, F f) {
    const CallCost cost(Cost());
    HandleObject* h = Lookup(handle);
    return h == nullptr ? platform::kFtInvalidHandle : h->box->Configure(h, f);
  }

  // Like FindBox, but returns the implementation type that Unplug and Replug need.
  BoxImpl* Find(const std::string& serialNumber) {
    std::lock_guard<std::mutex> lock(registry_);
    for (auto& b : boxes_) {
      if (b->Config().serialNumber == serialNumber) return b.get();
    }
    return nullptr;
  }

  void NotifyPlug() {
    std::function<void()> listener;
    {
      std::lock_guard<std::mutex> lock(registry_);
      // The listener is copied under the lock and called outside it, so a listener may call back
      // into methods that take registry_.
      listener = listener_;
    }
    if (listener) listener();
  }

  // Guards boxes_, handles_, known_, listener_ and unknownHandleCalls_. Taken before a box's lock,
  // never under it.
  mutable std::mutex registry_;
  std::vector<std::unique_ptr<BoxImpl>> boxes_;
  std::vector<std::unique_ptr<HandleObject>> handles_;  // every handle given out, closed ones too
  // Holds every handle pointer given out, for Lookup's membership check.
  std::unordered_set<const void*> known_;
  std::function<void()> listener_;
  int unknownHandleCalls_ = 0;  // calls with a handle never given out (guarded by registry_)
  std::atomic<int64_t> callCostNs_{0};  // SetCallCost
  // Declared after boxes_, so it is destroyed before the boxes; the destructor stops it even
  // earlier.
  Scheduler scheduler_;
};

std::unique_ptr<EmulatedDriverImpl>& Current() {
  // The one installed driver, which lasts until the next Install or the end of the process.
  static std::unique_ptr<EmulatedDriverImpl> current;
  return current;
}

}  // namespace

EmulatedDriver& EmulatedDriver::Install() {
  auto& current = Current();
  // The process's driver is cleared before the old driver is destroyed, so the process never
  // points at a freed driver. The old driver's destructor stops its scheduler before its boxes and
  // handles go.
  platform::SetDriver(nullptr);
  current.reset();
  current = std::make_unique<EmulatedDriverImpl>();
  platform::SetDriver(current.get());
  return *current;
}

}  // namespace qelgui::emu
