// Machine settings of the system (device root, serial port paths, database server,
// tag password, ...). A setting is looked up, in this order, in: an override set by the
// program or a test; the environment variable CORVANE_<KEY> (key upper-cased);
// the settings file (key=value lines, '#' comments) named by CORVANE_SETTINGS, or else
// $XDG_CONFIG_HOME/corvane/settings.conf (~/.config/corvane/settings.conf).
#pragma once

#include <optional>
#include <string>

namespace corvane::base {

std::optional<std::string> GetSetting(const std::string& key);
std::string GetSetting(const std::string& key, const std::string& fallback);

// Overrides a setting for this process (tests, command-line options).
void SetSettingOverride(const std::string& key, const std::string& value);
void ClearSettingOverrides();

// Path of the settings file in use.
std::string SettingsFilePath();

// Where GetSetting(key) takes its value from, for messages: "an override of the program",
// "the environment variable CORVANE_<KEY>", the settings file's path; "" when it is unset.
std::string SettingSource(const std::string& key);

// Stores key=value in the settings file (atomically), replacing an earlier value.
bool StoreSetting(const std::string& key, const std::string& value, std::string* error = nullptr);

}  // namespace corvane::base
