/*
 * Implements the byte streams, the little-endian integer helpers and the two binary property
 * filers. The writer asks the object to DefineProperties and, for each property that has data,
 * runs its write_data into a scratch memory stream before emitting the record. The reader first
 * collects the object's own definitions by calling DefineProperties on itself. It then walks the
 * records and hands each matching reader a memory stream holding only that record's value.
 */
#include "components/qdwave/qd_persistent.h"

#include <cstring>

namespace corvane::components {

// Assembles the bytes low byte first: 01 00 00 00 gives 1, and FF FF FF FF gives -1 through the
// unsigned-to-signed cast.
std::int32_t ReadInt32(TStream& s) {
  std::uint8_t b[4];
  s.ReadBuffer(b, 4);
  return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                   std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
}

void WriteInt32(TStream& s, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                       static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  s.Write(b, 4);
}

// A negative count fails here before Read is reached, so a length taken from a stream raises
// EReadError rather than quietly reading nothing.
void TStream::ReadBuffer(void* buffer, std::int32_t count) {
  if (count < 0 || Read(buffer, count) != count) throw EReadError("Stream read error");
}

std::int32_t TMemoryStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  std::size_t n = static_cast<std::size_t>(count);
  // The position never passes the end, because SetPosition clamps it and Read stops there, so this
  // subtraction does not wrap.
  std::size_t left = bytes_.size() - position_;
  if (n > left) n = left;
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return static_cast<std::int32_t>(n);
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  auto n = static_cast<std::size_t>(count);
  // Writing past the end grows the vector: 4 bytes written at position 10 of an 8-byte stream
  // leave 14 bytes.
  if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
  std::memcpy(bytes_.data() + position_, buffer, n);
  position_ += n;
  return count;
}

void TPersistent::Assign(const TPersistent* source) {
  if (source) {
    source->AssignTo(this);
    return;
  }
  throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* dest) const {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest->ClassName());
}

void TBinaryPropertyWriter::DefineBinaryProperty(const std::string& name, TStreamProc, TStreamProc write_data,
                                                 bool has_data) {
  if (!has_data || !write_data) return;
  // The name's length must fit in the single length byte written below, so an empty name or one
  // over 255 characters is refused.
  if (name.empty() || name.size() > 255) throw EReadError("Invalid property name");
  TMemoryStream value;
  write_data(value);
  auto length = static_cast<std::uint8_t>(name.size());
  stream_.Write(&length, 1);
  stream_.Write(name.data(), static_cast<std::int32_t>(name.size()));
  WriteInt32(stream_, static_cast<std::int32_t>(value.Bytes().size()));
  stream_.Write(value.Bytes().data(), static_cast<std::int32_t>(value.Bytes().size()));
}

void TBinaryPropertyReader::DefineBinaryProperty(const std::string& name, TStreamProc read_data, TStreamProc,
                                                 bool) {
  defined_.push_back({name, std::move(read_data)});
}

void TBinaryPropertyReader::ReadProperties(TPersistent& object) {
  defined_.clear();
  object.DefineProperties(*this);
  while (stream_.Remaining() > 0) {
    std::uint8_t length = 0;
    stream_.ReadBuffer(&length, 1);
    std::string name(length, '\0');
    stream_.ReadBuffer(name.data(), length);
    std::int32_t size = ReadInt32(stream_);
    // The length is checked against what is left before the vector is sized, so a corrupt length
    // cannot cause a large allocation; such a record ends the whole read.
    if (size < 0 || size > stream_.Remaining())
      throw EReadError("Error reading " + name + ": record cut short");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    stream_.ReadBuffer(bytes.data(), size);
    const Defined* target = nullptr;
    for (const Defined& d : defined_)
      if (d.name == name) target = &d;
    if (!target || !target->read) {
      errors_.push_back("Error reading " + name + ": Property " + name + " does not exist");
      continue;
    }
    TMemoryStream value(std::move(bytes));
    try {
      target->read(value);
    } catch (const vcl::Exception& e) {
      errors_.push_back("Error reading " + name + ": " + e.Message());
    }
  }
}

}  // namespace corvane::components
