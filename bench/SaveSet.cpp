// Points the program at a save set as the host would: its registry key, then the folders it names.
#include "SaveSet.h"

#include "history/Layout.h"
#include "host/HostSettings.h"

#include <cstdio>
#include <cstring>

int setFiles = 0;

namespace {

const char kHostKey[] = "Software\\Harrowick\\Quorvane\\1.0";

bool SetFolderValue(HKEY key, const char* value, const char* setDir, const char* subfolder)
{
    Path folder;
    // REG_SZ data is stored with its terminating null, hence the + 1.
    return ComposePath(folder, setDir, subfolder) &&
           RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                          static_cast<DWORD>(std::strlen(folder) + 1)) == ERROR_SUCCESS;
}

bool WriteHostKey(const char* setDir)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kHostKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The first value refused stops the rest, but those already written stay; the key is closed
    // either way.
    bool written = SetFolderValue(key, "Home Directory", setDir, "home\\") &&
                   SetFolderValue(key, "Portrait Directory", setDir, "portraits\\") &&
                   SetFolderValue(key, "Lineage Directory", setDir, "lineage\\");
    RegCloseKey(key);
    return written;
}

}  // namespace

bool UseSet(const char* root, const char* set)
{
    size_t length = std::strlen(root);
    const char* separator = length && root[length - 1] == '\\' ? "" : "\\";
    Path rootDir, setDir, runDir;
    if (!ComposePath(rootDir, root, separator) || !ComposePath(setDir, rootDir, set, "\\") ||
        !ComposePath(runDir, setDir, "run") || !WriteHostKey(setDir))
        return false;
    // Called after the key is written, since the folders tested below are read from it.
    ReadHostSettings();
    setFiles = 0;
    if (!homeDir || !portraitDir || !lineageDir || !SetCurrentDirectoryA(runDir)) {
        std::fprintf(stderr, "cannot use the save set in %s\n", setDir);
        return false;
    }
    return true;
}

// The path is relative, so it leads into the current set once UseSet has made that set's run
// folder current.
bool PictureCopy(Path& path, const char* name)
{
    Path folder;
    return ComposePath(folder, kBackupFolder, "\\", kPictureSubfolder) && ComposePath(path, folder, name);
}
