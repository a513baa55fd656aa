// A TGemplusL200 on COM1 wired to the L200 model, on a virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/serial/line.h"
#include "readers/l200/gemplus_l200.h"
#include "sim/l200/l200_sim.h"

namespace corvane::readers {

// Reads the reader's private tag-id table and mutex name for the tests, without changing them.
struct TGemplusL200TestAccess {
  static int TagIDCount(const TGemplusL200& r) { return r.FTagIDCount; }
  static std::string TagID(const TGemplusL200& r, int i) {
    // Entries are fixed-size character arrays that may fill every byte without a terminating NUL.
    // strnlen caps the length at kTagIDEntrySize, so a full entry is read without running past it.
    return std::string(r.FTagIDs[i], strnlen(r.FTagIDs[i], TGemplusL200::kTagIDEntrySize));
  }
  static const std::string& MutexName(const TGemplusL200& r) { return r.FMutexName; }
};

namespace testing {

using Bytes = std::vector<std::uint8_t>;
using Fault = sim::L200Simulator::Fault;

// Appends the Modbus CRC to a copy of the frame, so tests can build the exact bytes expected on
// the line.
inline Bytes WithCrc(Bytes frame) {
  sim::AppendModbusCrc(frame);
  return frame;
}

class L200Test : public ::testing::Test {
 protected:
  // Each test gets a fresh simulator registered as "l200", and COM1, the reader's default port, is
  // mapped to it.
  void SetUp() override {
    sim_ = std::make_shared<sim::L200Simulator>();
    serial::RegisterInProcessDevice("l200", sim_);
    base::SetSettingOverride("com1", "inproc:l200");
  }
  void TearDown() override {
    // Deactivation comes first, so the reader closes its line while the device is still
    // registered.
    reader_.SetActive(false);
    serial::UnregisterInProcessDevice("l200");
    base::ClearSettingOverrides();
  }
  // Activates the reader and forgets the version read.
  void Activate() {
    reader_.SetActive(true);
    ASSERT_TRUE(reader_.Active()) << reader_.Error() << " " << reader_.ErrorMsg();
    // Drops the version read, so Frames() in a test holds only what the test itself caused to be
    // sent.
    sim_->ClearRequests();
  }
  std::vector<Bytes> Frames() const {
    std::vector<Bytes> out;
    for (const auto& r : sim_->Requests()) out.push_back(r.bytes);
    return out;
  }
  std::uint64_t Now() { return base::NowMs(); }

  // The virtual clock starts at 1000000 ms. It is declared before sim_ and reader_, so it is
  // constructed first and destroyed last.
  base::ScopedVirtualClock vc_{1000000};
  std::shared_ptr<sim::L200Simulator> sim_;
  TGemplusL200 reader_;
};

}  // namespace testing
}  // namespace corvane::readers
