// Any byte stream as the reader's reply to an operation, and any bytes as buffered tag
// records: the component stays inside its buffers and the caller's.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/serial/line.h"
#include "readers/l200/gemplus_l200.h"
#include "sim/l200/l200_sim.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static base::ScopedVirtualClock* clock = new base::ScopedVirtualClock;
  static std::shared_ptr<sim::L200Simulator> device = [] {
    auto d = std::make_shared<sim::L200Simulator>();
    serial::RegisterInProcessDevice("fuzz-l200", d);
    base::SetSettingOverride("com1", "inproc:fuzz-l200");
    return d;
  }();
  static readers::TGemplusL200* reader = [] {
    auto* r = new readers::TGemplusL200;
    r->SetActive(true);
    return r;
  }();
  if (size < 1 || !reader->Active()) return 0;
  const std::vector<std::uint8_t> reply(data + 1, data + size);
  const int op = data[0] % 10;
  if (op < 8) device->QueueFault({sim::L200Simulator::Fault::kRaw, 0, reply});
  std::uint8_t buffer[256];
  int a, b, c, d, e;
  switch (op) {
    case 0: reader->GetMultiplexingConfig(a, b, c, d, e); break;
    case 1: reader->GetGemcoreBufferedTagData(0, data[0] / 10 + 1, buffer, a); break;
    case 2: reader->C240_ReadBlock(16, buffer, 16); break;
    case 3: reader->DefaultRead(); break;
    case 4: reader->SetMultiplexingConfig(1, 2, 3, 4, 5); break;
    case 5: reader->GetGemcoreBufferStatus(a, b); break;
    case 6: reader->ReadInitRegister(); break;
    case 7: reader->C240_ClearAccessRights(); break;
    case 8:
      reader->SetTagType(240);
      reader->ProcessBufferedTagData(static_cast<int>(reply.size()), reply.data());
      break;
    case 9:
      reader->SetTagType(220);
      reader->ProcessBufferedTagData(static_cast<int>(reply.size()), reply.data());
      break;
  }
  // A reply still on its way arrives now and is discarded by the next request.
  clock->clock().Advance(3000);
  return 0;
}
