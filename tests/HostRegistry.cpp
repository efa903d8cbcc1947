/*
 * Writes and deletes the registry key from which the tests' host settings are read; failures go
 * unreported.
 */
#include "HostRegistry.h"

const char kHostKeyPath[] = "Software\\Harrowick\\Quorvane\\1.0";

void DeleteHostKey()
{
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kHostKeyPath);
}

void SetHostValue(const char* name, const std::string& data, DWORD type, bool terminated)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kHostKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // The size decides whether the terminator is stored: "C:\\P" takes 5 bytes with it and 4
    // without.
    DWORD size = static_cast<DWORD>(data.size() + (terminated ? 1 : 0));
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()), size);
    RegCloseKey(key);
}

void SetHostFolders(const std::string& home, const std::string& portraits, const std::string& lineage)
{
    SetHostValue("Home Directory", home);
    SetHostValue("Portrait Directory", portraits);
    SetHostValue("Lineage Directory", lineage);
}
