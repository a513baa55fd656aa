// The QD wave sound: TQDWaveData holds a wave either embedded (the wave file's bytes, which
// travel with the form) or linked (only the file's name), streamed with the form as the
// binary property "Data":
//
//   offset 0      1 byte   embedded flag (1 or 0)
//          1      4 bytes  n, the file name's length (32-bit signed, little-endian)
//          5      n bytes  the file name (ANSI), no terminator
//          5 + n  4 bytes  s, the size of the sound bytes (32-bit signed)
//          9 + n  s bytes  the sound: a whole wave file as it lies on disk
//
// TQDWave is the sound component that plays it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "components/qdwave/qd_custom_sound.h"
#include "components/qdwave/qd_persistent.h"

namespace corvane::components {

class TQDWaveData : public TPersistent {
 public:
  TQDWaveData() = default;
  ~TQDWaveData() override;
  TQDWaveData(const TQDWaveData&) = delete;
  TQDWaveData& operator=(const TQDWaveData&) = delete;

  std::string ClassName() const override { return "TQDWaveData"; }

  // Null: Clear (name and embedded flag stay). A TQDWaveData: its file name, its embedded
  // flag, then SetData with its bytes; the object itself: nothing. Another class raises
  // EConvertError.
  void Assign(const TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

  // Reads a "Data" value. A name length below 0 or one beyond the stream, or a sound size
  // beyond the stream, raises EReadError and leaves the object without bytes.
  virtual void ReadData(TStream& stream);
  virtual void WriteData(TStream& stream);
  // Clear, then the whole file's bytes (whatever the embedded flag says). A file that does
  // not exist changes nothing more; one that is not a regular file, cannot be read or is
  // larger than kMaxFileBytes leaves the object without bytes, with its name.
  virtual void LoadFromFile(const std::string& file_name);
  // Starts the sound and returns at once; silent when empty or when it cannot be played.
  virtual void Play();

  // Releases the bytes; the embedded flag and the file name stay.
  void Clear();
  // Clear, then a copy of size bytes from buffer when embedded and size is above 0.
  void SetData(std::int32_t size, const void* buffer);
  bool IsEmpty() const { return embedded_ ? size_ == 0 : file_name_.empty(); }
  bool HasData() const { return !IsEmpty(); }

  const std::uint8_t* Data() const { return size_ > 0 ? data_.data() : nullptr; }
  std::int32_t Size() const { return size_; }
  bool Embedded() const { return embedded_; }
  void SetEmbedded(bool embedded) { embedded_ = embedded; }
  const std::string& FileName() const { return file_name_; }

  static constexpr std::int64_t kMaxFileBytes = 64ll << 20;

 private:
  std::vector<std::uint8_t> data_;
  std::int32_t size_ = 0;
  bool embedded_ = true;
  std::string file_name_;
};

class TQDWave : public TQDCustomSound {
 public:
  explicit TQDWave(vcl::TComponent* owner = nullptr);
  ~TQDWave() override;

  TQDWaveData* Wave() const { return wave_; }
  // Copies value into the wave data (null clears it); the object given is not kept.
  void SetWave(const TQDWaveData* value);

  void Play() override;
  bool Empty() override;

 private:
  TQDWaveData* wave_;
};

// Puts TQDWave on the palette page "Tessaly".
void RegisterQDWave();

}  // namespace corvane::components
