/*
 * Keeps the user's choices as values under one registry key of the current user: numbers as
 * DWORDs, the second place as a string. Each call opens and closes the key itself, so nothing is
 * cached and a change made elsewhere shows at the next read. Reads never create the key, and check
 * what they find before passing it on; writes create the key when it is absent.
 */
#include "UserSettings.h"

#include <cstring>

static const char kSettingsKey[] = "Software\\Hollowkeep";
static const char kSecondPlaceName[] = "Second Place";

struct SettingValue {
    const char* name;
    DWORD fallback;  // for an absent or unusable value
};

// Indexed by UserSetting, so the rows must stand in the enum's order.
static const SettingValue kSettings[UserSettingCount] = {
    {"Back Up Each Save", 1},
    {"Keep Free MiB", 0},
};

DWORD ReadUserSetting(UserSetting setting)
{
    const SettingValue& known = kSettings[setting];
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return known.fallback;
    DWORD value = 0, type = 0, size = sizeof value;
    LONG read = RegQueryValueExA(key, known.name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value longer than a DWORD already fails the query with ERROR_MORE_DATA; a "1" stored as
    // REG_SZ is turned away here by its type and gives the fallback.
    bool usable = read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value;
    return usable ? value : known.fallback;
}

bool WriteUserSetting(UserSetting setting, DWORD value)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG written = RegSetValueExA(key, kSettings[setting].name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                  sizeof value);
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

bool ReadBackUpEachSave()
{
    return ReadUserSetting(kBackUpEachSave) != 0;
}

bool WriteBackUpEachSave(bool on)
{
    return WriteUserSetting(kBackUpEachSave, on ? 1 : 0);
}

// A drive's path ("D:\...") or a share's ("\\server\share..."): a relative one would move with
// the current directory or drive.
static bool IsFullPath(const char* path)
{
    // The tests stop at the first mismatch, so a short string is not read past its NUL. "D:Saves"
    // fails at its third character.
    bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
                 path[2] == '\\';
    bool share = path[0] == '\\' && path[1] == '\\' && path[2] && path[2] != '\\';
    return drive || share;
}

bool ReadSecondPlace(char* place, size_t size)
{
    place[0] = '\0';
    HKEY key;
    if (size < 2 || RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // One byte held back: a value stored without its NUL still ends inside the buffer.
    DWORD type = 0, length = static_cast<DWORD>(size - 1);
    LONG read = RegQueryValueExA(key, kSecondPlaceName, nullptr, &type, reinterpret_cast<BYTE*>(place), &length);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ) {
        place[0] = '\0';
        return false;
    }
    // length now holds the bytes stored, at most size - 1: with size 260, "D:\Saves" and its NUL
    // make 9, so place[9] is written. A longer value is refused above, not cut to a different
    // path.
    place[length] = '\0';
    if (!IsFullPath(place))
        place[0] = '\0';
    return place[0] != '\0';
}

bool WriteSecondPlace(const char* place)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG written = RegSetValueExA(key, kSecondPlaceName, 0, REG_SZ, reinterpret_cast<const BYTE*>(place),
                                  static_cast<DWORD>(std::strlen(place) + 1));
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

bool ForgetSecondPlace()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return true;
    LONG removed = RegDeleteValueA(key, kSecondPlaceName);
    RegCloseKey(key);
    // A value already absent counts as forgotten, so a repeated call succeeds too.
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
}
