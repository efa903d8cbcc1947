#include "FolderChooser.h"

#include "fileops/PathBuffer.h"

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

static bool chooserOpen = false;      // from the call of SHBrowseForFolderA until it returns
static HWND chooserWindow = nullptr;  // the open chooser's dialog, once it has said so
static bool chooserCancelled = false; // by the program, whatever the dialog then returns

// The start folder is selected when the dialog is up. That selection can fail to happen, and OK
// with nothing selected would give the Desktop, a folder the user never chose: OK waits for a
// selection, and only one with a file-system path enables it.
static int CALLBACK OnChooserEvent(HWND dialog, UINT event, LPARAM param, LPARAM startFolder)
{
    switch (event) {
    case BFFM_INITIALIZED:
        chooserWindow = dialog;
        SendMessageA(dialog, BFFM_ENABLEOK, 0, FALSE);
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, startFolder);
        break;
    case BFFM_SELCHANGED: {
        char path[PathBufferSize];
        BOOL hasPath = SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(param), path);
        SendMessageA(dialog, BFFM_ENABLEOK, 0, hasPath);
        break;
    }
    }
    return 0;
}

// The newer style, with its folder field and "Make New Folder", needs OLE; the older one does not.
static LPITEMIDLIST BrowseFrom(const char* title, const char* startFolder)
{
    bool ole = SUCCEEDED(OleInitialize(nullptr));
    BROWSEINFOA browse = {};
    // No owner: the hidden window stays enabled, so that the tray's menu still opens (for Exit).
    browse.hwndOwner = nullptr;
    browse.lpszTitle = title;
    browse.ulFlags = BIF_RETURNONLYFSDIRS | (ole ? BIF_NEWDIALOGSTYLE : 0);
    browse.lpfn = OnChooserEvent;
    browse.lParam = reinterpret_cast<LPARAM>(startFolder);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
    if (ole)
        OleUninitialize();
    return chosen;
}

// The chooser selects by full path. A folder that is not there would select nothing.
static void FindStartFolder(const char* folder, char startFolder[PathBufferSize])
{
    DWORD length = 0;
    if (folder && GetFileAttributesA(folder) != INVALID_FILE_ATTRIBUTES)
        length = GetFullPathNameA(folder, PathBufferSize, startFolder, nullptr);
    if (length == 0 || length >= PathBufferSize)
        length = GetCurrentDirectoryA(PathBufferSize, startFolder);
    if (length == 0 || length >= PathBufferSize)
        startFolder[0] = '\0';
}

bool ChooseFolder(const char* title, const char* folder, char* path)
{
    char startFolder[PathBufferSize];
    FindStartFolder(folder, startFolder);
    path[0] = '\0';

    chooserOpen = true;
    chooserCancelled = false;
    LPITEMIDLIST chosen = BrowseFrom(title, startFolder);
    chooserOpen = false;
    chooserWindow = nullptr;
    if (!chosen)
        return false;
    if (!SHGetPathFromIDListA(chosen, path))
        path[0] = '\0';
    CoTaskMemFree(chosen);
    return !chooserCancelled;
}

bool FolderChooserOpen()
{
    return chooserOpen;
}

void CancelFolderChooser()
{
    chooserCancelled = chooserOpen;
    if (chooserWindow)
        SendMessageA(chooserWindow, WM_COMMAND, IDCANCEL, 0);
}
