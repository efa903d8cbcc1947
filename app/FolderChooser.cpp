#include "FolderChooser.h"

#include "fileops/PathBuffer.h"

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

static bool chooserOpen = false;      // from the call of SHBrowseForFolderA until it returns
static HWND chooserWindow = nullptr;  // the open chooser's dialog, once it has said so
static bool chooserCancelled = false; // by the program, whatever the dialog then returns

// Where the chooser starts: the folder selected once it is up, or the root that it shows alone.
struct ChooserStart {
    char folder[PathBufferSize];  // a full path, or ""
    bool rooted;                  // folder is the root: only a folder below it may be taken
};

// The start folder is selected when the dialog is up. That selection can fail to happen, and OK
// with nothing selected would give the Desktop, a folder the user never chose: OK waits for a
// selection, and only one with a file-system path enables it. A root is not selected by the program,
// and the root itself does not enable OK (Wine enables it after this callback all the same: the
// restore then finds no backup there).
static int CALLBACK OnChooserEvent(HWND dialog, UINT event, LPARAM param, LPARAM startParam)
{
    const ChooserStart& start = *reinterpret_cast<const ChooserStart*>(startParam);
    switch (event) {
    case BFFM_INITIALIZED:
        chooserWindow = dialog;
        SendMessageA(dialog, BFFM_ENABLEOK, 0, FALSE);
        if (!start.rooted)
            SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(start.folder));
        break;
    case BFFM_SELCHANGED: {
        char path[PathBufferSize];
        BOOL usable = SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(param), path) &&
                      !(start.rooted && lstrcmpiA(path, start.folder) == 0);
        SendMessageA(dialog, BFFM_ENABLEOK, 0, usable);
        break;
    }
    }
    return 0;
}

// The shell's id list of a folder (a full path), as the desktop folder reads it; null when it
// cannot. The caller frees it with CoTaskMemFree.
static LPITEMIDLIST IdListOf(const char* folder)
{
    WCHAR wide[PathBufferSize];
    IShellFolder* desktop = nullptr;
    LPITEMIDLIST idList = nullptr;
    if (!MultiByteToWideChar(CP_ACP, 0, folder, -1, wide, PathBufferSize) || FAILED(SHGetDesktopFolder(&desktop)))
        return nullptr;
    ULONG eaten = 0;
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, wide, &eaten, &idList, nullptr)))
        idList = nullptr;
    desktop->Release();
    return idList;
}

// The newer style, with its folder field and "Make New Folder", needs OLE; the older one does not.
// A restore takes a folder that is there: the button goes where the shell knows the flag (6.0), and
// older shells ignore it.
static LPITEMIDLIST BrowseFrom(const char* title, ChooserStart& start, FolderUse use)
{
    bool ole = SUCCEEDED(OleInitialize(nullptr));
    BROWSEINFOA browse = {};
    // No owner: the hidden window stays enabled, so that the tray's menu still opens (for Exit).
    browse.hwndOwner = nullptr;
    browse.lpszTitle = title;
    browse.ulFlags = BIF_RETURNONLYFSDIRS | (ole ? BIF_NEWDIALOGSTYLE : 0) |
                     (use == kRestoreFrom ? BIF_NONEWFOLDERBUTTON : 0);
    // Rooted, it shows the folder alone whether or not a start selection would have happened.
    LPITEMIDLIST root = start.rooted ? IdListOf(start.folder) : nullptr;
    start.rooted = root != nullptr;
    browse.pidlRoot = root;
    browse.lpfn = OnChooserEvent;
    browse.lParam = reinterpret_cast<LPARAM>(&start);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
    CoTaskMemFree(root);
    if (ole)
        OleUninitialize();
    return chosen;
}

// The chooser selects by full path. A folder that is not there would select nothing: then the
// current directory, unrooted.
static void FindStartFolder(const char* folder, ChooserStart& start)
{
    DWORD length = 0;
    start.rooted = false;
    if (folder && GetFileAttributesA(folder) != INVALID_FILE_ATTRIBUTES)
        length = GetFullPathNameA(folder, PathBufferSize, start.folder, nullptr);
    if (length > 0 && length < PathBufferSize) {
        start.rooted = true;
        return;
    }
    length = GetCurrentDirectoryA(PathBufferSize, start.folder);
    if (length == 0 || length >= PathBufferSize)
        start.folder[0] = '\0';
}

bool ChooseFolder(const char* title, const char* rootFolder, FolderUse use, char* path)
{
    ChooserStart start;
    FindStartFolder(rootFolder, start);
    path[0] = '\0';

    chooserOpen = true;
    chooserCancelled = false;
    LPITEMIDLIST chosen = BrowseFrom(title, start, use);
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
