// Feeds arbitrary bytes to the wave's "Data" reader, both as a form's property stream and
// as the value itself, and checks: a bad stream raises the stream's own error and nothing
// else; a length read from the stream never makes a large allocation; whatever was loaded is written in a
// form that reads back without error to the same wave and writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "components/qdwave/qd_wave.h"

using namespace corvane::components;

namespace {

std::vector<std::uint8_t> Written(TQDWaveData& wave) {
  TMemoryStream form;
  TBinaryPropertyWriter(form).WriteProperties(wave);
  return form.Bytes();
}

bool Same(const TQDWaveData& a, const TQDWaveData& b) {
  if (a.Embedded() != b.Embedded() || a.FileName() != b.FileName() || a.Size() != b.Size()) return false;
  return a.Size() == 0 || std::equal(a.Data(), a.Data() + a.Size(), b.Data());
}

// What was loaded survives the form's writer and reader.
void CheckRoundTrip(TQDWaveData& wave) {
  if (wave.Size() < 0 || (wave.Size() > 0) != (wave.Data() != nullptr)) std::abort();
  const std::vector<std::uint8_t> once = Written(wave);
  if (once.empty() != !wave.HasData()) std::abort();
  TQDWaveData again;
  TMemoryStream in(once);
  TBinaryPropertyReader reader(in);
  reader.ReadProperties(again);  // an error here escapes: the fuzzer reports it
  if (!reader.Errors().empty() || in.Remaining() != 0) std::abort();
  if (wave.HasData() && !Same(wave, again)) std::abort();
  if (Written(again) != once) std::abort();
}

}  // namespace

// Inputs are a few kilobytes, so any single allocation of 16 MB or more comes from a length
// that was believed without looking at the stream: the fuzzer stops there (a later
// -malloc_limit_mb on the command line still wins).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static char limit[] = "-malloc_limit_mb=16";
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + (args.empty() ? 0 : 1), limit);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);

  TQDWaveData from_form;
  TMemoryStream form(bytes);
  try {
    TBinaryPropertyReader reader(form);
    reader.ReadProperties(from_form);
  } catch (const EReadError&) {}
  CheckRoundTrip(from_form);

  TQDWaveData from_value;
  TMemoryStream value(bytes);
  try {
    from_value.ReadData(value);
  } catch (const EReadError&) {
    if (from_value.Size() != 0) std::abort();  // a bad value leaves no bytes
  }
  CheckRoundTrip(from_value);
  return 0;
}
