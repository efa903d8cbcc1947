/*
 * Reads and writes one on/off choice in the current user's registry, opening the key anew on each
 * call, so nothing is remembered between calls.
 */
#include "EachSaveSetting.h"

#include <windows.h>

static const char kSettingsKey[] = "Software\\Hollowkeep";
static const char kBackUpEachSaveValue[] = "Back Up Each Save";

bool ReadBackUpEachSave()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return true;
    DWORD value = 1, type = 0, size = sizeof value;
    LONG read = RegQueryValueExA(key, kBackUpEachSaveValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // Only a proper DWORD of 0 means off; a value of 2, another type or another size reads as on.
    return read != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value || value != 0;
}

bool WriteBackUpEachSave(bool on)
{
    HKEY key;
    // Creates the key when it is not there yet, or opens it.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    DWORD value = on ? 1 : 0;
    LONG written = RegSetValueExA(key, kBackUpEachSaveValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                  sizeof value);
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}
