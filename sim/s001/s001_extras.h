// The S001 coupler's further commands for the simulator: sleep (0x0A), the C220 memory
// tag (0x1C, 0x1D) and a TagIT chip (0x18 to 0x1B). Installed on a CouplerFirmware as
// command handlers; the state below is what a test sets up and inspects.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/coupler/coupler_firmware.h"

namespace corvane::sim {

struct TagITChip {
  bool in_field = true;
  std::uint32_t address = 0x12345678;
  std::uint8_t manufacturer = 0x07, version = 0x01, block_size = 4;
  std::uint8_t total_blocks = 7;  // blocks 0..total_blocks
  // Per block: status byte (non-zero = protected), 4 data bytes.
  std::vector<std::array<std::uint8_t, 5>> blocks = std::vector<std::array<std::uint8_t, 5>>(256);
  int version_requests = 0;
};

struct S001Extras {
  bool asleep = false;
  // C220: configuration byte, the records as the coupler returns them (10 bytes each:
  // 5-byte field, separator, 4-byte field), the security byte.
  std::uint8_t c220_config = 0;
  std::vector<std::uint8_t> c220_records;
  std::uint8_t c220_security = 0;
  bool c220_present = true;
  TagITChip tagit;
};

// Status codes of these commands.
namespace status {
constexpr std::uint8_t kNoChipInField = 196;       // 0xC4
constexpr std::uint8_t kBlockNotRecognized = 209;  // 0xD1
constexpr std::uint8_t kBlockProtected = 210;      // 0xD2
}  // namespace status

// Adds the handlers to `firmware`; the returned state stays shared with them.
std::shared_ptr<S001Extras> InstallS001Extras(CouplerFirmware& firmware);

}  // namespace corvane::sim
