/*
 * Keeps DWORD settings in the current user's registry, with a table that pairs each value name
 * with its fallback. Both directions open and close the key within the call, so nothing is cached
 * and a changed value counts from the next read. The on/off pair is a thin layer over the general
 * functions.
 */
#include "UserSettings.h"

static const char kSettingsKey[] = "Software\\Hollowkeep";

struct SettingValue {
    const char* name;
    DWORD fallback;  // for an absent or unusable value
};

// Indexed by UserSetting, so the rows must keep the enum's order.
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
    // A four-byte string also reads with success, so the type is checked too.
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
