// A TGemplusS001 on COM1 wired to a simulated S001 coupler, on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/serial/line.h"
#include "readers/s001/gemplus_s001.h"
#include "sim/coupler/sim_device.h"

namespace corvane::readers::testing {

class S001Fixture : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kStart = 1000000;

  S001Fixture() {
    device = sim::RegisterCouplerSim("s001", sim::CouplerModel::kS001);
    device->SetPacing(true);
    base::SetSettingOverride("com1", "inproc:s001");
    reader = std::make_unique<TGemplusS001>();
  }
  ~S001Fixture() override {
    reader.reset();  // the worker ends before the clock and the device go
    serial::UnregisterInProcessDevice("s001");
  }

  // As the desktop starts its reader: COM1 at 38400 baud.
  void Activate() {
    reader->SetCOMPort(GEMS001Com1);
    reader->BaudRate = 38400;
    reader->SetActive(true);
    ASSERT_EQ(reader->Error(), 0) << reader->ErrorMsg();
    ASSERT_TRUE(reader->Active());
  }
  sim::CouplerFirmware& firmware() { return device->firmware(); }
  sim::C240Tag& tag() { return device->tag(); }
  std::uint64_t Now() { return base::NowMs(); }

  base::ScopedVirtualClock vc{kStart};
  std::shared_ptr<sim::CouplerSimDevice> device;
  std::unique_ptr<TGemplusS001> reader;
};

}  // namespace corvane::readers::testing
