// Lists of texts: TStrings, the interface every list of lines or items offers (a memo's
// lines, a combo box's items), and TStringList, the plain list in memory. Texts are 8-bit
// (Windows-1252) bytes and are kept as they are, control characters and NULs included.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane::vcl {

class TStrings {
 public:
  virtual ~TStrings() = default;

  virtual int Count() const = 0;
  // The text at index; throws std::out_of_range for an index outside the list.
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string& text);
  virtual void Insert(int index, const std::string& text) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  std::string operator[](int index) const { return Get(index); }
  int Add(const std::string& text);
  // The first index whose text equals text (case-insensitive, as the class library
  // compares), or -1.
  int IndexOf(const std::string& text) const;
  void Assign(const TStrings& source);

  // The lines joined, each followed by CR LF.
  std::string Text() const;
  // Replaces the list by the lines of text: a line ends at CR LF, LF or CR; a last line
  // without an end counts, an empty text gives an empty list.
  void SetText(const std::string& text);

 protected:
  void CheckIndex(int index, bool allow_end) const;
};

class TStringList : public TStrings {
 public:
  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override;
  void Put(int index, const std::string& text) override;
  void Insert(int index, const std::string& text) override;
  void Delete(int index) override;
  void Clear() override;

  // Called after every change.
  std::function<void()> OnChange;

 private:
  void Changed();
  std::vector<std::string> items_;
};

}  // namespace corvane::vcl
