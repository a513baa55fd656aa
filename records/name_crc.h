// List ids: the 16-bit id under which a name of the device-name, manufacturer or owner list
// is stored on a tag and in a list file. Both programs compute it the same way, so an id
// written by one finds the same list entry in the other.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace corvane::records {

// CRC-16/KERMIT (reflected polynomial 0x8408, no final XOR), continued from crc.
uint16_t Crc16Kermit(std::span<const uint8_t> bytes, uint16_t crc = 0);

// The list id of an 8-bit name: CRC-16/KERMIT over the name's bytes followed by one byte
// holding the name's length & 0xFF.
uint16_t CalculateNameCRC(std::string_view name);

}  // namespace corvane::records
