// What the core makes of replies that are not what was asked for, through the simulator's
// faults: short data, status codes at the edge, over-long data, fragments, a port that
// fails while a reply is awaited (also a real pseudo-terminal whose coupler hangs up); the
// judged replies of the clearing; the password setting.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "platform/serial/pty.h"
#include "readers/coupler/tests/sim_fixture.h"

namespace corvane::readers::testing {
namespace {

using sim::CouplerReply;
using sim::CouplerRequest;
using sim::Fault;
using sim::FaultKind;

class ReplyChecks : public ::testing::Test {
 protected:
  base::ScopedVirtualClock vc{SimCoupler::kStart};
};

void FillTag(sim::C240Tag& tag) {
  for (std::size_t i = 0; i < tag.memory().size(); ++i)
    tag.memory()[i] = static_cast<std::uint8_t>(i * 5 + 3);
}

// A single block or page read whose reply carries fewer data bytes than asked, down to a
// whole frame with LEN 0, is 197 for every reader of the core; like any other failed
// read, it leaves the caller's buffer as it was.
TEST_F(ReplyChecks, ShortOrFailedSingleReadsLeaveTheBufferAsItWas) {
  struct Case {
    const char* what;
    bool block;
    Fault fault;
    int error;
  } cases[] = {
      {"block, one byte short", true, Fault{FaultKind::kShortData, 31}, 197},
      {"block, LEN 0", true, Fault{FaultKind::kShortData, 0}, 197},
      {"page, one byte short", false, Fault{FaultKind::kShortData, 7}, 197},
      {"page, LEN 0", false, Fault{FaultKind::kShortData, 0}, 197},
      {"block, no tag", true, Fault{FaultKind::kStatus, 0, {}, 0xC1}, 193},
      {"page, bad CRC", false, Fault{FaultKind::kBadCrc}, 197},
  };
  for (Reader reader : {Reader::kS011, Reader::kS001, Reader::kHandheld}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(ReaderName(reader)) + ": " + c.what);
      SimCoupler sim(reader);
      FillTag(sim.tag());
      std::uint8_t buffer[32];
      // A good read first: its 32 or 8 bytes arrive whole.
      c.block ? sim.core->ReadBlock(2, buffer, 32) : sim.core->ReadBlockPage(2, 1, buffer, 8);
      ASSERT_EQ(sim.core->Error(), 0);
      ASSERT_EQ(0, std::memcmp(buffer, sim.tag().Page(2, c.block ? 0 : 1), c.block ? 32 : 8));

      std::memset(buffer, 0xEE, sizeof buffer);
      sim.firmware().InjectFault(c.fault);
      c.block ? sim.core->ReadBlock(2, buffer, 32) : sim.core->ReadBlockPage(2, 1, buffer, 8);
      EXPECT_EQ(sim.core->Error(), c.error);
      EXPECT_EQ(sim.core->ErrorMsg(), sim.core->variant().result_text(c.error));
      for (std::uint8_t b : buffer) ASSERT_EQ(b, 0xEE);
    }
  }
}

// A walk step one data byte short fails, for single pages and for whole blocks.
TEST_F(ReplyChecks, WalkRepliesOneByteShortAreRefused) {
  struct Case {
    Reader reader;
    int linear_page;  // 5: a page read first; 4: block reads
    int data_bytes;
    int error;
    std::size_t requests;
  } cases[] = {
      {Reader::kS011, 5, 7, 197, 1},  {Reader::kS011, 4, 31, 197, 1},      {Reader::kS001, 5, 7, 197, 1},
      {Reader::kS001, 4, 31, 197, 1}, {Reader::kHandheld, 4, 31, 193, 10},  // ten attempts, then "no tag"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ReaderName(c.reader)) + " from page " + std::to_string(c.linear_page));
    SimCoupler sim(c.reader);
    FillTag(sim.tag());
    sim.firmware().InjectFault(Fault{FaultKind::kShortData, c.data_bytes}, -1);
    std::uint8_t buffer[224];
    std::memset(buffer, 0xEE, sizeof buffer);
    sim.core->ReadTagStruct(buffer, 224, c.linear_page);
    EXPECT_EQ(sim.core->Error(), c.error);
    EXPECT_EQ(sim.Requests().size(), c.requests);
    for (std::uint8_t b : buffer) ASSERT_EQ(b, 0xEE);
  }
}

// Replies whose shape is at an edge, each through one transaction of the S011 profile.
TEST_F(ReplyChecks, RepliesAtTheEdges) {
  const std::uint8_t read_ids[] = {0x01, 0x02, 0x00, 0x01};
  struct Case {
    const char* what;
    std::function<void(sim::CouplerFirmware&)> arrange;
    int minimum;  // the reply-length variable at entry
    int result;
    // clang-format off
    int copied;  // data bytes that reach the reply buffer
  } cases[] = {
      {"status exactly 0x80 is a status", [](sim::CouplerFirmware& fw) { fw.InjectFault(Fault{FaultKind::kStatus, 0, {}, 0x80}); }, 0, 128, 0},
      {"status 0x7F is success with data",
       [](sim::CouplerFirmware& fw) {
         // clang-format on
         fw.SetHandler(0x01, [](sim::CouplerFirmware&, const CouplerRequest&) {
           return std::optional<CouplerReply>(CouplerReply{0x7F, {1, 2, 3, 4, 5, 6, 7, 8}});
         });
         // clang-format off
       },
       0, 0, 8},
      {"a 2-byte fragment", [](sim::CouplerFirmware& fw) { fw.InjectFault(Fault{FaultKind::kCutOff, 2}); }, 0, -8, 0},
      {"a 3-byte fragment", [](sim::CouplerFirmware& fw) { fw.InjectFault(Fault{FaultKind::kCutOff, 3}); }, 0, 197, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimCoupler sim(Reader::kS011);
    c.arrange(sim.firmware());
    std::uint8_t reply[kFrameBufferSize];
    std::memset(reply, 0xEE, sizeof reply);
    int reply_length = c.minimum;
    EXPECT_EQ(sim.core->WriteCMDReadResponse(read_ids, 4, reply, &reply_length), c.result);
    EXPECT_EQ(reply_length, c.result == 0 ? c.copied : c.minimum);
    for (int i = 0; i < kFrameBufferSize; ++i) ASSERT_EQ(reply[i] == 0xEE, i >= c.copied) << i;
  }
}

// More data than the caller's buffer holds never goes past it, whichever way the reply's
// data reach that buffer; an id reply of more than 8 bytes gives no ids.
TEST_F(ReplyChecks, LongRepliesStayInsideTheirBuffers) {
  SimCoupler sim(Reader::kS011);
  FillTag(sim.tag());
  const std::uint8_t* p = sim.tag().Page(3, 0);
  const Bytes long_data(p, p + 40);
  auto reply_long = [&long_data](sim::CouplerFirmware&, const CouplerRequest&) {
    return std::optional<CouplerReply>(CouplerReply{0, long_data});
  };
  sim.firmware().SetHandler(0x01, reply_long);
  sim.firmware().SetHandler(0x03, reply_long);
  struct {
    std::uint8_t buffer[8];
    std::uint8_t guard[64];
  } space;
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"a page read", [&] { sim.core->ReadBlockPage(3, 0, space.buffer, 8); }},
      {"a page write, its reply copied back", [&] { sim.core->WriteBlockPage(3, 0, space.buffer, 8); }},
      {"a transaction into 8 bytes",
       [&] {
         const std::uint8_t read_page[] = {0x01, 0x02, 0x30, 0x01};
         int reply_length = 0;
         EXPECT_EQ(sim.core->WriteCMDReadResponse(read_page, 4, space.buffer, &reply_length, 8), 0);
         EXPECT_EQ(reply_length, 40);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(&space, 0xA5, sizeof space);
    c.call();
    EXPECT_EQ(sim.core->Error(), 0);
    EXPECT_EQ(Bytes(space.buffer, space.buffer + 8), Bytes(p, p + 8));  // cut to the buffer
    for (std::uint8_t g : space.guard) ASSERT_EQ(g, 0xA5);
  }

  std::int32_t first = -1, second = -1;
  sim.core->ReadTagIDs(first, second);
  EXPECT_EQ(sim.core->Error(), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(sim.core->ReadAccessRights(), 0);
}

// A coupler on a real pseudo-terminal that answers a request with three bytes of a reply
// and then hangs up, in real time.
class HangingUpPty {
 public:
  explicit HangingUpPty(Reader reader) {
    if (!serial::OpenPtyPair(&pty_)) return;
    base::SetSettingOverride("com1", pty_.slave_path);
    port_ = serial::OpenComPort(0, 38400, 'N', 8, 1);
    transport_ = std::make_unique<ComPortTransport>(port_.get());
    recorder = std::make_unique<RecordingTransport>(transport_.get());
    core = std::make_unique<CouplerCore>(
        VariantOf(reader), [] { return true; }, nullptr);
    core->SetTransport(recorder.get());
    peer_ = std::thread([this] {
      pollfd request{pty_.master, POLLIN, 0};
      if (::poll(&request, 1, 10000) != 1) return;
      std::uint8_t in[kFrameBufferSize];
      (void)!::read(pty_.master, in, sizeof in);
      const std::uint8_t start_of_reply[] = {0x02, 0x00, 0x00};
      (void)!::write(pty_.master, start_of_reply, sizeof start_of_reply);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      serial::ClosePtyPair(&pty_);
    });
  }
  ~HangingUpPty() {
    if (peer_.joinable()) peer_.join();
    core.reset();
    if (port_) port_->Close();
    serial::ClosePtyPair(&pty_);
    base::ClearSettingOverrides();
  }
  HangingUpPty(const HangingUpPty&) = delete;
  HangingUpPty& operator=(const HangingUpPty&) = delete;
  bool ready() const { return port_ && port_->Status() == 0; }

  std::unique_ptr<RecordingTransport> recorder;
  std::unique_ptr<CouplerCore> core;

 private:
  serial::PtyPair pty_;
  std::unique_ptr<serial::ComPort> port_;
  std::unique_ptr<ComPortTransport> transport_;
  std::thread peer_;
};

// A port that fails while a reply's bytes arrive (the coupler hangs up after three of
// them): the failure itself is the result, at once, with no further reply window and
// nothing stored; the receiver alone leaves the caller's count as it was. The in-process
// port runs on the virtual clock, the pseudo-terminal in real time.
TEST(CouplerPortFailure, AFailureWhileAReplyArrivesIsReportedAsItself) {
  struct Case {
    const char* what;
    bool pty;
    std::optional<Reader> transaction;  // none: the receiver alone
  } cases[] = {
      {"in-process port, the receiver", false, std::nullopt},
      {"in-process port, S011 transaction", false, Reader::kS011},
      {"in-process port, S001 transaction", false, Reader::kS001},
      {"pseudo-terminal, the receiver", true, std::nullopt},
      // The S001's 5-second reply window leaves a loaded machine time to answer.
      {"pseudo-terminal, S001 transaction", true, Reader::kS001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<base::ScopedVirtualClock> vc;
    std::optional<SimCoupler> sim;
    std::optional<HangingUpPty> pty;
    CouplerCore* core = nullptr;
    RecordingTransport* recorder = nullptr;
    const Reader reader = c.transaction.value_or(Reader::kS011);
    if (c.pty) {
      pty.emplace(reader);
      ASSERT_TRUE(pty->ready()) << "no pseudo-terminal";
      core = pty->core.get();
      recorder = pty->recorder.get();
    } else {
      vc.emplace(SimCoupler::kStart);
      sim.emplace(reader);
      sim->firmware().InjectFault(Fault{FaultKind::kHangUp, 3});
      core = sim->core.get();
      recorder = sim->recorder.get();
    }
    const std::uint64_t t0 = base::NowMs();
    if (!c.transaction) {
      const std::uint8_t version[] = {0x02, 0x00, 0x0B, 0x00, 0xE4, 0xA8};
      ASSERT_EQ(recorder->Write(version, 6, 1000), 0);
      std::uint8_t buffer[kFrameBufferSize];
      int count = 77;
      EXPECT_EQ(core->ReadComString(buffer, count, 0, 5000), serial::kErrHangup);
      EXPECT_EQ(count, 77);
    } else {
      const std::uint8_t read_ids[] = {0x01, 0x02, 0x00, 0x01};
      std::uint8_t reply[kFrameBufferSize];
      std::memset(reply, 0xEE, sizeof reply);
      int reply_length = 8;  // a time-out would open a second window on the S011
      EXPECT_EQ(core->WriteCMDReadResponse(read_ids, 4, reply, &reply_length), serial::kErrHangup);
      EXPECT_EQ(recorder->Times('R').size(), 1u);
      EXPECT_EQ(reply_length, 8);
      EXPECT_EQ(reply[0], 0xEE);
    }
    EXPECT_EQ(recorder->asked_after_failure, 0) << "the receiver went on after the port failed";
    if (vc) {
      EXPECT_EQ(base::NowMs(), t0);
    }
  }
}

// The clearing's second step after a good login: its reply is judged as the login's
// (refused is 251), and a clearing that fails as a transaction is that failure.
TEST_F(ReplyChecks, AFailedClearingIsReported) {
  struct Case {
    const char* what;
    std::optional<CouplerReply> clearing_reply;  // nullopt: the coupler does not answer
    int error;
  } cases[] = {
      {"refused 05 0A", CouplerReply{0, {0x05, 0x0A}}, 251},
      {"passed 05 0B", CouplerReply{0, {0x05, 0x0B}}, 0},
      {"passed 00 0A", CouplerReply{0, {0x00, 0x0A}}, 0},
      {"no tag", CouplerReply{0xC1, {}}, 193},
      {"silence", std::nullopt, -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimCoupler sim(Reader::kS011);
    sim.tag().SetAccessRights(7);
    sim.firmware().SetHandler(
        0x03, [&c](sim::CouplerFirmware&, const CouplerRequest&) { return c.clearing_reply; });
    sim.core->ClearAccessRights();
    EXPECT_EQ(sim.core->Error(), c.error);
    EXPECT_EQ(sim.core->ErrorMsg(), sim.core->variant().result_text(c.error));
    if (c.error == 251) {
      EXPECT_EQ(sim.core->ErrorMsg(), "Clear Access Rights Failed!");
    }
    EXPECT_EQ(sim.Requests().size(), 2u);
  }
}

TEST(TagPassword, OnlyByteValuesAreTaken) {
  struct Case {
    const char* text;
    // clang-format off
    int byte;  // -1: refused
  } cases[] = {
      {"0x5A", 0x5A}, {"0XFF", 255}, {"90", 90}, {"010", 10}, {"255", 255}, {"0", 0},
      {"256", -1},    {"0x100", -1}, {"12abc", -1}, {"5 ", -1}, {"-1", -1}, {"0x", -1}, {"", -1},
      {"99999999999999999999", -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint8_t byte = 0x77;
    std::string why;
    EXPECT_EQ(ParseTagPasswordByte(c.text, &byte, &why), c.byte >= 0);
    if (c.byte >= 0) {
      EXPECT_EQ(byte, c.byte);
    } else {
      EXPECT_EQ(byte, 0x77);
      EXPECT_NE(why.find("tag_password"), std::string::npos) << why;
      EXPECT_NE(why.find("default"), std::string::npos) << why;
    }
  }
}

// A refused setting: the login carries the default password, and the reason is told once.
TEST_F(ReplyChecks, ARefusedPasswordSettingUsesTheDefaultAndSaysWhy) {
  SimCoupler sim(Reader::kS011);
  base::SetSettingOverride("tag_password", "256");
  ::testing::internal::CaptureStderr();
  sim.core->ClearAccessRights();
  sim.core->ClearAccessRights();
  const std::string told = ::testing::internal::GetCapturedStderr();
  base::ClearSettingOverrides();
  EXPECT_EQ(sim.Requests()[0], (Bytes{0x02, 0x09, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_NE(told.find("\"256\""), std::string::npos) << told;
  EXPECT_EQ(told.find("tag_password"), told.rfind("tag_password")) << "told more than once: " << told;
}

}  // namespace
}  // namespace corvane::readers::testing
