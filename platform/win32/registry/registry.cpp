#include "platform/win32/registry/registry.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <map>
#include <type_traits>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"

namespace corvane::win32 {
namespace {

// File format, one record a line:
//   # Corvane registry 2
//   key <hex of the key path, UTF-32 units as 8 hex digits>
//   value <hex of the name> <type> <hex of the bytes>
//   check <CRC-32 of every byte before this line, 8 hex digits>
// Hex keeps every byte exactly, whatever a name or a value holds. A file that is cut
// short, changed or not in this form is damaged: it is reported (ERROR_REGISTRY_CORRUPT),
// never read as far as it goes, and not replaced by a write. Files of the first form
// (header "# Corvane registry", no check line) are still read, with the same strict rules
// for each line.
constexpr const char* kHeader = "# Corvane registry 2";
constexpr const char* kFirstFormHeader = "# Corvane registry";
constexpr const char* kCheck = "check ";

struct Value {
  std::wstring name;
  DWORD type = REG_NONE;
  std::string bytes;
};
struct Key {
  std::wstring path;
  std::map<std::wstring, Value> values;  // by upper-cased name
};
using Tree = std::map<std::wstring, Key>;  // by upper-cased path

struct OpenKey {
  HKEY root;
  std::wstring path;
};
std::map<HKEY, OpenKey>& Open() {
  static std::map<HKEY, OpenKey> m;
  return m;
}
std::uintptr_t g_next = 0x5000;

std::wstring Upper(const std::wstring& s) {
  std::wstring out = s;
  for (auto& c : out) c = static_cast<wchar_t>(std::towupper(c));
  return out;
}

// The bits of one unit of a text or byte string, without sign extension.
std::uint32_t UnitBits(char c) { return static_cast<unsigned char>(c); }
std::uint32_t UnitBits(wchar_t c) { return static_cast<std::uint32_t>(c); }

// Texts and byte strings are stored as hex, a fixed number of digits per unit (2 for a
// byte, 8 for a wide character), so any value survives the line format; "-" is empty.
template <class Text>
std::string ToHex(const Text& units) {
  constexpr int kDigits = 2 * sizeof(typename Text::value_type);
  static const char* d = "0123456789abcdef";
  std::string out;
  for (auto unit : units) {
    const std::uint32_t v = UnitBits(unit);
    for (int shift = 4 * (kDigits - 1); shift >= 0; shift -= 4) out += d[(v >> shift) & 15];
  }
  return out.empty() ? "-" : out;
}
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whole units of hex digits only: a text cut inside a unit, or anything that is not a hex
// digit, is refused.
template <class Text>
bool FromHex(const std::string& h, Text* out) {
  constexpr std::size_t kDigits = 2 * sizeof(typename Text::value_type);
  out->clear();
  if (h == "-") return true;
  if (h.empty() || h.size() % kDigits) return false;
  for (std::size_t i = 0; i < h.size(); i += kDigits) {
    std::uint32_t v = 0;
    for (std::size_t d = 0; d < kDigits; ++d) {
      const int digit = HexDigit(h[i + d]);
      if (digit < 0) return false;
      v = v << 4 | static_cast<std::uint32_t>(digit);
    }
    *out += static_cast<typename Text::value_type>(v);
  }
  return true;
}

// CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320): detects a file that was damaged.
std::uint32_t Crc32(const char* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= static_cast<unsigned char>(p[i]);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

std::string Hex32(std::uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t space = line.find(' ', pos);
    parts.push_back(line.substr(pos, space == std::string::npos ? std::string::npos : space - pos));
    if (space == std::string::npos) return parts;
    pos = space + 1;
  }
}

enum class Loaded { kOk, kUnreadable, kDamaged };

// The records of a file body, each line in its strict form.
bool ParseRecords(const std::string& body, Tree* tree) {
  Key* current = nullptr;
  std::size_t pos = 0;
  while (pos < body.size()) {
    const std::size_t end = body.find('\n', pos);
    if (end == std::string::npos) return false;  // every record ends its line
    const std::vector<std::string> f = Split(body.substr(pos, end - pos));
    pos = end + 1;
    if (f[0] == "key" && f.size() == 2) {
      std::wstring path;
      if (!FromHex(f[1], &path)) return false;
      Key& k = (*tree)[Upper(path)];
      k.path = path;
      current = &k;
    } else if (f[0] == "value" && f.size() == 4 && current) {
      Value v;
      if (!FromHex(f[1], &v.name) || !FromHex(f[3], &v.bytes)) return false;
      if (f[2].empty() || f[2].size() > 10 || f[2].find_first_not_of("0123456789") != std::string::npos)
        return false;
      const unsigned long long type = std::stoull(f[2]);
      if (type > 0xFFFFFFFFull) return false;
      v.type = static_cast<DWORD>(type);
      current->values[Upper(v.name)] = v;
    } else {
      return false;
    }
  }
  return true;
}

Loaded Load(HKEY root, Tree* tree) {
  tree->clear();
  std::string data;
  auto r = base::ReadFile(RegistryFilePath(root), &data);
  if (!r) return r.error == ENOENT ? Loaded::kOk : Loaded::kUnreadable;
  const std::size_t header_end = data.find('\n');
  if (header_end == std::string::npos) return Loaded::kDamaged;
  const std::string header = data.substr(0, header_end);
  std::string body;
  if (header == kHeader) {
    // The check line is the file's last line; it covers everything before it.
    if (data.size() < header_end + 2 || data.back() != '\n') return Loaded::kDamaged;
    const std::size_t check = data.rfind('\n', data.size() - 2) + 1;
    if (data.compare(check, std::strlen(kCheck), kCheck) != 0) return Loaded::kDamaged;
    const std::string stored =
        data.substr(check + std::strlen(kCheck), data.size() - 1 - check - std::strlen(kCheck));
    if (stored != Hex32(Crc32(data.data(), check))) return Loaded::kDamaged;
    body = data.substr(header_end + 1, check - header_end - 1);
  } else if (header == kFirstFormHeader) {
    body = data.substr(header_end + 1);
  } else {
    return Loaded::kDamaged;
  }
  if (!ParseRecords(body, tree)) {
    tree->clear();
    return Loaded::kDamaged;
  }
  return Loaded::kOk;
}

LONG LoadError(Loaded l) { return l == Loaded::kDamaged ? ERROR_REGISTRY_CORRUPT : ERROR_REGISTRY_IO_FAILED; }

bool Save(HKEY root, const Tree& tree) {
  std::string out = std::string(kHeader) + "\n";
  for (const auto& [upper, k] : tree) {
    out += "key " + ToHex(k.path) + "\n";
    for (const auto& [n, v] : k.values)
      out += "value " + ToHex(v.name) + " " + std::to_string(v.type) + " " + ToHex(v.bytes) + "\n";
  }
  out += kCheck + Hex32(Crc32(out.data(), out.size())) + "\n";
  return static_cast<bool>(base::WriteFileAtomic(RegistryFilePath(root), out));
}

// "A\\B\\" -> "A\B"; a root key stays as given.
std::wstring Join(const std::wstring& base_path, LPCWSTR sub) {
  std::wstring s = sub ? sub : L"";
  while (!s.empty() && s.back() == L'\\') s.pop_back();
  while (!s.empty() && s.front() == L'\\') s.erase(s.begin());
  if (base_path.empty()) return s;
  if (s.empty()) return base_path;
  return base_path + L"\\" + s;
}

bool Resolve(HKEY key, HKEY* root, std::wstring* path) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) {
    *root = key;
    path->clear();
    return true;
  }
  auto it = Open().find(key);
  if (it == Open().end()) return false;
  *root = it->second.root;
  *path = it->second.path;
  return true;
}

HKEY NewHandle(HKEY root, const std::wstring& path) {
  HKEY h = reinterpret_cast<HKEY>(g_next);
  g_next += 4;
  Open()[h] = OpenKey{root, path};
  return h;
}

}  // namespace

std::string RegistryFilePath(HKEY root) {
  if (root == HKEY_CURRENT_USER) {
    std::string settings = base::SettingsFilePath();
    std::string dir = settings.substr(0, settings.find_last_of('/'));
    return dir + "/registry/HKEY_CURRENT_USER.reg";
  }
  return base::DeviceRoot() + "/Registry/HKEY_LOCAL_MACHINE.reg";
}

}  // namespace corvane::win32

using namespace corvane::win32;

LONG RegOpenKeyEx(HKEY key, LPCWSTR sub_key, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY root;
  std::wstring path;
  if (!Resolve(key, &root, &path)) return ERROR_INVALID_HANDLE;
  std::wstring full = Join(path, sub_key);
  Tree tree;
  if (Loaded l = Load(root, &tree); l != Loaded::kOk) return LoadError(l);
  auto it = tree.find(Upper(full));
  if (!full.empty() && it == tree.end()) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(root, full.empty() ? full : it->second.path);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM, void*, PHKEY result,
                    DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY root;
  std::wstring path;
  if (!Resolve(key, &root, &path)) return ERROR_INVALID_HANDLE;
  std::wstring full = Join(path, sub_key);
  Tree tree;
  if (Loaded l = Load(root, &tree); l != Loaded::kOk) return LoadError(l);
  auto it = tree.find(Upper(full));
  if (it != tree.end() || full.empty()) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    *result = NewHandle(root, full.empty() ? full : it->second.path);
    return ERROR_SUCCESS;
  }
  // The key and each missing parent.
  std::wstring partial;
  std::size_t start = 0;
  while (start <= full.size()) {
    std::size_t end = full.find(L'\\', start);
    if (end == std::wstring::npos) end = full.size();
    partial = full.substr(0, end);
    Key& k = tree[Upper(partial)];
    if (k.path.empty()) k.path = partial;
    start = end + 1;
  }
  if (!Save(root, tree)) return ERROR_REGISTRY_IO_FAILED;
  if (disposition) *disposition = REG_CREATED_NEW_KEY;
  *result = NewHandle(root, full);
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, LPCWSTR value_name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  HKEY root;
  std::wstring path;
  if (!Resolve(key, &root, &path)) return ERROR_INVALID_HANDLE;
  Tree tree;
  if (Loaded l = Load(root, &tree); l != Loaded::kOk) return LoadError(l);
  auto k = tree.find(Upper(path));
  if (k == tree.end()) return ERROR_FILE_NOT_FOUND;
  auto v = k->second.values.find(Upper(value_name ? value_name : L""));
  if (v == k->second.values.end()) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->second.type;
  DWORD need = static_cast<DWORD>(v->second.bytes.size());
  if (!data) {
    if (size) *size = need;
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  // The value's bytes as stored, not a C string: a text carries the terminator it was written with.
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the copy is of raw bytes (see above)
  std::memcpy(data, v->second.bytes.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCWSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  HKEY root;
  std::wstring path;
  if (!Resolve(key, &root, &path)) return ERROR_INVALID_HANDLE;
  if (size && !data) return ERROR_INVALID_PARAMETER;
  Tree tree;
  if (Loaded l = Load(root, &tree); l != Loaded::kOk) return LoadError(l);
  Key& k = tree[Upper(path)];
  if (k.path.empty()) k.path = path;
  Value v;
  v.name = value_name ? value_name : L"";
  v.type = type;
  v.bytes.assign(reinterpret_cast<const char*>(data), size);
  k.values[Upper(v.name)] = v;
  return Save(root, tree) ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

LONG RegDeleteValue(HKEY key, LPCWSTR value_name) {
  HKEY root;
  std::wstring path;
  if (!Resolve(key, &root, &path)) return ERROR_INVALID_HANDLE;
  Tree tree;
  if (Loaded l = Load(root, &tree); l != Loaded::kOk) return LoadError(l);
  auto k = tree.find(Upper(path));
  if (k == tree.end() || !k->second.values.erase(Upper(value_name ? value_name : L"")))
    return ERROR_FILE_NOT_FOUND;
  return Save(root, tree) ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  return Open().erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
