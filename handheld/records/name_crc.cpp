/*
 * Gives a name its 16-bit check value. A reflected CRC with polynomial 0x8408 runs over the name's
 * bytes, then over one extra byte.
 */
#include "handheld/records/name_crc.h"

namespace corvane::records {

uint16_t Crc16Kermit(std::span<const uint8_t> bytes, uint16_t crc) {
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
  }
  return crc;
}

uint16_t CalculateNameCRC(std::string_view name) {
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size());
  // The extra byte is the length modulo 256: a 300-byte name feeds 44.
  const uint8_t length_byte = static_cast<uint8_t>(name.size() & 0xFF);
  return Crc16Kermit(std::span(&length_byte, 1), Crc16Kermit(bytes));
}

}  // namespace corvane::records
