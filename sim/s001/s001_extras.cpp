/*
 * Registers handlers for commands 0x0A and 0x18 to 0x1D on a CouplerFirmware, each capturing the
 * same S001Extras that is returned, so a test sets up and inspects the state the handlers change.
 * Each handler checks the data length first, then whether the chip is present or addressed, and
 * answers with either a bare status code or status 0 with data.
 */
#include "sim/s001/s001_extras.h"

#include <algorithm>

namespace corvane::sim {

namespace {

// Ok carries status 0 and optional data; Status carries only a code, with no data.
CouplerReply Ok(std::vector<std::uint8_t> data = {}) { return CouplerReply{0, std::move(data)}; }
CouplerReply Status(std::uint8_t code) { return CouplerReply{code, {}}; }

// Reads the first four bytes as a big-endian address, e.g. {0x12,0x34,0x56,0x78} gives 0x12345678;
// callers check the size before calling.
std::uint32_t Address(const std::vector<std::uint8_t>& d) {
  return (std::uint32_t{d[0]} << 24) | (std::uint32_t{d[1]} << 16) | (std::uint32_t{d[2]} << 8) | d[3];
}

}  // namespace

std::shared_ptr<S001Extras> InstallS001Extras(CouplerFirmware& firmware) {
  auto state = std::make_shared<S001Extras>();
  using Reply = std::optional<CouplerReply>;

  firmware.SetHandler(0x0A, [state](CouplerFirmware&, const CouplerRequest& r) -> Reply {
    if (!r.data.empty()) return Status(status::kBadDataLength);
    state->asleep = true;
    return Ok();
  });

  // 0x1C: configuration byte, (0x0A) the records, or twelve zeros: wake-up after a reset
  // (echoes 0x1C).
  firmware.SetHandler(0x1C, [state](CouplerFirmware&, const CouplerRequest& r) -> Reply {
    // Twelve zero bytes mean wake-up; any single byte is either a configuration write or a record
    // read.
    const bool wake =
        r.data.size() == 12 && std::all_of(r.data.begin(), r.data.end(), [](auto b) { return b == 0; });
    if (r.data.size() != 1 && !wake) return Status(status::kBadDataLength);
    if (!state->c220_present) return Status(status::kNoChipInField);
    if (wake) return Ok({0x1C});
    // A single byte 0x0A reads the records instead of being stored, so 0x0A never becomes
    // c220_config.
    if (r.data[0] == 0x0A) return Ok(state->c220_records);
    state->c220_config = r.data[0];
    return Ok();
  });

  // 0x1D: 0x80 record write, 0x82 security byte, twelve zeros: reset (echoes 0x1D).
  firmware.SetHandler(0x1D, [state](CouplerFirmware&, const CouplerRequest& r) -> Reply {
    const auto& d = r.data;
    // The security write is checked before the length and presence checks, so it succeeds even
    // when c220_present is false.
    if (d.size() == 2 && d[0] == 0x82) {
      state->c220_security = d[1];
      return Ok();
    }
    if (d.size() != 12) return Status(status::kBadDataLength);
    if (!state->c220_present) return Status(status::kNoChipInField);
    // Any twelve-byte request whose first byte is 0x00 is taken as the reset.
    if (d[0] == 0x00) return Ok({0x1D});
    if (d[0] != 0x80) return Status(status::kUnknownCommand);
    // Builds a 10-byte record: request bytes 1..5, a 0x00 separator, then bytes 8..11; bytes 6 and
    // 7 are dropped and the stored records are replaced.
    std::vector<std::uint8_t> record(d.begin() + 1, d.begin() + 6);
    record.push_back(0x00);
    record.insert(record.end(), d.begin() + 8, d.end());
    state->c220_records = record;
    return Ok();
  });

  // 0x1B: chip poll: 2 bytes, the 4 address bytes, the manufacturer.
  firmware.SetHandler(0x1B, [state](CouplerFirmware&, const CouplerRequest& r) -> Reply {
    if (r.data.size() != 5) return Status(status::kBadDataLength);
    const TagITChip& c = state->tagit;
    if (!c.in_field) return Status(status::kNoChipInField);
    return Ok({0x00, 0x01, static_cast<std::uint8_t>(c.address >> 24),
               static_cast<std::uint8_t>(c.address >> 16), static_cast<std::uint8_t>(c.address >> 8),
               static_cast<std::uint8_t>(c.address), c.manufacturer});
  });

  // 0x19: version of the addressed chip: address, manufacturer, version, block size,
  // total blocks.
  firmware.SetHandler(0x19, [state](CouplerFirmware&, const CouplerRequest& r) -> Reply {
    if (r.data.size() != 4) return Status(status::kBadDataLength);
    TagITChip& c = state->tagit;
    if (!c.in_field || Address(r.data) != c.address) return Status(status::kNoChipInField);
    // Only counts requests that reached a present chip with a matching address.
    ++c.version_requests;
    std::vector<std::uint8_t> reply(r.data.begin(), r.data.end());
    reply.insert(reply.end(), {c.manufacturer, c.version, c.block_size, c.total_blocks});
    return Ok(reply);
  });

  // 0x18: block read: status byte and the 4 data bytes.
  firmware.SetHandler(0x18, [state](CouplerFirmware&, const CouplerRequest& r) -> Reply {
    if (r.data.size() != 5) return Status(status::kBadDataLength);
    TagITChip& c = state->tagit;
    if (!c.in_field || Address(r.data) != c.address) return Status(status::kNoChipInField);
    // Valid indexes run from 0 through total_blocks inclusive, which is 8 blocks by default.
    if (r.data[4] > c.total_blocks) return Status(status::kBlockNotRecognized);
    const auto& b = c.blocks[r.data[4]];
    return Ok(std::vector<std::uint8_t>(b.begin(), b.end()));
  });

  // 0x1A: block write (address, block, 4 data bytes, flag); a protected block refuses.
  firmware.SetHandler(0x1A, [state](CouplerFirmware&, const CouplerRequest& r) -> Reply {
    if (r.data.size() != 10) return Status(status::kBadDataLength);
    TagITChip& c = state->tagit;
    if (!c.in_field || Address(r.data) != c.address) return Status(status::kNoChipInField);
    if (r.data[4] > c.total_blocks) return Status(status::kBlockNotRecognized);
    auto& b = c.blocks[r.data[4]];
    // The status byte is left as it is; only data bytes 5..8 are copied, and the flag at byte 9 is
    // not read.
    if (b[0] != 0) return Status(status::kBlockProtected);
    std::copy(r.data.begin() + 5, r.data.begin() + 9, b.begin() + 1);
    return Ok();
  });

  return state;
}

}  // namespace corvane::sim
