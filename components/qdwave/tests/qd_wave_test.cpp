#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "components/qdwave/qd_wave.h"
#include "platform/testmain/test_env.h"
#include "platform/vcl/component.h"
#include "platform/win32/sound/play_sound_a.h"

namespace corvane::components {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A short 8 kHz mono 8-bit wave file of pcm_bytes samples.
Bytes Wave(std::size_t pcm_bytes = 800) {
  std::string pcm(pcm_bytes, '\x80');
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  std::string s = "RIFF" + u32(36 + static_cast<std::uint32_t>(pcm.size())) + "WAVEfmt " + u32(16) + u16(1) +
                  u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8) + "data" +
                  u32(static_cast<std::uint32_t>(pcm.size())) + pcm;
  return Bytes(s.begin(), s.end());
}

std::string WriteFile(const std::string& name, const Bytes& bytes) {
  std::string path = corvane::testing::TestTempDir() + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

Bytes Le32(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 24)};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The "Data" value the writer of a form stream gives for w (empty: none written).
Bytes DataValue(TQDWaveData& w) {
  TMemoryStream form;
  TBinaryPropertyWriter(form).WriteProperties(w);
  if (form.Bytes().empty()) return {};
  // Record: length byte, "Data", 4-byte length, value.
  EXPECT_EQ(form.Bytes()[0], 4);
  EXPECT_EQ(std::string(form.Bytes().begin() + 1, form.Bytes().begin() + 5), "Data");
  return Bytes(form.Bytes().begin() + 9, form.Bytes().end());
}

// A form stream holding the given "Data" values in order.
TMemoryStream FormStream(std::initializer_list<Bytes> values) {
  TMemoryStream form;
  for (const Bytes& v : values) {
    std::uint8_t n = 4;
    form.Write(&n, 1);
    form.Write("Data", 4);
    Bytes len = Le32(static_cast<std::int32_t>(v.size()));
    form.Write(len.data(), 4);
    form.Write(v.data(), static_cast<std::int32_t>(v.size()));
  }
  form.SetPosition(0);
  return form;
}

class SoundLog {
 public:
  SoundLog() {
    win32::SetSoundSink([this](const win32::SoundRequest& r) {
      heard.push_back(r);
      return TRUE;
    });
  }
  ~SoundLog() { win32::SetSoundSink(nullptr); }
  std::vector<win32::SoundRequest> heard;
};

TEST(QDWaveData, StreamsEmbeddedAndLinkedWavesInTheirLayout) {
  Bytes file(1000);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7);
  const std::string disk = WriteFile("s.wav", file);

  TQDWaveData loaded;
  loaded.LoadFromFile(disk);
  ASSERT_EQ(loaded.Size(), 1000);
  EXPECT_EQ(DataValue(loaded),
            Cat({{1}, Le32(static_cast<std::int32_t>(disk.size())), Text(disk), Le32(1000), file}));
  // The same wave under the name C:\s.wav.
  TQDWaveData probe;
  {
    Bytes v = Cat({{1}, Le32(8), Text("C:\\s.wav"), Le32(1000), file});
    TMemoryStream s(v);
    probe.ReadData(s);
  }
  EXPECT_EQ(probe.FileName(), "C:\\s.wav");
  Bytes value = DataValue(probe);
  EXPECT_EQ(value.size(), 1017u);
  EXPECT_EQ(value, Cat({{1}, Le32(8), Text("C:\\s.wav"), Le32(1000), file}));

  // Linked: the flag is 0 and no bytes are taken.
  TQDWaveData linked_source;
  linked_source.Assign(&probe);
  linked_source.SetEmbedded(false);
  TQDWaveData linked;
  linked.Assign(&linked_source);
  EXPECT_EQ(linked.Size(), 0);
  EXPECT_EQ(DataValue(linked), Cat({{0}, Le32(8), Text("C:\\s.wav"), Le32(0)}));

  // Round trips through a form stream.
  for (TQDWaveData* w : {&probe, &linked}) {
    TMemoryStream form;
    TBinaryPropertyWriter(form).WriteProperties(*w);
    form.SetPosition(0);
    TQDWaveData back;
    TBinaryPropertyReader reader(form);
    reader.ReadProperties(back);
    EXPECT_TRUE(reader.Errors().empty());
    EXPECT_EQ(back.Embedded(), w->Embedded());
    EXPECT_EQ(back.FileName(), w->FileName());
    EXPECT_EQ(Bytes(back.Data(), back.Data() + back.Size()), Bytes(w->Data(), w->Data() + w->Size()));
  }

  // A new object is empty and writes no "Data" value.
  TQDWaveData fresh;
  EXPECT_TRUE(fresh.IsEmpty());
  EXPECT_TRUE(DataValue(fresh).empty());
}

TEST(QDWaveData, ReadingKeepsTheNameForALengthOfZeroAndStopsAtANul) {
  TQDWaveData w;
  {
    Bytes v = Cat({{0}, Le32(6), Text("a.wav"), Bytes{0}, Le32(0)});
    TMemoryStream s(v);
    w.ReadData(s);
  }
  EXPECT_EQ(w.FileName(), "a.wav");
  EXPECT_FALSE(w.Embedded());
  {
    Bytes v = Cat({{1}, Le32(0), Le32(3), {1, 2, 3}});
    TMemoryStream s(v);
    w.ReadData(s);
  }
  EXPECT_EQ(w.FileName(), "a.wav") << "n = 0 keeps the earlier name";
  EXPECT_TRUE(w.Embedded());
  EXPECT_EQ(w.Size(), 3);
  // A size of 0 or below carries no bytes.
  {
    Bytes v = Cat({{1}, Le32(0), Le32(-5)});
    TMemoryStream s(v);
    w.ReadData(s);
  }
  EXPECT_EQ(w.Size(), 0);
  EXPECT_TRUE(w.IsEmpty());
}

// Whatever a form stream holds, a bad "Data" value is rejected with a clear error, the
// object is left without bytes and the rest of the form goes on loading.
TEST(QDWaveData, RejectsCorruptValuesAndTheFormLoadsOn) {
  const Bytes good = Cat({{1}, Le32(5), Text("g.wav"), Le32(4), {9, 8, 7, 6}});
  struct Case {
    const char* what;
    Bytes value;
    const char* message;  // part of the error
  } cases[] = {
      {"empty value", {}, "Stream read error"},
      {"flag only", {1}, "Stream read error"},
      {"negative name length", Cat({{1}, Le32(-1), Le32(0)}), "file name length -1"},
      {"huge name length", Cat({{1}, Le32(0x7FFFFFFF), Le32(0)}), "file name length 2147483647"},
      {"name cut short", Cat({{1}, Le32(10), Text("abc")}), "file name length 10"},
      {"size missing", Cat({{1}, Le32(3), Text("abc")}), "Stream read error"},
      {"huge sound size", Cat({{1}, Le32(0), Le32(0x7FFFFFF0), {1, 2}}), "sound size 2147483632"},
      {"sound cut short", Cat({{1}, Le32(0), Le32(10), {1, 2, 3}}), "sound size 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TQDWaveData w;
    {
      TMemoryStream s(good);
      w.ReadData(s);
    }
    {
      TMemoryStream s(c.value);
      try {
        w.ReadData(s);
        ADD_FAILURE() << "no error";
      } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(w.Size(), 0);
    EXPECT_EQ(w.Data(), nullptr);

    // In a form: the bad value is reported, the good one after it still loads.
    TMemoryStream form = FormStream({c.value, good});
    TQDWaveData loaded;
    TBinaryPropertyReader reader(form);
    EXPECT_NO_THROW(reader.ReadProperties(loaded));
    ASSERT_EQ(reader.Errors().size(), 1u);
    EXPECT_EQ(reader.Errors()[0].rfind("Error reading Data: ", 0), 0u) << reader.Errors()[0];
    EXPECT_EQ(loaded.FileName(), "g.wav");
    EXPECT_EQ(loaded.Size(), 4);
  }
  // A record that claims more than the form holds ends the reading.
  TMemoryStream cut = FormStream({good});
  Bytes b = cut.Bytes();
  b.resize(b.size() - 2);
  TMemoryStream cut_form(b);
  TQDWaveData w;
  EXPECT_THROW(TBinaryPropertyReader(cut_form).ReadProperties(w), EReadError);
}

TEST(QDWaveData, AssignCopiesAndGuardsItself) {
  const Bytes bytes = Wave(100);
  TQDWaveData a;
  a.LoadFromFile(WriteFile("a.wav", bytes));
  ASSERT_EQ(a.Size(), static_cast<std::int32_t>(bytes.size()));

  a.Assign(&a);
  EXPECT_EQ(Bytes(a.Data(), a.Data() + a.Size()), bytes) << "self-assignment keeps the bytes";

  TQDWaveData b;
  b.Assign(&a);
  EXPECT_EQ(Bytes(b.Data(), b.Data() + b.Size()), bytes);
  EXPECT_NE(b.Data(), a.Data()) << "a copy of its own";

  // To linked: the bytes go, the name stays, the wave is not empty.
  TQDWaveData linked;
  linked.Assign(&a);
  linked.SetEmbedded(false);
  b.Assign(&linked);
  EXPECT_EQ(b.Size(), 0);
  EXPECT_EQ(b.Data(), nullptr);
  EXPECT_FALSE(b.IsEmpty());
  b.Clear();
  EXPECT_FALSE(b.IsEmpty()) << "a linked wave keeps its name";

  // None: the bytes go, name and flag stay.
  a.Assign(nullptr);
  EXPECT_EQ(a.Size(), 0);
  EXPECT_TRUE(a.Embedded());
  EXPECT_FALSE(a.FileName().empty());
  EXPECT_TRUE(a.IsEmpty());

  struct Other : TPersistent {
    std::string ClassName() const override { return "TOther"; }
  } other;
  try {
    a.Assign(&other);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TOther to a TQDWaveData");
  }
}

TEST(QDWaveData, LoadsOnlyWhatARegularFileHolds) {
  TQDWaveData w;
  w.LoadFromFile(WriteFile("first.wav", Wave(10)));
  const std::string first = w.FileName();

  w.LoadFromFile(corvane::testing::TestTempDir() + "/missing.wav");
  EXPECT_EQ(w.FileName(), first) << "a missing file keeps the earlier name";
  EXPECT_EQ(w.Size(), 0);

  w.LoadFromFile(WriteFile("empty.wav", {}));
  EXPECT_EQ(w.Size(), 0);
  EXPECT_EQ(w.Data(), nullptr);

  // A pipe would block a plain read; a folder cannot be read.
  const std::string pipe = corvane::testing::TestTempDir() + "/pipe.wav";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  w.LoadFromFile(pipe);
  EXPECT_EQ(w.FileName(), pipe);
  EXPECT_EQ(w.Size(), 0);
  w.LoadFromFile(corvane::testing::TestTempDir());
  EXPECT_EQ(w.Size(), 0);

  // Larger than a sound can be: no bytes are taken.
  const std::string huge = WriteFile("huge.wav", Wave(10));
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(TQDWaveData::kMaxFileBytes + 1)), 0);
  w.LoadFromFile(huge);
  EXPECT_EQ(w.Size(), 0);

  // A linked object loads the bytes too (SetData is what skips them).
  TQDWaveData linked;
  linked.SetEmbedded(false);
  linked.LoadFromFile(first);
  EXPECT_EQ(linked.Size(), static_cast<std::int32_t>(Wave(10).size()));
}

TEST(QDWave, PlaysEmbeddedFromItsOwnCopyAndLinkedByName) {
  SoundLog log;
  const Bytes bytes = Wave();
  const std::string path = WriteFile("play.wav", bytes);

  TQDWave wave;
  EXPECT_TRUE(wave.Empty());
  wave.Play();
  EXPECT_TRUE(log.heard.empty()) << "a new wave is silent";

  TQDWaveData source;
  source.LoadFromFile(path);
  wave.SetWave(&source);
  EXPECT_FALSE(wave.Empty());
  wave.Play();
  wave.Wave()->Clear();  // the sound goes on from the copy the sound layer took
  ASSERT_EQ(log.heard.size(), 1u);
  EXPECT_EQ(log.heard[0].flags, 0x0007u);
  EXPECT_EQ(log.heard[0].data, bytes);

  source.SetEmbedded(false);
  wave.SetWave(&source);
  wave.Play();
  ASSERT_EQ(log.heard.size(), 2u);
  EXPECT_EQ(log.heard[1].flags, 0x20003u);
  EXPECT_EQ(log.heard[1].name, std::wstring(path.begin(), path.end()));

  wave.SetWave(nullptr);
  EXPECT_FALSE(wave.Empty()) << "clearing a linked wave keeps its name";

  TQDCustomSound plain;
  plain.Play();
  EXPECT_TRUE(plain.Empty());
  EXPECT_EQ(log.heard.size(), 2u);
}

// The real sound layer (SDL's dummy driver): a wave whose header claims more than its
// bytes hold, or that is no wave at all, is refused without reading past them.
TEST(QDWave, TheSoundLayerPlaysFromMemoryOnlyWhatIsThere) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  const Bytes good = Wave();
  EXPECT_TRUE(PlaySoundMemory(good.data(), good.size(), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC));
  Bytes cut(good.begin(), good.begin() + 30);
  auto* heap = new std::uint8_t[cut.size()];
  std::copy(cut.begin(), cut.end(), heap);
  EXPECT_FALSE(PlaySoundMemory(heap, cut.size(), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC));
  delete[] heap;
  Bytes noise = Text("RIFF\xff\xff\xff\x7fWAVEjunk");
  EXPECT_FALSE(PlaySoundMemory(noise.data(), noise.size(), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC));
  EXPECT_FALSE(PlaySoundMemory(nullptr, 0, nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC));
  EXPECT_FALSE(PlaySoundA("/nonexistent/x.wav", nullptr, SND_FILENAME | SND_NODEFAULT | SND_ASYNC));
  EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
}

TEST(QDWave, RegistersOnTessaly) {
  RegisterQDWave();
  EXPECT_EQ(vcl::RegisteredPage("TQDWave"), "Tessaly");
}

}  // namespace
}  // namespace corvane::components
