#include "records/name_crc.h"

#include <array>

namespace corvane::records {

namespace {

// The CRC of each byte value, so that a byte costs one lookup instead of eight shifts: a
// download computes it for every name of three lists of up to 100,000 names.
constexpr std::array<uint16_t, 256> kKermitTable = [] {
  std::array<uint16_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    uint16_t crc = static_cast<uint16_t>(b);
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    table[b] = crc;
  }
  return table;
}();

}  // namespace

uint16_t Crc16Kermit(std::span<const uint8_t> bytes, uint16_t crc) {
  for (uint8_t b : bytes) crc = static_cast<uint16_t>((crc >> 8) ^ kKermitTable[(crc ^ b) & 0xFF]);
  return crc;
}

uint16_t CalculateNameCRC(std::string_view name) {
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size());
  const uint8_t length_byte = static_cast<uint8_t>(name.size() & 0xFF);
  return Crc16Kermit(std::span(&length_byte, 1), Crc16Kermit(bytes));
}

}  // namespace corvane::records
