/*
 * Holds a wave either as bytes or as a file name, streams it as the "Data" property and plays it
 * through the platform's sound calls. TQDWave owns one TQDWaveData and forwards Play and Empty to
 * it. Loading from a file, reading from a stream and SetData all begin with Clear, so a failed
 * load leaves no bytes, while the name and flag may keep earlier values.
 */
#include "components/qdwave/qd_wave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/win32/sound/play_sound_a.h"

namespace corvane::components {

TQDWaveData::~TQDWaveData() { Clear(); }

void TQDWaveData::Clear() {
  data_.clear();
  // shrink_to_fit asks for the memory back as well, so a cleared wave need not keep a large file's
  // capacity.
  data_.shrink_to_fit();
  size_ = 0;
}

void TQDWaveData::SetData(std::int32_t size, const void* buffer) {
  Clear();
  // A linked wave never keeps bytes: with embedded_ false the call only clears. This is how
  // choosing No in the editors drops the sound data during Assign.
  if (!embedded_ || size <= 0 || !buffer) return;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  data_.assign(bytes, bytes + size);
  size_ = size;
}

void TQDWaveData::Assign(const TPersistent* source) {
  if (!source) {
    Clear();
    return;
  }
  if (source == this) return;  // SetData would release the bytes it copies from
  if (const auto* wave = dynamic_cast<const TQDWaveData*>(source)) {
    file_name_ = wave->file_name_;
    embedded_ = wave->embedded_;
    SetData(wave->size_, wave->Data());
    return;
  }
  TPersistent::Assign(source);
}

void TQDWaveData::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, HasData());
}

void TQDWaveData::WriteData(TStream& stream) {
  std::uint8_t flag = embedded_ ? 1 : 0;
  stream.Write(&flag, 1);
  auto n = static_cast<std::int32_t>(file_name_.size());
  WriteInt32(stream, n);
  if (n > 0) stream.Write(file_name_.data(), n);
  WriteInt32(stream, size_);
  if (size_ > 0) stream.Write(data_.data(), size_);
}

void TQDWaveData::ReadData(TStream& stream) {
  Clear();
  std::uint8_t flag = 0;
  stream.ReadBuffer(&flag, 1);
  embedded_ = flag != 0;
  std::int32_t n = ReadInt32(stream);
  // Lengths are compared with the bytes left before any allocation, so a stream claiming a huge
  // name fails at once instead of sizing a string for it.
  if (n < 0 || n > stream.Remaining())
    throw EReadError("Invalid wave data: file name length " + std::to_string(n) + " with " +
                     std::to_string(stream.Remaining()) + " bytes left");
  if (n != 0) {
    std::string name(static_cast<std::size_t>(n), '\0');
    stream.ReadBuffer(name.data(), n);
    file_name_ = name.substr(0, name.find('\0'));
  }
  std::int32_t s = ReadInt32(stream);
  // A negative size passes this test but loads nothing, since only sizes above 0 are read.
  if (s > stream.Remaining())
    throw EReadError("Invalid wave data: sound size " + std::to_string(s) + " with " +
                     std::to_string(stream.Remaining()) + " bytes left");
  if (s > 0) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(s));
    stream.ReadBuffer(bytes.data(), s);
    data_ = std::move(bytes);
    size_ = s;
  }
}

void TQDWaveData::LoadFromFile(const std::string& file_name) {
  Clear();
  struct stat st {};
  if (file_name.empty() || file_name.find('\0') != std::string::npos || ::stat(file_name.c_str(), &st) != 0)
    return;
  file_name_ = file_name;
  // A folder, pipe or device would block or make no sense as a sound.
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) return;
  // The file is checked again through the opened descriptor because it may have changed since
  // stat; O_NONBLOCK keeps open from waiting should it now be a pipe.
  int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat fst {};
  if (::fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode) || fst.st_size > kMaxFileBytes || fst.st_size <= 0) {
    ::close(fd);
    return;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fst.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
    // A read interrupted by a signal is retried; an error or end of file stops the loop with
    // whatever was read so far.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  // A file that shrank while it was read keeps only what was read.
  bytes.resize(got);
  size_ = static_cast<std::int32_t>(got);
  data_ = std::move(bytes);
}

void TQDWaveData::Play() {
  if (IsEmpty()) return;
  // Embedded bytes play from memory and a linked wave plays by its file name; SND_NODEFAULT keeps
  // a missing or bad sound silent instead of playing the system default.
  if (embedded_)
    PlaySoundMemory(data_.data(), static_cast<std::size_t>(size_), nullptr,
                    SND_MEMORY | SND_NODEFAULT | SND_ASYNC);
  else PlaySoundA(file_name_.c_str(), nullptr, SND_FILENAME | SND_NODEFAULT | SND_ASYNC);
}

TQDWave::TQDWave(vcl::TComponent* owner) : TQDCustomSound(owner), wave_(new TQDWaveData) {}

TQDWave::~TQDWave() { delete wave_; }

// Assign copies, so the caller keeps ownership of value; a null value clears the bytes.
void TQDWave::SetWave(const TQDWaveData* value) { wave_->Assign(value); }

void TQDWave::Play() { wave_->Play(); }

bool TQDWave::Empty() { return wave_->IsEmpty(); }

void RegisterQDWave() { vcl::RegisterComponents("Tessaly", {"TQDWave"}); }

}  // namespace corvane::components
