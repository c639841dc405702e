#pragma once

#include <cstdint>

// The subset of the Win32 registry functions the program calls, served from a REGEDIT4-style hive
// file ($HOXLEY_REGISTRY_FILE, default $XDG_CONFIG_HOME/hoxley/registry.reg). Behind the file
// stands a read-only system view (HOXLEY_REGISTRY_SYSTEM=0 switches it off):
//   HKLM\SOFTWARE\MICROSOFT\WINDOWS\CURRENTVERSION: RegisteredOwner, VersionNumber, ProductName,
//   ProductId; HKCR\<ext>file: the MIME database's comment for that extension as default value.
// Key and value names are compared without regard to case and kept in their stored case; values
// keep their insertion order. Names are the bytes of the text (UTF-8), as the ANSI calls take them.
// The file is read once per change of it. It keeps every line it does not understand, and is
// rewritten (atomically, under a lock) only when a write changes a value; a link is written
// through only to a hive file, anything else of the name is left alone and the values written
// live in memory for the rest of the run.
namespace win {

using LONG = int32_t;
using DWORD = uint32_t;
using BYTE = uint8_t;
using HKEY = uintptr_t;
using REGSAM = DWORD;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// subKey may be null or "" (the key itself); "\" separates the levels.
LONG RegOpenKeyEx(HKEY key, const char *subKey, DWORD options, REGSAM desired, HKEY *result);
LONG RegCreateKeyEx(HKEY key, const char *subKey, DWORD reserved, const char *className,
                    DWORD options, REGSAM desired, const void *security, HKEY *result,
                    DWORD *disposition);
// A null or empty valueName names the default value. With data null, only the size is told.
// A buffer too small gives ERROR_MORE_DATA, the size needed in *dataSize, the buffer untouched.
LONG RegQueryValueEx(HKEY key, const char *valueName, DWORD *reserved, DWORD *type, BYTE *data,
                     DWORD *dataSize);
// nameSize counts characters with the terminating zero on the way in, without it on the way
// out. A name that does not fit gives ERROR_MORE_DATA and leaves the data and its size untouched.
LONG RegEnumValue(HKEY key, DWORD index, char *valueName, DWORD *nameSize, DWORD *reserved,
                  DWORD *type, BYTE *data, DWORD *dataSize);
// Stores exactly dataSize bytes; a REG_SZ counts its terminating zero, as Windows does.
LONG RegSetValueEx(HKEY key, const char *valueName, DWORD reserved, DWORD type, const BYTE *data,
                   DWORD dataSize);
LONG RegCloseKey(HKEY key);

// Holds the hive's writes back while it lives: what is written meanwhile is seen at once by
// every call, and reaches the file in one write when the batch ends (only when a value
// changed, atomically under the file's lock, over what another instance wrote meanwhile).
// Batches nest; the outermost one writes. A failure of that write is not reported.
class RegBatch {
public:
    RegBatch();
    ~RegBatch();
    RegBatch(const RegBatch &) = delete;
    RegBatch &operator=(const RegBatch &) = delete;
};

// Test seam: how many keys opened or created are not closed yet.
int regOpenKeyCount();

}  // namespace win
