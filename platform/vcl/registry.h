// TRegistry: the desktop's per-user settings in the registry, on the window layer's
// registry (platform/win32/registry). One key is open at a time; values are read and
// written in it. Strings are 8-bit (Windows-1252) texts stored as REG_SZ bytes with a
// terminating NUL, as an 8-bit program stores them; integers are REG_DWORD.
#pragma once

#include <string>

#include "platform/vcl/sysutils.h"
#include "platform/win32/registry/registry.h"

namespace corvane::vcl {

// A value that is missing where one is needed, has another type, or cannot be written.
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

class TRegistry {
 public:
  TRegistry();  // root key HKEY_CURRENT_USER
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return root_; }
  void SetRootKey(HKEY root);
  HKEY CurrentKey() const { return current_; }
  // The open key's path below the root ("" when none is open).
  const std::string& CurrentPath() const { return current_path_; }

  // Opens key (with create, creating it and its missing parents), closing the key open
  // before. A key beginning with '\' is below the root, any other below the open key (or
  // the root when none is open). False when it does not exist (without create) or cannot
  // be made; the key open before then stays open.
  bool OpenKey(const std::string& key, bool can_create);
  void CloseKey();

  // False when no key is open.
  bool ValueExists(const std::string& name) const;
  // A missing value reads as ""; a value of another type than a string raises. The text
  // ends at its first NUL.
  std::string ReadString(const std::string& name) const;
  // A missing value, or one that is not a 32-bit integer, raises.
  int ReadInteger(const std::string& name) const;
  // Raise when no key is open or the value cannot be stored. A string is stored up to its
  // first NUL.
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int value);

 private:
  // False when the value is missing; raises when it cannot be read.
  bool Query(const std::string& name, DWORD* type, std::string* bytes) const;

  HKEY root_ = HKEY_CURRENT_USER;
  HKEY current_ = nullptr;
  std::string current_path_;
};

}  // namespace corvane::vcl
