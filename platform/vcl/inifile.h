// A small INI file: "[Section]" lines and "Key=Value" lines. Section and key names match
// without regard to case or to blanks around them; values are trimmed, and one pair of
// surrounding double quotes is dropped. Missing files, sections and keys give the default.
// The file is read when the object is made; every write replaces the whole file at once
// (written to a temporary name and renamed), keeping all other lines, comments included, as
// they were. Texts are bytes, as stored in the file.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::vcl {

// A file that cannot be read or written, or a name or value that cannot be stored.
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  // Reads file_name; a file that does not exist is empty. Throws EIniFileException when
  // the file exists but cannot be read.
  explicit TIniFile(const std::string& file_name);

  const std::string& FileName() const { return file_name_; }

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& default_value) const;
  // Decimal, or hexadecimal with "0x" or "$"; the default for anything else and for
  // numbers outside 32 bits.
  int ReadInteger(const std::string& section, const std::string& ident, int default_value) const;

  // Store the value and write the file (creating it). Throw EIniFileException when the
  // file cannot be written (the file is then unchanged) or when a name or value holds a
  // line break (or the section a ']', the key a '=').
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int value);

 private:
  // Index of the line that holds the key, or -1; section_end receives the index after the
  // section's last key line (or -1 when the section is missing).
  int FindKey(const std::string& section, const std::string& ident, int* section_end) const;

  std::string file_name_;
  std::vector<std::string> lines_;  // without their line ends
  std::string eol_ = "\r\n";
};

}  // namespace corvane::vcl
