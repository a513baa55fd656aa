/*
 * Hands each host write to the firmware after logging it, and queues the replies on the link to
 * become readable at one computed time.
 */
#include "sim/coupler/sim_device.h"

#include <cmath>

#include "platform/base/clock.h"

namespace corvane::sim {

int CouplerSimDevice::OnHostBytes(corvane::serial::InProcessLink& link, const std::uint8_t* data,
                                  std::size_t n) {
  host_writes_.emplace_back(data, data + n);
  const std::uint64_t now = base::NowMs();
  const double byte_ms = pacing_ ? ByteMs(baud_) : 0.0;
  // At 9600 baud a byte takes about 1.04 ms, so an 8-byte write with no delay makes replies
  // readable ceil(8.33) = 9 ms later; without pacing only the delay counts.
  const std::uint64_t at =
      now + reply_delay_ms_ + static_cast<std::uint64_t>(std::ceil(byte_ms * static_cast<double>(n)));
  for (const std::vector<std::uint8_t>& reply : firmware_.OnHostBytes(data, n)) {
    if (!reply.empty()) link.SendToHost(reply.data(), reply.size(), at, byte_ms);
  }
  if (firmware_.TakeHangUp()) link.HangUp();
  return corvane::serial::kOk;
}

std::shared_ptr<CouplerSimDevice> RegisterCouplerSim(const std::string& name, CouplerModel model) {
  auto device = std::make_shared<CouplerSimDevice>(model);
  corvane::serial::RegisterInProcessDevice(name, device);
  return device;
}

}  // namespace corvane::sim
