/*
 * Wraps one open registry key below a root key, for reading and writing named values in it.
 * OpenKey builds a path from the root and opens or creates it with the Win32 registry calls; it
 * replaces current_ and current_path_ only when that succeeds. Every read goes through Query,
 * which fetches a value's type and raw bytes, and the typed readers then check the type. Writes
 * need an open key and raise ERegistryException when they fail.
 */
#include "platform/vcl/registry.h"

#include <cstring>

#include "platform/text/cp1252.h"

namespace corvane::vcl {
namespace {

std::wstring Wide(const std::string& s) { return text::ToWide(s); }

// Drops every trailing backslash, so "Software\App\" becomes "Software\App".
std::string Trimmed(std::string key) {
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

}  // namespace

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY root) {
  // Setting the same root keeps the open key. Another root closes it, because the open key's path
  // lies below the old root.
  if (root == root_) return;
  CloseKey();
  root_ = root;
}

bool TRegistry::OpenKey(const std::string& key, bool can_create) {
  bool from_root = !key.empty() && key.front() == '\\';
  std::string relative = Trimmed(from_root ? key.substr(1) : key);
  // A NUL would end the name early on Win32: such a name names no key.
  if (relative.find('\0') != std::string::npos) return false;
  std::string path = relative;
  // The path always runs from root_. With "Software\Corvane" open, "Settings" opens
  // "Software\Corvane\Settings", "" reopens the same key, and "\Other\" opens "Other".
  if (!from_root && current_ && !current_path_.empty())
    path = relative.empty() ? current_path_ : current_path_ + "\\" + relative;
  HKEY opened = nullptr;
  std::wstring wide = Wide(path);
  LONG r = can_create ? RegCreateKeyEx(root_, wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_ALL_ACCESS, nullptr, &opened, nullptr)
                      : RegOpenKeyEx(root_, wide.c_str(), 0, KEY_ALL_ACCESS, &opened);
  if (r != ERROR_SUCCESS || !opened) return false;
  // The old key is closed only after the new one has opened, so a failed open leaves the old key
  // in use.
  CloseKey();
  current_ = opened;
  current_path_ = path;
  return true;
}

void TRegistry::CloseKey() {
  if (current_) RegCloseKey(current_);
  current_ = nullptr;
  current_path_.clear();
}

bool TRegistry::Query(const std::string& name, DWORD* type, std::string* bytes) const {
  if (!current_) return false;
  std::wstring wide = Wide(name);
  DWORD size = 0;
  // The first call passes no buffer and so only learns the type and the byte size. The second call
  // fills a buffer of that size, and resize then keeps just the bytes that were written.
  LONG r = RegQueryValueEx(current_, wide.c_str(), nullptr, type, nullptr, &size);
  if (r == ERROR_FILE_NOT_FOUND) return false;
  if (r != ERROR_SUCCESS) throw ERegistryException("Failed to get data for '" + name + "'");
  bytes->assign(size, '\0');
  r = RegQueryValueEx(current_, wide.c_str(), nullptr, type, reinterpret_cast<BYTE*>(bytes->data()), &size);
  if (r == ERROR_FILE_NOT_FOUND) return false;
  if (r != ERROR_SUCCESS) throw ERegistryException("Failed to get data for '" + name + "'");
  bytes->resize(size);
  return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
  DWORD type = 0;
  std::string bytes;
  try {
    // Here a read failure counts as a missing value instead of raising.
    return Query(name, &type, &bytes);
  } catch (const ERegistryException&) {
    return false;
  }
}

std::string TRegistry::ReadString(const std::string& name) const {
  DWORD type = 0;
  std::string bytes;
  if (!Query(name, &type, &bytes)) return "";
  if (type != REG_SZ) throw ERegistryException("Invalid data type for '" + name + "'");
  // REG_SZ bytes end with a terminating NUL. Cutting at the first NUL also drops anything after an
  // embedded one.
  std::size_t end = bytes.find('\0');
  if (end != std::string::npos) bytes.resize(end);
  return bytes;
}

int TRegistry::ReadInteger(const std::string& name) const {
  DWORD type = 0;
  std::string bytes;
  // A missing value, another type, or a size other than four bytes all raise the same exception.
  if (!Query(name, &type, &bytes) || type != REG_DWORD || bytes.size() != sizeof(DWORD))
    throw ERegistryException("Invalid data type for '" + name + "'");
  DWORD value = 0;
  std::memcpy(&value, bytes.data(), sizeof value);
  return static_cast<int>(value);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // When there is no NUL, find gives npos and the whole text is kept. "ab\0c" is stored as "ab"
  // plus the terminator, three bytes.
  std::string stored = value.substr(0, value.find('\0'));
  stored.push_back('\0');
  LONG r = current_ ? RegSetValueEx(current_, Wide(name).c_str(), 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(stored.data()),
                                    static_cast<DWORD>(stored.size()))
                    : ERROR_INVALID_HANDLE;
  if (r != ERROR_SUCCESS) throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  // A negative int is stored as its 32-bit pattern, so -1 becomes 0xFFFFFFFF, and ReadInteger's
  // cast turns that back into an int.
  auto v = static_cast<DWORD>(value);
  LONG r = current_ ? RegSetValueEx(current_, Wide(name).c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&v), sizeof v)
                    : ERROR_INVALID_HANDLE;
  if (r != ERROR_SUCCESS) throw ERegistryException("Failed to set data for '" + name + "'");
}

}  // namespace corvane::vcl
