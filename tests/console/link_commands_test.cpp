// Console commands on the link, registers and pins: what they print, what
// the box receives and what the box holds afterwards.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/console/console_fixture.h"

namespace qelgui::testing {
namespace {

using Kind = emu::Fault::Kind;

// Each test works against a fresh box through the console, with two steps of its own: the
// fixture's SetUp, then an empty wire record.
class LinkCommandsTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    // Clearing here means Wire() later holds only the frames this test's own commands put on the
    // link.
    ClearWire();
  }
};

// The address splits into two bytes sent high first ("0x1801" goes out as 18 01), while a written
// value is cut to 16 bits and sent low byte first: 0x12345 goes out as 45 23. Parse errors print
// an errno text after the colon and give -1.
TEST_F(LinkCommandsTest, MregReadAndWrite) {
  box_->SetMdioRegister(0x18, 0x01, 0x0141);
  RunTable({
               {"mreg 0x1801", "register (01): 0141\n", "", 0, {{0xF0, 0x02, 0x18, 0x01, 0x00, 0x00}}},
               {"mreg 0x1800=0x0208", "", "", 0, {{0xF0, 0x01, 0x18, 0x00, 0x08, 0x02}}},
               {"mreg 0x1800 0x12345", "", "", 0, {{0xF0, 0x01, 0x18, 0x00, 0x45, 0x23}}},
               {"mreg", "", "invalid register address: Invalid argument\n", -1, {}},
               {"mreg xyz", "", "invalid register address: Invalid argument\n", -1, {}},
               {"mreg 0x100000000", "", "invalid register address: Numerical result out of range\n", -1, {}},
               {"mreg 0x1800=zz", "", "invalid register value: Invalid argument\n", -1, {}},
           });
  // The last of the three writes to 0x1800 wins: 0x12345 cut to 16 bits leaves 0x2345.
  EXPECT_EQ(box_->MdioRegister(0x18, 0x00), 0x2345);
  // The exact bytes on the wire, FCS included.
  ClearWire();
  // The table's message bytes appear between the two 0x7E flags, followed by two check bytes.
  Line("mreg 0x1801");
  EXPECT_TRUE(Contains(Wire(), {0x7E, 0xF0, 0x02, 0x18, 0x01, 0x00, 0x00, 0x01, 0x5D, 0x7E}));
  // No answer: the failure line and the link's code.
  AddFault(Kind::Drop, 0xF0, 0x02);
  // A dropped read prints on the error stream and yields 22, not the -1 of a line that fails to
  // parse.
  const Printed p = Line("mreg 0x1801");
  EXPECT_EQ(p.err, "read register(01) failed\n");
  EXPECT_EQ(p.result, 22);
  AddFault(Kind::Drop, 0xF0, 0x01);
  EXPECT_EQ(Line("mreg 0x1800=1").err, "write register(00) failed\n");
}

// Only the low byte of address and value is used: 0x1DF addresses DF and 0x1AB writes AB, while
// the printout shows the address with three hex digits. A tab separates address and value like a
// blank or '='.
TEST_F(LinkCommandsTest, SregCutsRegisterAndValueToTheirLowByte) {
  Sw().SetRegister(0x06, 0xDF, 0x5A);
  RunTable({
               {"sreg 0x1DF", "register (0df): 5a\n", "", 0, {{0xF0, 0x06, 0xDF, 0x00}}},
               {"sreg 0x1DF=0x1AB", "", "", 0, {{0xF0, 0x05, 0xDF, 0xAB}}},
               {"sreg 0x10\t7", "", "", 0, {{0xF0, 0x05, 0x10, 0x07}}},
               {"sreg", "", "invalid register address: Invalid argument\n", -1, {}},
               {"sreg 0x10=q", "", "invalid register value", -1, {}},
           });
  // After the write, register DF holds the cut value AB rather than 1AB.
  EXPECT_EQ(Sw().SmiRead(0xDF), 0xAB);
  AddFault(Kind::Drop, 0xF0, 0x06);
  const Printed p = Line("sreg 0x1DF");
  EXPECT_EQ(p.err, "read register(0df) failed\n");
  EXPECT_EQ(p.result, 22);
}

// Failures differ per command: version and power report on standard output with 22, wup on
// standard output with -1.
TEST_F(LinkCommandsTest, VersionPingPowerWup) {
  RunTable({
               {"version", "Firmware 0.0.9.80 \n", "", 0, {{0x60, 0x80}}},
               {"power", "", "", -1, {}},
               {"power sideways", "", "", -1, {}},
               {"power OFF", "", "", 0, {{0x50, 0x1F}}},
               {"power ON", "", "", 0, {{0x50, 0x10}}},
               {"wup on", "", "", 0, {{0x50, 0x30, 0x00}}},
               {"wup get", "ETH_WUP(GND (KL31))\n", "", 0, {{0x50, 0x30, 0x03}}},
               {"wup off", "", "", 0, {{0x50, 0x30, 0x01}}},
               {"wup get", "ETH_WUP(UBatt (KL30))\n", "", 0, {{0x50, 0x30, 0x03}}},
               {"wup", "", "", 0, {{0x50, 0x30, 0x02}}},
               {"wup TRx", "", "", 0, {{0x50, 0x30, 0x02}}},
               {"wup maybe", "", "", -1, {}},
           });
  // The last power command in the table was ON, so the box ends powered.
  EXPECT_FALSE(box_->EthPowerOff());

  AddFault(Kind::Drop, 0x60, 0x80);
  Printed p = Line("version");
  EXPECT_EQ(p.out, "version read failed\n");
  EXPECT_EQ(p.result, 22);
  AddFault(Kind::Drop, 0x50, 0x30);
  p = Line("wup");
  EXPECT_EQ(p.out, "wup cmd(trigger) failed\n");
  EXPECT_EQ(p.result, -1);
  AddFault(Kind::Drop, 0x50, 0x1F);
  p = Line("power off");
  EXPECT_EQ(p.out, "switching power mode failed\n");
  EXPECT_EQ(p.result, 22);

  // Ping runs on the real calendar here, so only the prefix and a us or ms unit are checked.
  p = Line("ping");
  EXPECT_EQ(p.result, 0);
  EXPECT_TRUE(p.out.rfind("PING: turn around ", 0) == 0) << p.out;
  EXPECT_TRUE(p.out.find("us\n") != std::string::npos || p.out.find("ms\n") != std::string::npos) << p.out;
  AddFault(Kind::Drop, 0xF0, 0x04);
  p = Line("ping");
  EXPECT_EQ(p.out, "ping failed\n");
  EXPECT_EQ(p.result, 22);
}

// A calendar that reads the given times in turn (the last one again once
// they are used up); sleeping and the tick stay the system's.
class ScriptedCalendar : public platform::Clock {
 public:
  // Installs itself as the process clock for the object's lifetime; the destructor removes it, so
  // a local calendar covers one test.
  ScriptedCalendar() { platform::SetClockForTesting(this); }
  ~ScriptedCalendar() override { platform::SetClockForTesting(nullptr); }

  void Script(std::vector<platform::CalendarTime> times) {
    std::lock_guard<std::mutex> lock(mutex_);
    times_.assign(times.begin(), times.end());
  }
  // Hands out the scripted times in order and keeps the last one, so any read after the script
  // ends repeats it.
  platform::CalendarTime Now() override {
    std::lock_guard<std::mutex> lock(mutex_);
    const platform::CalendarTime now = times_.front();
    if (times_.size() > 1) times_.pop_front();
    return now;
  }
  void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  uint32_t TickMs() override {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }

 private:
  // Guards times_, which the console and receive threads both read.
  std::mutex mutex_;  // guards times_ (read on the console and receive threads)
  // Starts with one default time, so Now has a value even before Script is called.
  std::deque<platform::CalendarTime> times_{platform::CalendarTime{}};
};

// The pings of ping_turnaround the box received: the link's own barrier
// pings (marked B4 FF in their last two bytes) left out.
std::vector<Bytes> TurnaroundPings(const std::vector<Bytes>& pings) {
  // Keeps every ping except ten-byte ones ending B4 FF, which belong to the link itself.
  std::vector<Bytes> own;
  for (const Bytes& ping : pings) {
    if (!(ping.size() == 10 && ping[8] == 0xB4 && ping[9] == 0xFF)) own.push_back(ping);
  }
  return own;
}

// The turnaround is taken as seconds times 1000 plus milliseconds, answer minus send: {1000,998}
// to {1001,1} gives 1001001 minus 1000998, which is 3, printed "3ms". A difference of 1 prints as
// 1000us, and 2 or more as whole milliseconds.
TEST_F(LinkCommandsTest, PingPrintsMicrosecondsUpToOneMillisecondAndWholeMillisecondsAbove) {
  ScriptedCalendar calendar;
  struct PingCase {
    const char* what;
    platform::CalendarTime sent;
    platform::CalendarTime answered;
    const char* out;
  };
  // The calendar reads whole milliseconds: a box answering in 800 us is seen
  // 0 or 1 ms later, one answering in 3.2 ms 3 (or 4) ms later.
  const PingCase cases[] = {
      {"800 us, within the same millisecond", {1000, 500}, {1000, 500}, "PING: turn around 0us\n"},
      {"800 us, across a millisecond", {1000, 500}, {1000, 501}, "PING: turn around 1000us\n"},
      {"3.2 ms", {1000, 250}, {1000, 253}, "PING: turn around 3ms\n"},
      {"3.2 ms across a second", {1000, 998}, {1001, 1}, "PING: turn around 3ms\n"},
      {"just above a millisecond", {1000, 0}, {1000, 2}, "PING: turn around 2ms\n"},
      {"near the time-out", {1000, 0}, {1009, 999}, "PING: turn around 9999ms\n"},
  };
  for (const PingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Ping reads the calendar once when sending and once on the answer; any later read repeats the
    // answer time.
    calendar.Script({c.sent, c.answered});
    box_->ClearReceived();
    const Printed p = Line("ping");
    EXPECT_EQ(p.out, c.out);
    EXPECT_EQ(p.result, 0);
    // The time of sending: seconds, then the milliseconds as microseconds,
    // each 32-bit little-endian.
    const uint32_t s = static_cast<uint32_t>(c.sent.seconds);
    // Milliseconds go out as microseconds: 500 ms becomes 500000.
    const uint32_t us = static_cast<uint32_t>(c.sent.milliseconds) * 1000u;
    EXPECT_EQ(TurnaroundPings(Sent(0xF0, 0x04)),
              (std::vector<Bytes>{{0xF0, 0x04, static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8),
                                   static_cast<uint8_t>(s >> 16), static_cast<uint8_t>(s >> 24),
                                   static_cast<uint8_t>(us), static_cast<uint8_t>(us >> 8),
                                   static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 24)}}));
  }
  // One literal: 0x12345678 s and 250 ms go out as 78 56 34 12 and 90 D0 03 00.
  calendar.Script({{0x12345678, 250}, {0x12345678, 251}});
  box_->ClearReceived();
  EXPECT_EQ(Line("ping").out, "PING: turn around 1000us\n");
  // 250 ms times 1000 is 250000, which is 0x0003D090, giving 90 D0 03 00 low byte first.
  EXPECT_EQ(TurnaroundPings(Sent(0xF0, 0x04)),
            (std::vector<Bytes>{{0xF0, 0x04, 0x78, 0x56, 0x34, 0x12, 0x90, 0xD0, 0x03, 0x00}}));
}

// Forty characters are cut to 31 so that, with the NUL, the text fills the 32 bytes that both
// length fields name.
TEST_F(LinkCommandsTest, EchoCutsToThirtyOneAndPrintsAtMostThirtyTwo) {
  const std::string forty(40, 'x');
  Printed p = Line("echo " + forty);
  EXPECT_EQ(p.out, "echo(" + std::string(31, 'x') + ")\n");
  auto sent = Sent(0xF2, 0x00);
  ASSERT_EQ(sent.size(), 1u);
  // Send length 32, receive length 32, then the text, NUL and zeros.
  Bytes expected = {0xF2, 0x00, 32, 0, 32, 0};
  expected.insert(expected.end(), 31, 'x');
  expected.push_back(0);
  EXPECT_EQ(sent[0], expected);

  // A box that answers 32 bytes without NUL: no more than those are printed.
  AddFault(Kind::Drop, 0xF2, 0x00);
  box_->ClearReceived();
  std::thread answer([this] {
    // Waits until the request has reached the box, so the hand-made answer follows it; if it never
    // comes, nothing is sent.
    if (!WaitFor([this] { return !Sent(0xF2, 0x00).empty(); })) return;
    Bytes message = {0xF3, 0x00};
    message.insert(message.end(), 32, 'B');
    box_->SendMessage(message);
  });
  p = Line("echo");
  answer.join();
  EXPECT_EQ(p.out, "echo(" + std::string(32, 'B') + ")\n");
  EXPECT_EQ(p.result, 0);

  // With the reply dropped and no thread to answer, echo reports a send failure and yields -1.
  AddFault(Kind::Drop, 0xF2, 0x00);
  p = Line("echo");
  EXPECT_EQ(p.out, "** send_req failed\n");
  EXPECT_EQ(p.result, -1);
}

// WireFrame builds the expected flags and check bytes on its own, so the command's framing is
// checked against it.
TEST_F(LinkCommandsTest, HdlcSendsOneFrameWithItsCheckBytes) {
  Printed p = Line("hdlc 0xF0,0x04");
  EXPECT_EQ(p.out, "HDLC: F0 04 \n");
  EXPECT_EQ(p.result, 0);
  EXPECT_TRUE(Contains(Wire(), WireFrame({0xF0, 0x04}))) << "check bytes by an independent CRC";

  ClearWire();
  // "raw" behaves like "hdlc", and comma, dash, dot and tab all separate values; 0x1FF is cut to
  // FF.
  p = Line("raw 0x7E-0x7D.0x1FF\t3");
  EXPECT_EQ(p.out, "HDLC: 7E 7D FF 03 \n");
  EXPECT_TRUE(Contains(Wire(), WireFrame({0x7E, 0x7D, 0xFF, 0x03})));

  ClearWire();
  // A bad value fails the whole line before anything is framed.
  p = Line("hdlc 1 2 zz");
  EXPECT_EQ(p.err, "invalid value: Invalid argument\n");
  EXPECT_EQ(p.result, -1);
  EXPECT_TRUE(Wire().empty()) << "nothing is sent";

  // At most 63 values go into the frame.
  std::string line = "hdlc";
  for (int i = 0; i < 70; ++i) line += " " + std::to_string(i);
  ClearWire();
  p = Line(line);
  std::vector<uint8_t> message;
  for (int i = 0; i < 63; ++i) message.push_back(static_cast<uint8_t>(i));
  EXPECT_TRUE(Contains(Wire(), WireFrame(message)));
  // Each value prints as two hex digits and a blank: 6 + 63 * 3 + 1 is 196 characters.
  EXPECT_EQ(p.out.size(), std::string("HDLC: ").size() + 63 * 3 + 1);
}

TEST_F(LinkCommandsTest, CbusPins) {
  Printed p = Line("cbus");
  EXPECT_EQ(p.out, "cbus0(H)\ncbus1(H)\ncbus2(H)\ncbus3(H)\n");
  // Listing all pins without an argument still yields -1.
  EXPECT_EQ(p.result, -1);
  p = Line("cbus 2=L");
  EXPECT_EQ(p.result, 0);
  // Pin 2 is bit 0x04 of the pin byte.
  EXPECT_EQ(box_->CbusPins() & 0x04, 0);
  EXPECT_EQ(Line("cbus 2").out, "cbus2(L)\n");
  EXPECT_EQ(Line("cbus ALL").out, "cbus0(H)\ncbus1(H)\ncbus2(L)\ncbus3(H)\n");
  EXPECT_EQ(Line("cbus 2 h").result, 0);
  EXPECT_EQ(box_->CbusPins() & 0x04, 0x04);

  const uint8_t before = box_->CbusPins();
  p = Line("cbus 1=x");
  EXPECT_EQ(p.err, "invalid cbus level");
  EXPECT_EQ(p.result, -1);
  // Pins above 7 have no bit in the pin byte.
  for (const char* line : {"cbus 8", "cbus 40=H", "cbus 0x100000000", "cbus pin"}) {
    p = Line(line);
    EXPECT_EQ(p.err, "invalid cbus pin") << line;
    EXPECT_EQ(p.out, "") << line;
    EXPECT_EQ(p.result, -1) << line;
  }
  EXPECT_EQ(box_->CbusPins(), before);
  EXPECT_EQ(Line("cbus 7").out, "cbus7(H)\n");
  // None of the cbus commands caused a reset of the box.
  EXPECT_EQ(box_->ResetCount(), 0);
}

TEST_F(LinkCommandsTest, ResetAndCanCommands) {
  // Only an argument beginning with c resets, so this yields 0 and leaves the count alone.
  EXPECT_EQ(Line("reset x").result, 0);
  EXPECT_EQ(box_->ResetCount(), 0) << "an argument not beginning with c does nothing";
  const Printed p = Line("reset cpu");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(box_->ResetCount(), 1);
  // Waits for the box to leave reset, so the CAN commands that follow reach it.
  ASSERT_TRUE(WaitFor([this] { return !box_->HeldInReset(); }));

  ClearWire();
  const int resets = box_->Can().hwResets;
  EXPECT_EQ(Line("creset").result, 0);
  EXPECT_EQ(box_->Can().hwResets, resets + 1);

  box_->ClearReceived();
  // The mode is cut to its low byte, E0, and two messages are sent: the mode itself, then F0 51.
  EXPECT_EQ(Line("canmode 0x1E0").result, 0);
  EXPECT_EQ(box_->Can().canMode, 0xE0);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xF0, 0x4B, 0xE0}, {0xF0, 0x51}}));
  EXPECT_EQ(Line("canmode").result, -1);
  EXPECT_EQ(Line("canmode fast").result, -1);

  // A mode set that failed is not applied: its code is the result.
  box_->ClearReceived();
  AddFault(Kind::Drop, 0xF0, 0x4B);
  // When setting the mode fails, F0 51 is never sent and the link's code 22 is the result.
  EXPECT_EQ(Line("canmode 0x40").result, 22);
  EXPECT_TRUE(Sent(0xF0, 0x51).empty());
  AddFault(Kind::Drop, 0xF0, 0x51);
  // A failure of the second message gives the same result.
  EXPECT_EQ(Line("canmode 0x40").result, 22);
}

}  // namespace
}  // namespace qelgui::testing
