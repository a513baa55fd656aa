// The registry as a typed store in a file. HKEY_LOCAL_MACHINE (the handheld's per-device
// keys) lives below the device root, HKEY_CURRENT_USER beside the settings file. Every
// value keeps its type and its raw bytes (a string value holds whatever 8-bit or wide
// bytes the program stored); every change rewrites the file atomically. A file that fails
// its check (cut short, changed) makes every call report ERROR_REGISTRY_CORRUPT.
#pragma once

#include <string>

#include "platform/win32/kernel/types.h"

struct HKEY_Tag;
using HKEY = HKEY_Tag*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_BADKEY = 1010;
constexpr LONG ERROR_REGISTRY_CORRUPT = 1015;  // the registry file is damaged: not read, not replaced
constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;

LONG RegOpenKeyEx(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyEx(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR class_name, DWORD options,
                    REGSAM access, void* security, PHKEY result, DWORD* disposition);
LONG RegQueryValueEx(HKEY key, LPCWSTR value_name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueEx(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, LPCWSTR value_name);
LONG RegCloseKey(HKEY key);

namespace corvane::win32 {
// The file that holds a root key's tree.
std::string RegistryFilePath(HKEY root);
}  // namespace corvane::win32
