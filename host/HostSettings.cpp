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

// The value's text as a folder prefix, or null when it is missing, empty or cannot be read.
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
    if (!text || !text[0]) {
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
