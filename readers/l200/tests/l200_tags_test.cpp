// Tag ids from the buffer, C220 and C240 memory, access rights.
#include "platform/base/settings.h"
#include "readers/l200/tests/l200_fixture.h"

namespace corvane::readers::testing {
namespace {

bool SentAbort(const std::vector<Bytes>& frames) {
  for (const Bytes& f : frames)
    if (f.size() == 8 && f[1] == 0x06 && f[2] == 0x10 && f[3] == 0x40) return true;
  return false;
}

TEST_F(L200Test, TagIdsOfC240Records) {
  Activate();
  reader_.SetTagType(240);
  struct Case {
    std::vector<std::uint32_t> ids;
    int id2;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{0x12345678}, 305419896, "305419896"},
      {{0xFFFFFFFE}, -2, "4294967294"},
      {{7, 0x01020304}, 7, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Bytes> recs;
    for (auto id : c.ids) recs.push_back(sim::C240BufferRecord(id));
    sim_->SetTagsInField(recs);
    sim_->ClearRequests();
    int id1 = 9, id2 = 9;
    reader_.C210_C240_ReadTagIDs(id1, id2);
    const std::uint64_t t0 = sim_->Requests().front().at;  // the default read
    EXPECT_EQ(reader_.Error(), 0) << reader_.ErrorMsg();
    EXPECT_EQ(id1, 0);
    EXPECT_EQ(id2, c.id2);
    EXPECT_EQ(TGemplusL200TestAccess::TagIDCount(reader_), static_cast<int>(c.ids.size()));
    EXPECT_EQ(TGemplusL200TestAccess::TagID(reader_, 0), c.text);
    EXPECT_FALSE(SentAbort(Frames()));
    EXPECT_GE(Now() - t0, 350u);
    EXPECT_LT(Now() - t0, 380u);  // the processing sends nothing and waits for no spacing
    EXPECT_TRUE(sim_->Buffer().empty());
  }
  EXPECT_EQ(TGemplusL200TestAccess::TagID(reader_, 1), "16909060");
}

TEST_F(L200Test, C220RecordsMakeEntriesButNoId) {
  Activate();
  reader_.SetTagType(220);
  const std::uint8_t five[5] = {'A', 'B', 'C', 'D', 'E'}, four[4] = {'1', '2', '3', '4'};
  const std::uint8_t five2[5] = {'V', 'W', 'X', 'Y', 'Z'}, four2[4] = {'6', '7', '8', '9'};
  sim_->SetTagsInField({sim::C220BufferRecord(five, four), sim::C220BufferRecord(five2, four2)});
  sim_->ClearRequests();
  int id1 = 1, id2 = 1;
  reader_.C210_C240_ReadTagIDs(id1, id2);
  EXPECT_EQ(id2, 0);
  EXPECT_EQ(TGemplusL200TestAccess::TagIDCount(reader_), 2);
  EXPECT_EQ(TGemplusL200TestAccess::TagID(reader_, 0), "ABCDE1234");
  EXPECT_EQ(TGemplusL200TestAccess::TagID(reader_, 1), "VWXYZ6789");
  EXPECT_TRUE(SentAbort(Frames()));
}

TEST_F(L200Test, NoBufferedDataMeansNoIdAndAbort) {
  Activate();
  reader_.SetTagType(240);
  // First a tag, then an empty field and a field with only 16 bytes: the earlier tag's
  // entry is never reported again.
  sim_->SetTagsInField({sim::C240BufferRecord(55)});
  int id1, id2;
  reader_.C210_C240_ReadTagIDs(id1, id2);
  ASSERT_EQ(id2, 55);
  for (std::size_t bytes : {0u, 16u, 18u}) {
    SCOPED_TRACE(bytes);
    sim_->SetTagsInField({Bytes(bytes, 0x11)});
    sim_->SetBuffer({});
    sim_->ClearRequests();
    reader_.C210_C240_ReadTagIDs(id1, id2);
    EXPECT_EQ(id2, 0);
    EXPECT_TRUE(SentAbort(Frames()));
    bool data_read = false;
    for (const Bytes& f : Frames()) data_read |= f[1] == 0x03 && f[2] == 0x05 && f[3] == 0x02;
    EXPECT_EQ(data_read, bytes > 16);
  }
}

TEST_F(L200Test, RecordParserStaysInsideItsDataAndTable) {
  Activate();
  reader_.SetTagType(240);
  // One whole record and the start of a second: only the whole one is taken, and nothing
  // past the data is read (the vector is exactly this long).
  Bytes two = sim::C240BufferRecord(1);
  two.resize(30, 0x99);
  reader_.ProcessBufferedTagData(static_cast<int>(two.size()), two.data());
  EXPECT_EQ(TGemplusL200TestAccess::TagIDCount(reader_), 1);

  Bytes many;
  for (std::uint32_t i = 0; i < 120; ++i) {
    Bytes r = sim::C240BufferRecord(i);
    many.insert(many.end(), r.begin(), r.end());
  }
  reader_.ProcessBufferedTagData(static_cast<int>(many.size()), many.data());
  EXPECT_EQ(TGemplusL200TestAccess::TagIDCount(reader_), 100);
  EXPECT_EQ(TGemplusL200TestAccess::TagID(reader_, 99), "99");

  reader_.SetTagType(220);
  Bytes c220(18 * 110, 0x41);
  reader_.ProcessBufferedTagData(static_cast<int>(c220.size()), c220.data());
  EXPECT_EQ(TGemplusL200TestAccess::TagIDCount(reader_), 100);
  reader_.SetTagType(210);
  reader_.ProcessBufferedTagData(static_cast<int>(many.size()), many.data());
  EXPECT_EQ(TGemplusL200TestAccess::TagIDCount(reader_), 0);
}

// The block operations test their arguments as far as they are the component's to test:
// too few registers (-4), a first register outside the C240 range (-7), and for a write
// more registers than one frame's byte count carries (-7).
TEST_F(L200Test, BlockArgumentChecksSendNothing) {
  Activate();
  struct Case {
    bool write;
    int first, n, error;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {false, 8, 16, -7}, {false, 16, 8, -4}, {false, 8, 8, -7}, {false, 113, 16, -7}, {false, -1, 16, -7},
      {true, 16, 3, -4}, {true, 15, 4, -7}, {true, 125, 4, -7}, {true, 16, 128, -7}, {true, 16, 1 << 30, -7},
  };
  // clang-format on
  std::uint8_t buf[512] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.write << " " << c.first << " " << c.n);
    if (c.write) reader_.C240_WriteBlock(c.first, buf, c.n);
    else reader_.C240_ReadBlock(c.first, buf, c.n);
    EXPECT_EQ(reader_.Error(), c.error);
    EXPECT_EQ(reader_.ErrorMsg(), serial::ComResultText(c.error));
  }
  EXPECT_TRUE(sim_->Requests().empty());
}

// Where the tag's registers end is the reader's to say: a block request whose last register
// lies past 127 is sent, and the reader's answer is the result.
TEST_F(L200Test, BlockRequestsPastRegister127AreSentAndTheReaderAnswers) {
  Activate();
  struct Case {
    bool write;
    int first, n;
    int error;  // this reader's answer: its tag memory ends at 127
  };
  const std::vector<Case> cases = {
      {false, 112, 17, 2}, {false, 16, 113, 2}, {false, 16, 128, 3}, {true, 124, 8, 2}, {true, 100, 40, 2},
  };
  std::uint8_t buf[512];
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.write ? "write " : "read ") << c.n << " from " << c.first);
    sim_->ClearRequests();
    std::memset(buf, 0xEE, sizeof buf);
    if (c.write) reader_.C240_WriteBlock(c.first, buf, c.n);
    else reader_.C240_ReadBlock(c.first, buf, c.n);
    const std::vector<Bytes> frames = Frames();
    ASSERT_EQ(frames.size(), 1u) << "the request went out";
    const Bytes& f = frames[0];
    EXPECT_EQ(f[1], c.write ? 0x10 : 0x03);
    EXPECT_EQ(f[2] << 8 | f[3], c.first);
    EXPECT_EQ(f[4] << 8 | f[5], c.n);
    EXPECT_EQ(reader_.Error(), c.error);
    EXPECT_EQ(reader_.ErrorMsg(), TGemplusL200::GemErrorName(c.error));
    EXPECT_EQ(buf[0], 0xEE);
  }
  // A reader whose memory goes on answers the read, and its registers are taken.
  Bytes reply = {0x00, 0x03, 34};
  for (int i = 0; i < 34; ++i) reply.push_back(static_cast<std::uint8_t>(i + 1));
  sim_->QueueFault({Fault::kRaw, 0, WithCrc(reply)});
  reader_.C240_ReadBlock(112, buf, 17);
  EXPECT_EQ(reader_.Error(), 0);
  Bytes expected(reply.begin() + 3, reply.end());
  expected.push_back(0xEE);  // 34 bytes, not one more
  EXPECT_EQ(Bytes(buf, buf + 35), expected);
  // And a write that it takes is written.
  sim_->QueueFault({Fault::kRaw, 0, WithCrc({0x00, 0x10, 0x00, 124, 0x00, 8})});
  reader_.C240_WriteBlock(124, buf, 8);
  EXPECT_EQ(reader_.Error(), 0);
}

TEST_F(L200Test, StructRequestsPastTheTagsEndAreRefusedAndSendNothing) {
  struct Case {
    bool write;
    int length, first;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {false, 32, 120}, {false, 224, 64}, {false, 225, 17}, {false, 226, 16}, {false, 33, 112}, {false, 2, 128},
      {true, 40, 120},  {true, 9, 124},   {true, 226, 16},  {true, 225, 18},  {true, 256, 0},   {true, 4, 1 << 30},
  };
  // clang-format on
  std::uint8_t buf[512];
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.write ? "write " : "read ") << c.length << " from " << c.first);
    Activate();
    std::memset(buf, 0xEE, sizeof buf);
    if (c.write) reader_.C240_WriteTagStruct(buf, c.length, c.first);
    else reader_.C240_ReadTagStruct(buf, c.length, c.first);
    EXPECT_EQ(reader_.Error(), -7);
    EXPECT_EQ(reader_.ErrorMsg(), serial::ComResultText(-7));
    EXPECT_TRUE(sim_->Requests().empty());
    if (!c.write) {
      EXPECT_EQ(buf[0], 0xEE) << "nothing read";
    }
    // While inactive the same request does nothing, with Error 0.
    reader_.SetActive(false);
    if (c.write) reader_.C240_WriteTagStruct(buf, c.length, c.first);
    else reader_.C240_ReadTagStruct(buf, c.length, c.first);
    EXPECT_EQ(reader_.Error(), 0);
    EXPECT_EQ(reader_.ErrorMsg(), "");
  }
}

TEST_F(L200Test, BlockReadsAndWrites) {
  Activate();
  std::array<std::uint8_t, 256> mem;
  for (std::size_t i = 0; i < mem.size(); ++i) mem[i] = static_cast<std::uint8_t>(i * 7 + 3);
  sim_->SetMemory(mem);
  std::uint8_t buf[256] = {};
  reader_.C240_ReadBlock(112, buf, 16);
  EXPECT_EQ(reader_.Error(), 0);
  EXPECT_EQ(Bytes(buf, buf + 32), Bytes(mem.begin() + 224, mem.end()));

  std::uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  reader_.C240_WriteBlock(124, src, 4);
  EXPECT_EQ(reader_.Error(), 0);
  EXPECT_EQ(Frames().back(), WithCrc({0x00, 0x10, 0x00, 124, 0x00, 4, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
  auto after = sim_->Memory();
  EXPECT_EQ(Bytes(after.begin() + 248, after.end()), Bytes(src, src + 8));
}

TEST_F(L200Test, StructReadsMoveWholeBlocksAndFillOnlyWhatWasAsked) {
  Activate();
  std::array<std::uint8_t, 256> mem;
  for (std::size_t i = 0; i < mem.size(); ++i) mem[i] = static_cast<std::uint8_t>(255 - i);
  sim_->SetMemory(mem);
  struct Case {
    int length, first, registers, copied;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {224, 16, 112, 224}, {225, 16, 112, 224}, {33, 16, 32, 33}, {32, 16, 16, 32},
      {0, 16, 16, 0},      {100, 16, 64, 100},  {128, 64, 64, 128}, {-4, 16, 16, 0},
      {40, 100, 28, 40},  // whole blocks would run past the end: the tag's last register ends it
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " from " << c.first);
    sim_->ClearRequests();
    std::vector<std::uint8_t> dest(300, 0xEE);
    reader_.C240_ReadTagStruct(dest.data(), c.length, c.first);
    EXPECT_EQ(reader_.Error(), 0);
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0][5], c.registers);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + c.copied),
              Bytes(mem.begin() + 2 * c.first, mem.begin() + 2 * c.first + c.copied));
    EXPECT_EQ(dest[static_cast<std::size_t>(c.copied)], 0xEE);  // nothing past what was asked
  }
}

TEST_F(L200Test, StructWritesSendEveryByteGiven) {
  Activate();
  struct Case {
    int length, first, registers, written;
  };
  const std::vector<Case> cases = {
      {225, 16, 112, 224},  // the whole user memory; byte 224 of a record stays in memory
      {224, 16, 112, 224}, {8, 16, 4, 8},    {9, 16, 8, 9}, {17, 32, 12, 17},
      {8, 124, 4, 8},      {16, 120, 8, 16}, {3, 20, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " from " << c.first);
    std::array<std::uint8_t, 256> blank{};
    sim_->SetMemory(blank);
    sim_->ClearRequests();
    std::vector<std::uint8_t> src(static_cast<std::size_t>(c.length));
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i + 1);
    reader_.C240_WriteTagStruct(src.data(), c.length, c.first);
    EXPECT_EQ(reader_.Error(), 0);
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0][5], c.registers);
    auto mem = sim_->Memory();
    EXPECT_EQ(Bytes(mem.begin() + 2 * c.first, mem.begin() + 2 * c.first + c.written),
              Bytes(src.begin(), src.begin() + c.written));
    // The rest of the last page is zero.
    for (int i = c.written; i < 2 * c.registers; ++i)
      EXPECT_EQ(mem[static_cast<std::size_t>(2 * c.first + i)], 0) << i;
  }
  sim_->ClearRequests();
  reader_.C240_WriteTagStruct(nullptr, 0, 16);
  EXPECT_EQ(reader_.Error(), 0);
  EXPECT_TRUE(sim_->Requests().empty());

  // What is written reads back.
  std::vector<std::uint8_t> record(225);
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i ^ 0x5A);
  reader_.C240_WriteTagStruct(record.data(), 225, 16);
  std::vector<std::uint8_t> back(225, 0);
  reader_.C240_ReadTagStruct(back.data(), 224, 16);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 224), Bytes(record.begin(), record.begin() + 224));
}

TEST_F(L200Test, C220RecordFrame) {
  Activate();
  const char* data = "ABCDE1234";
  reader_.C220_WriteBlock(reinterpret_cast<const std::uint8_t*>(data));
  EXPECT_EQ(reader_.Error(), 0);
  EXPECT_EQ(Frames().back(), WithCrc({0x00, 0x10, 0x00, 0x00, 0x00, 0x07, 0x0E, 0x00, 0x41, 0x42, 0x43,
                                      0x44, 0x45, 0x00, 0x00, 0x31, 0x32, 0x33, 0x34, 0x00, 0x04}));
}

TEST_F(L200Test, ClearingAccessRights) {
  base::SetSettingOverride("tag_password", "0x5C");
  sim_->SetPasswordByte(0x5C);
  Activate();
  std::array<std::uint8_t, 256> mem;
  mem.fill(0x77);
  sim_->SetMemory(mem);
  reader_.C240_ClearAccessRights();
  EXPECT_EQ(reader_.Error(), 0) << reader_.ErrorMsg();
  EXPECT_TRUE(sim_->LoggedIn());
  auto frames = Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], WithCrc({0x00, 0x10, 0x10, 0x42, 0x00, 0x04, 0x08, 0x5C, 0x5C, 0x5C, 0x5C, 0x5C, 0x5C,
                                0x5C, 0x5C}));
  Bytes clear{0x00, 0x10, 0x00, 0x04, 0x00, 0x0C, 0x18};
  clear.resize(clear.size() + 24, 0);
  EXPECT_EQ(frames[1], WithCrc(clear));
  auto after = sim_->Memory();
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], (i >= 8 && i < 32) ? 0 : 0x77) << i;
  // Login and clear follow each other without the spacing pause.
  auto req = sim_->Requests();
  EXPECT_LT(req[1].at - req[0].at, 100u);

  // A refused login (exception, or a bad CRC) sends no clear.
  sim_->SetPasswordByte(0x01);
  sim_->ClearRequests();
  reader_.C240_ClearAccessRights();
  EXPECT_EQ(reader_.Error(), 80);
  EXPECT_EQ(reader_.ErrorMsg(), "Logging into tag failed");
  EXPECT_EQ(Frames().size(), 1u);
  sim_->SetPasswordByte(0x5C);
  sim_->QueueFault({Fault::kBadCrc});
  sim_->ClearRequests();
  reader_.C240_ClearAccessRights();
  EXPECT_EQ(reader_.Error(), 101);
  EXPECT_EQ(Frames().size(), 1u);
}

}  // namespace
}  // namespace corvane::readers::testing
