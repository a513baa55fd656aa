// A reader core on a simulated coupler, on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/serial/ce_port.h"
#include "platform/serial/com_port.h"
#include "readers/coupler/coupler_core.h"
#include "readers/coupler/status_texts.h"
#include "sim/coupler/sim_device.h"

namespace corvane::readers::testing {

using Bytes = std::vector<std::uint8_t>;

// Records when each reply window opens, on top of a real transport.
class RecordingTransport : public CouplerTransport {
 public:
  explicit RecordingTransport(CouplerTransport* inner) : inner_(inner) {}
  void Discard() override {
    events.push_back({'D', base::NowMs()});
    inner_->Discard();
  }
  int Write(const std::uint8_t* d, int n, int t) override {
    events.push_back({'W', base::NowMs()});
    return inner_->Write(d, n, t);
  }
  void BeginReceive() override {
    events.push_back({'R', base::NowMs()});
    inner_->BeginReceive();
  }
  int NextByte() override { return inner_->NextByte(); }
  int NextByteUntil(std::uint64_t deadline_ms) override {
    // A receiver that asks a failed port again would spin there until its deadline in real
    // time; on the virtual clock that time is let pass here, so such a receiver ends (and
    // its test fails) instead of hanging the test.
    base::Clock& clock = base::SystemClock();
    if (failed_ && clock.IsVirtual() && clock.Now() < deadline_ms) {
      ++asked_after_failure;
      clock.Idle(deadline_ms - clock.Now());
    }
    const int b = inner_->NextByteUntil(deadline_ms);
    if (b < 0 && b != kNoByte) failed_ = true;
    return b;
  }
  struct Event {
    char what;
    std::uint64_t at;
  };
  std::vector<Event> events;
  int asked_after_failure = 0;  // bytes asked for after the port reported a failure
  std::vector<std::uint64_t> Times(char what) const {
    std::vector<std::uint64_t> t;
    for (const Event& e : events)
      if (e.what == what) t.push_back(e.at);
    return t;
  }

 private:
  CouplerTransport* inner_;
  bool failed_ = false;
};

enum class Reader { kS011, kS001, kHandheld };

inline CouplerVariant VariantOf(Reader r) {
  switch (r) {
    case Reader::kS001: return S001Variant(S011ResultText);
    case Reader::kHandheld: return HandheldVariant();
    default: return S011Variant();
  }
}

inline const char* ReaderName(Reader r) {
  return r == Reader::kS001 ? "S001" : r == Reader::kHandheld ? "handheld" : "S011";
}

// One coupler and one reader core talking to it through the reader's own port kind.
class SimCoupler {
 public:
  static constexpr std::uint64_t kStart = 1000000;

  explicit SimCoupler(Reader reader, const std::string& name = "coupler") : name_(name) {
    device = sim::RegisterCouplerSim(
        name, reader == Reader::kS001 ? sim::CouplerModel::kS001 : sim::CouplerModel::kS011);
    if (reader == Reader::kHandheld) {
      base::SetSettingOverride("com8", "inproc:" + name);
      handle_ = CreateFileW(L"COM8:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      COMMTIMEOUTS t{MAXDWORD, 10, 1000, 10, 1000};
      SetCommTimeouts(handle_, &t);
      port_transport_ = std::make_unique<CePortTransport>(handle_);
    } else {
      base::SetSettingOverride("com1", "inproc:" + name);
      port_ = serial::OpenComPort(0, 38400, 'N', 8, 1);
      port_transport_ = std::make_unique<ComPortTransport>(port_.get());
    }
    recorder = std::make_unique<RecordingTransport>(port_transport_.get());
    core = std::make_unique<CouplerCore>(
        VariantOf(reader), [this] { return active; }, nullptr);
    core->SetTransport(recorder.get());
  }
  ~SimCoupler() {
    core.reset();
    if (port_) port_->Close();
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    serial::UnregisterInProcessDevice(name_);
  }

  sim::CouplerFirmware& firmware() { return device->firmware(); }
  sim::C240Tag& tag() { return device->tag(); }
  // The command bytes (command, LEN, data) of every request the coupler got.
  std::vector<Bytes> Requests() const { return device->firmware().RequestBytes(); }
  HANDLE handle() const { return handle_; }

  bool active = true;
  std::shared_ptr<sim::CouplerSimDevice> device;
  std::unique_ptr<RecordingTransport> recorder;
  std::unique_ptr<CouplerCore> core;

 private:
  std::string name_;
  std::unique_ptr<serial::ComPort> port_;
  HANDLE handle_ = nullptr;
  std::unique_ptr<CouplerTransport> port_transport_;
};

}  // namespace corvane::readers::testing
