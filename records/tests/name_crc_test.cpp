#include "records/name_crc.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::records {
namespace {

TEST(NameCrcTest, ListIdsOfKnownNames) {
  struct Case {
    std::string name;
    uint16_t id;
  };
  const Case cases[] = {
      {"abc", 0x480C},
      {"A", 0x4E37},
      {"", 0},
      {"Caf\xE9", 0xF280},  // bytes from 0x80 up count as unsigned
      {std::string(255, 'a'), 0x571B},
      {std::string(256, 'a'), 0x2D48},  // length byte 256 & 0xFF = 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    EXPECT_EQ(CalculateNameCRC(c.name), c.id);
  }
}

TEST(NameCrcTest, CoreIsCrc16Kermit) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc16Kermit(std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0x2189);
  // A name of 256 characters is hashed with a final byte 0.
  std::string name(256, 'a');
  std::string with_length = name + '\0';
  EXPECT_EQ(CalculateNameCRC(name),
            Crc16Kermit(std::span(reinterpret_cast<const uint8_t*>(with_length.data()), with_length.size())));
}

}  // namespace
}  // namespace corvane::records
