#include "HostSettings.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

char* homeDir = nullptr;
char* lineageDir = nullptr;
char* portraitDir = nullptr;

static const char kHostKey[] = "Software\\Harrowick\\Quorvane\\1.0";

// Room for the terminator the data may lack and for a missing trailing backslash.
static const DWORD kSlack = 2;

static char* ExpandFolder(char* text)
{
    DWORD needed = ExpandEnvironmentStringsA(text, nullptr, 0);
    char* expanded = needed ? static_cast<char*>(std::malloc(needed + kSlack)) : nullptr;
    if (expanded && ExpandEnvironmentStringsA(text, expanded, needed) > needed) {
        std::free(expanded);
        expanded = nullptr;
    }
    std::free(text);
    return expanded;
}

static void EndWithBackslash(char* folder)
{
    size_t length = std::strlen(folder);
    if (folder[length - 1] != '\\') {
        folder[length] = '\\';
        folder[length + 1] = '\0';
    }
}

static bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "C:\..." only: "C:" alone is drive C's current folder and "C:name" lies inside it, so a
// backslash appended to either would name a place the host never did.
static bool NamesDriveFolder(const char* path)
{
    return IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\';
}

// "\\server\share...". Without a share there is no folder; "\\." and "\\?" open the device
// namespaces, where "\\?\C:" is the volume and a backslash more would make it the root.
static bool NamesUncFolder(const char* path)
{
    if (path[0] != '\\' || path[1] != '\\')
        return false;
    const char* server = path + 2;
    size_t serverLength = std::strcspn(server, "\\");
    if (serverLength == 0 || server[serverLength] != '\\')
        return false;
    if (serverLength == 1 && (server[0] == '.' || server[0] == '?'))
        return false;
    const char* share = server + serverLength + 1;
    return share[0] != '\0' && share[0] != '\\';
}

// Anything else is relative to this program's current folder or drive, which says nothing of
// where the host keeps its data.
static bool NamesAbsoluteFolder(const char* path)
{
    return NamesDriveFolder(path) || NamesUncFolder(path);
}

// The value's text as a folder prefix, or null when it is missing, cannot be read or names no
// absolute folder.
static char* ReadFolderValue(HKEY key, const char* valueName)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return nullptr;
    char* text = static_cast<char*>(std::malloc(size + kSlack));
    if (!text)
        return nullptr;
    DWORD read = size;
    if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text), &read) != ERROR_SUCCESS) {
        std::free(text);
        return nullptr;
    }
    text[read] = '\0';
    if (type == REG_EXPAND_SZ)
        text = ExpandFolder(text);
    if (!text || !NamesAbsoluteFolder(text)) {
        std::free(text);
        return nullptr;
    }
    EndWithBackslash(text);
    return text;
}

void ReadHostSettings()
{
    homeDir = lineageDir = portraitDir = nullptr;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHostKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    homeDir = ReadFolderValue(key, "Home Directory");
    lineageDir = ReadFolderValue(key, "Lineage Directory");
    portraitDir = ReadFolderValue(key, "Portrait Directory");
    RegCloseKey(key);
}
