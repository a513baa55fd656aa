/*
 * Looks a setting up in three layers in turn: this process's overrides, a CORVANE_ environment
 * variable, then the settings file, which is read and parsed afresh on every lookup. Only the
 * override map is shared state, and only it is guarded by the mutex. A value stored with
 * StoreSetting stays hidden behind an override or environment variable for the same key.
 */
#include "platform/base/settings.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/base/files.h"

namespace corvane::base {
namespace {
std::mutex g_mutex;
// Keyed by the exact key as given; read and changed only under g_mutex.
std::map<std::string, std::string> g_overrides;

// Strips spaces, tabs and carriage returns, so a file with CRLF line ends parses like one with LF.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::map<std::string, std::string> ParseFile(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    // Splits at the first '=', so "a = x=y" gives key "a" and value "x=y". A key met twice keeps
    // its last value.
    out[Trim(t.substr(0, eq))] = Trim(t.substr(eq + 1));
  }
  return out;
}
}  // namespace

std::string SettingsFilePath() {
  if (const char* p = std::getenv("CORVANE_SETTINGS"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
    return std::string(x) + "/corvane/settings.conf";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/corvane/settings.conf";
}

std::optional<std::string> GetSetting(const std::string& key) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_overrides.find(key);
    if (it != g_overrides.end()) return it->second;
  }
  std::string env = "CORVANE_";
  // Key "device_root" gives CORVANE_DEVICE_ROOT. A variable that is set but empty still wins and
  // yields "".
  for (char c : key) env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (const char* v = std::getenv(env.c_str())) return std::string(v);
  std::string text;
  // A missing or unreadable file counts the same as one without the key.
  if (ReadFile(SettingsFilePath(), &text)) {
    auto values = ParseFile(text);
    auto it = values.find(key);
    if (it != values.end()) return it->second;
  }
  return std::nullopt;
}

std::string SettingSource(const std::string& key) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_overrides.count(key)) return "an override of the program";
  }
  std::string env = "CORVANE_";
  for (char c : key) env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (std::getenv(env.c_str())) return "the environment variable " + env;
  std::string text;
  if (ReadFile(SettingsFilePath(), &text) && ParseFile(text).count(key)) return SettingsFilePath();
  return "";
}

std::string GetSetting(const std::string& key, const std::string& fallback) {
  auto v = GetSetting(key);
  return v ? *v : fallback;
}

void SetSettingOverride(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_overrides[key] = value;
}

void ClearSettingOverrides() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_overrides.clear();
}

bool StoreSetting(const std::string& key, const std::string& value, std::string* error) {
  const std::string path = SettingsFilePath();
  std::string text;
  // A failed read leaves text empty, so the file is written anew with only this key.
  ReadFile(path, &text);
  std::istringstream in(text);
  std::ostringstream out;
  std::string line;
  bool replaced = false;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    auto eq = t.find('=');
    // The first line for key is replaced where it stands and any later ones are dropped, leaving
    // one value. Comments and other keys are kept.
    if (!t.empty() && t[0] != '#' && eq != std::string::npos && Trim(t.substr(0, eq)) == key) {
      if (!replaced) out << key << "=" << value << "\n";
      replaced = true;
      continue;
    }
    out << line << "\n";
  }
  // A key not yet in the file goes at its end.
  if (!replaced) out << key << "=" << value << "\n";
  FileResult r = WriteFileAtomic(path, out.str());
  if (!r && error) *error = r.message;
  return r.ok;
}

}  // namespace corvane::base
