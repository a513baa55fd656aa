// Feeds arbitrary byte streams to the reply receiver and the transaction: the first byte
// picks the reply-length variable, the rest arrive one per millisecond on the virtual
// clock.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/base/clock.h"
#include "readers/coupler/coupler_core.h"
#include "readers/coupler/status_texts.h"

namespace {

using namespace corvane;

class StreamTransport : public readers::CouplerTransport {
 public:
  StreamTransport(const std::uint8_t* data, std::size_t n) : data_(data), n_(n) {}
  void Discard() override {}
  int Write(const std::uint8_t*, int, int) override { return 0; }
  int NextByte() override {
    if (pos_ < n_ && (data_[pos_] != 0xFE || (pos_ + 1 < n_ && data_[pos_ + 1] != 0xFE)))
      return data_[pos_++];
    // A pair FE FE is a pause; past the end the line is silent.
    if (pos_ + 1 < n_) pos_ += 2;
    base::SystemClock().Idle(1);
    return readers::kNoByte;
  }

 private:
  const std::uint8_t* data_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  base::ScopedVirtualClock vc(1000000);
  const int minimum = data[0] % 130;
  {
    StreamTransport t(data + 1, size - 1);
    readers::CouplerCore core(
        readers::S011Variant(), [] { return true; }, nullptr);
    core.SetTransport(&t);
    std::uint8_t buffer[readers::kFrameBufferSize];
    int count = -1;
    int r = core.ReadComString(buffer, count, minimum, 250);
    if (r == 0 && (count < 0 || count > readers::kFrameBufferSize)) __builtin_trap();
  }
  {
    StreamTransport t(data + 1, size - 1);
    readers::CouplerCore core(
        readers::S011Variant(), [] { return true; }, nullptr);
    core.SetTransport(&t);
    const std::uint8_t command[] = {0x01, 0x02, 0x10, 0x04};
    std::uint8_t reply[32];
    int reply_length = minimum;
    int r = core.WriteCMDReadResponse(command, 4, reply, &reply_length, sizeof reply);
    if (r == 0 && (reply_length < 0 || reply_length > readers::kMaxFrameData)) __builtin_trap();
    if (r != 0 && reply_length != minimum) __builtin_trap();
  }
  {
    // A whole walk on the same stream.
    StreamTransport t(data + 1, size - 1);
    readers::CouplerVariant v = readers::HandheldVariant();
    v.walk_attempts = 2;
    readers::CouplerCore core(
        v, [] { return true; }, nullptr);
    core.SetTransport(&t);
    std::uint8_t record[225];
    core.ReadTagStruct(record, 225, data[0] % 32);
  }
  return 0;
}
