// Fixture for the switch access tests: a connected emulated box, its switch
// model, and helpers to look at what went over the link.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "device/switchlib/e2p_cfg.h"
#include "emulator/emulator.h"
#include "tests/support/link_fixture.h"

namespace qelgui::testing {

using Bytes = std::vector<uint8_t>;

class SwitchFixture : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    box_ = &ConnectBox();
    box_->ClearReceived();
  }

  emu::SwitchModel& Sw() { return box_->Switch(); }

  // Messages the box received since the last clear, optionally only those of
  // one type and command.
  std::vector<Bytes> Sent(int type = -1, int command = -1) const {
    std::vector<Bytes> out;
    for (const auto& m : box_->Received()) {
      if (m.bytes.size() < 2) continue;
      if (type >= 0 && m.bytes[0] != type) continue;
      if (command >= 0 && m.bytes[1] != command) continue;
      out.push_back(m.bytes);
    }
    return out;
  }

  // MDIO writes (F0 01 device register value) the box received, as
  // {device, register, value}.
  struct MdioWriteSeen {
    uint8_t device;
    uint8_t reg;
    uint16_t value;
  };
  std::vector<MdioWriteSeen> MdioWrites() const {
    std::vector<MdioWriteSeen> out;
    for (const auto& m : Sent(0xF0, 0x01)) {
      if (m.size() >= 6) out.push_back({m[2], m[3], static_cast<uint16_t>(m[4] | m[5] << 8)});
    }
    return out;
  }

  void Drop(int type, int command, int times = 1) {
    emu::Fault f;
    f.kind = emu::Fault::Drop;
    f.type = type;
    f.command = command;
    f.times = times;
    box_->AddFault(f);
  }

  void Silence() {
    emu::Fault f;
    f.kind = emu::Fault::Silence;
    box_->AddFault(f);
  }

  emu::Box* box_ = nullptr;
};

// A record as its 13 bytes.
inline Bytes RecordBytes(const RegisterRecord& r) { return Bytes(r.bytes, r.bytes + kRecordSize); }

// A 5-byte register record padded to 13 bytes.
inline Bytes Rec(std::initializer_list<uint8_t> head) {
  Bytes b(head);
  b.resize(kRecordSize, 0);
  return b;
}

inline std::vector<Bytes> ListBytes(const std::vector<RegisterRecord>& list) {
  std::vector<Bytes> out;
  for (const auto& r : list) out.push_back(RecordBytes(r));
  return out;
}

}  // namespace qelgui::testing
