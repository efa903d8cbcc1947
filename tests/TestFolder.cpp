/*
 * Creates scratch folders, and reads, compares and alters the files in them. Listing, copying,
 * removing and searching trees all go through ForEachEntry, which calls back once for each entry,
 * and the tree functions recurse from that callback. Folder paths end with a backslash throughout,
 * because names are appended to them directly. Most Windows errors are ignored here, so a failed
 * preparation shows up only in a test's later checks.
 */
#include "TestFolder.h"

#include "fileops/Staging.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

// Calls visit(name, isFolder) for every entry of folder but "." and "..".
static void ForEachEntry(const std::string& folder, const std::function<void(const std::string&, bool)>& visit)
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &entry);
    // A folder that is missing or cannot be searched counts as empty.
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..")
            visit(name, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

// Contents go first because RemoveDirectoryA removes only empty folders; a file that cannot be
// deleted leaves its parent folders in place.
static void RemoveTree(const std::string& folder)
{
    ForEachEntry(folder, [&](const std::string& name, bool isFolder) {
        if (isFolder)
            RemoveTree(folder + name + "\\");
        else
            DeleteFileA((folder + name).c_str());
    });
    RemoveDirectoryA(folder.c_str());
}

TestFolder::TestFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static unsigned serial = 0;
    for (;;) {
        // The process id separates test runs going on at once, and the serial separates folders
        // within one run. Process 1234 starts with "hk1234_1\\"; if that is left from an earlier
        // run, creation fails and the next serial is tried.
        path = std::string(temp) + "hk" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial) + "\\";
        if (CreateDirectoryA(path.c_str(), nullptr))
            break;
    }
}

TestFolder::~TestFolder()
{
    RemoveTree(path);
}

void WriteFile(const std::string& path, const std::string& content)
{
    // Binary mode keeps the size equal to content.size(). The stream is a temporary, so the file
    // is closed by the end of this statement and can be copied or locked at once.
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream text;
    // An empty file yields an empty string, which keeps it distinct from a missing one.
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFolder(const std::string& path)
{
    // Only the last folder of the path is created, so parents must be made first.
    CreateDirectoryA(path.c_str(), nullptr);
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    ForEachEntry(folder, [&](const std::string& name, bool) { names.push_back(name); });
    // Search order depends on the file system; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

static HANDLE OpenForTimes(const std::string& path, DWORD access)
{
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

void GiveTimesOf(const std::string& from, const std::string& to)
{
    FILETIME created = {}, written = {};
    HANDLE source = OpenForTimes(from, GENERIC_READ);
    GetFileTime(source, &created, nullptr, &written);
    CloseHandle(source);
    HANDLE destination = OpenForTimes(to, FILE_WRITE_ATTRIBUTES);
    SetFileTime(destination, &created, nullptr, &written);
    CloseHandle(destination);
}

void MoveLastWrite(const std::string& path, int seconds)
{
    const LONGLONG kTicksPerSecond = 10000000;  // FILETIME counts 100 ns
    HANDLE file = OpenForTimes(path, GENERIC_READ | FILE_WRITE_ATTRIBUTES);
    FILETIME written = {};
    GetFileTime(file, nullptr, nullptr, &written);
    ULARGE_INTEGER ticks;
    // A FILETIME is two 32-bit halves, joined here so that a carry between them is not lost. Two
    // seconds add 20000000 ticks; a negative count wraps in the unsigned sum and so moves the time
    // back.
    ticks.LowPart = written.dwLowDateTime;
    ticks.HighPart = written.dwHighDateTime;
    ticks.QuadPart += seconds * kTicksPerSecond;
    written.dwLowDateTime = ticks.LowPart;
    written.dwHighDateTime = ticks.HighPart;
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
}

static const char kLookalikeByte = '#';

void PutLookalikeCopy(const std::string& source, const std::string& copy)
{
    // The bytes are written before the times are set, since writing would move the last-write time
    // again. A source holding "saved" gets a copy of "#####".
    WriteFile(copy, std::string(ReadFile(source).size(), kLookalikeByte));
    GiveTimesOf(source, copy);
}

bool IsLookalikeCopy(const std::string& copy)
{
    std::string bytes = ReadFile(copy);
    // A missing file reads as "<missing>", which has other characters, so it is not taken for a
    // lookalike; an empty file is excluded explicitly.
    return !bytes.empty() && bytes.find_first_not_of(kLookalikeByte) == std::string::npos;
}

// The open can fail, for instance when the file is missing, so a test should check Held() before
// relying on the lock.
HeldFile::HeldFile(const std::string& path)
    : handle(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))
{
}

HeldFile::~HeldFile()
{
    if (Held())
        CloseHandle(handle);
}

bool HeldFile::Held() const
{
    return handle != INVALID_HANDLE_VALUE;
}

void CopyTree(const std::string& from, const std::string& to)
{
    CreateDirectoryA(to.c_str(), nullptr);
    ForEachEntry(from, [&](const std::string& name, bool isFolder) {
        if (isFolder)
            CopyTree(from + name + "\\", to + name + "\\");
        else
            CopyFileA((from + name).c_str(), (to + name).c_str(), FALSE);
    });
}

void ReplaceTree(const std::string& folder, const std::string& snapshot)
{
    // Removing the folder first gets rid of files that the snapshot lacks. The snapshot must
    // therefore lie outside the folder.
    RemoveTree(folder);
    CopyTree(snapshot, folder);
}

std::vector<std::string> ContentsUnder(const std::string& folder)
{
    std::vector<std::string> contents;
    ForEachEntry(folder, [&](const std::string& name, bool isFolder) {
        if (isFolder) {
            for (const std::string& deeper : ContentsUnder(folder + name + "\\"))
                contents.push_back(deeper);
        } else {
            contents.push_back(ReadFile(folder + name));
        }
    });
    std::sort(contents.begin(), contents.end());
    return contents;
}

std::vector<std::string> StagingFoldersUnder(const std::string& folder)
{
    // StagingFolder ends with a backslash but a search returns bare names, so the last character
    // is dropped before comparing.
    std::string stagingName(StagingFolder, std::strlen(StagingFolder) - 1);  // without its backslash
    std::vector<std::string> found;
    ForEachEntry(folder, [&](const std::string& name, bool isFolder) {
        if (!isFolder)
            return;
        if (name == stagingName)
            found.push_back(folder + name);
        for (const std::string& deeper : StagingFoldersUnder(folder + name + "\\"))
            found.push_back(deeper);
    });
    return found;
}
