// What the wave unit needs of the class library's streaming: byte streams, the filer that
// a persistent object defines its own binary properties with, and TPersistent itself.
// TBinaryPropertyWriter / TBinaryPropertyReader put an object's binary properties into a
// form stream and read them back: one record per property, its name (a length byte and
// the characters), its value's length (32-bit little-endian) and the value's bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/sysutils.h"

namespace corvane::components {

// A stream that cannot give what its reader needs (cut short, a length out of range).
class EReadError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
};
// Assign between classes that cannot be assigned.
class EConvertError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
};

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to count bytes; answers how many it read (fewer at the end of the stream).
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  // Writes count bytes; answers how many it wrote.
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
  // Bytes between the position and the end.
  virtual std::int64_t Remaining() const = 0;
  // Read or EReadError when fewer than count bytes come.
  void ReadBuffer(void* buffer, std::int32_t count);
};

// A 32-bit little-endian integer, as streams hold it (ReadInt32 raises EReadError when the
// stream ends first).
std::int32_t ReadInt32(TStream& s);
void WriteInt32(TStream& s, std::int32_t v);

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Remaining() const override { return static_cast<std::int64_t>(bytes_.size() - position_); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::size_t Position() const { return position_; }
  void SetPosition(std::size_t p) { position_ = p < bytes_.size() ? p : bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

using TStreamProc = std::function<void(TStream& stream)>;

class TFiler {
 public:
  virtual ~TFiler() = default;
  // A property the object streams itself: read_data reads its value, write_data writes it;
  // has_data false: the writer leaves the property out.
  virtual void DefineBinaryProperty(const std::string& name, TStreamProc read_data, TStreamProc write_data,
                                    bool has_data) = 0;
};

class TPersistent {
 public:
  virtual ~TPersistent() = default;
  virtual std::string ClassName() const = 0;
  // Copies source into this object. Here: the source's AssignTo, which raises
  // EConvertError ("Cannot assign a <source class> to a <this class>"); null source:
  // "nil" stands for its class.
  virtual void Assign(const TPersistent* source);
  virtual void DefineProperties(TFiler& filer) { (void)filer; }

 protected:
  virtual void AssignTo(TPersistent* dest) const;
};

// Writes the binary properties of objects into a stream.
class TBinaryPropertyWriter : public TFiler {
 public:
  explicit TBinaryPropertyWriter(TStream& stream) : stream_(stream) {}
  void WriteProperties(TPersistent& object) { object.DefineProperties(*this); }
  void DefineBinaryProperty(const std::string& name, TStreamProc read_data, TStreamProc write_data,
                            bool has_data) override;

 private:
  TStream& stream_;
};

// Reads what TBinaryPropertyWriter wrote into an object. A property whose value its reader
// rejects does not stop the load: the error is kept (as "Error reading <name>: <message>")
// and the next record is read, as a form loads on when the user ignores a property's
// error. A cut or malformed record ends the reading with EReadError.
class TBinaryPropertyReader : public TFiler {
 public:
  explicit TBinaryPropertyReader(TStream& stream) : stream_(stream) {}
  void ReadProperties(TPersistent& object);
  void DefineBinaryProperty(const std::string& name, TStreamProc read_data, TStreamProc write_data,
                            bool has_data) override;
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  struct Defined {
    std::string name;
    TStreamProc read;
  };
  TStream& stream_;
  std::vector<Defined> defined_;
  std::vector<std::string> errors_;
};

}  // namespace corvane::components
