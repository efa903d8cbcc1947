// Reads hollowkeep.exe as bytes and checks what it is without running it: a 32-bit GUI program for
// Windows 4.0 that needs only DLLs every Windows has, and exactly its own resources.
//   exe_check <hollowkeep.exe>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// CheckHeaders compares the file with these. The PE32 magic matters beyond its own check: the
// field offsets used further down, such as 96 for the data directories, hold for that layout and
// not for the 64-bit one.
const uint16_t kMachineI386 = 0x14C;
const uint16_t kMagicPe32 = 0x10B;
const uint16_t kSubsystemGui = 2;
const uint16_t kSubsystemMajor = 4;
const uint16_t kSubsystemMinor = 0;
// Positions in the optional header's table of data directories, which DirectoryAddress turns into
// offsets.
const int kImportDirectory = 1;
const int kResourceDirectory = 2;
// Kept in upper case, because IsSystemDll raises only the name it read from the file; an entry
// with a lower-case letter here would match nothing.
const char* const kSystemDlls[] = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL",  "SHELL32.DLL",
                                   "ADVAPI32.DLL", "MSVCRT.DLL", "OLE32.DLL"};

// Every function the exe may import, as "DLL function". Each one is in Windows 98 and in NT 4.0, the
// oldest systems the exe runs on; an import missing from this list fails the check, so that a new
// one is looked up before it ships. What keeps the first Windows 95 out: GetFileAttributesExA (98,
// NT 4.0), GetDiskFreeSpaceExA (95 OSR2, 98, NT 4.0) and msvcrt.dll itself (98, NT 4.0; on 95 only
// with a later install). MoveFileExA is a stub on Windows 9x that fails with
// ERROR_CALL_NOT_IMPLEMENTED, which the program handles.
const char* const kAllowedImports[] = {
    "ADVAPI32.DLL RegCloseKey", "ADVAPI32.DLL RegCreateKeyExA", "ADVAPI32.DLL RegOpenKeyExA",
    "ADVAPI32.DLL RegDeleteValueA", "ADVAPI32.DLL RegQueryValueExA", "ADVAPI32.DLL RegSetValueExA",

    "GDI32.DLL GetStockObject",

    "KERNEL32.DLL CloseHandle", "KERNEL32.DLL CompareFileTime", "KERNEL32.DLL CopyFileA",
    "KERNEL32.DLL CreateDirectoryA", "KERNEL32.DLL CreateFileA", "KERNEL32.DLL CreateMutexA", "KERNEL32.DLL CreateThread",
    "KERNEL32.DLL DeleteCriticalSection", "KERNEL32.DLL DeleteFileA", "KERNEL32.DLL EnterCriticalSection",
    "KERNEL32.DLL ExpandEnvironmentStringsA", "KERNEL32.DLL FileTimeToLocalFileTime",
    "KERNEL32.DLL FileTimeToSystemTime", "KERNEL32.DLL FindClose", "KERNEL32.DLL FindFirstFileA",
    "KERNEL32.DLL FindNextFileA", "KERNEL32.DLL FlushFileBuffers", "KERNEL32.DLL FreeLibrary",
    "KERNEL32.DLL GetCurrentDirectoryA", "KERNEL32.DLL GetDateFormatA", "KERNEL32.DLL GetDiskFreeSpaceExA",
    "KERNEL32.DLL GetFileAttributesA",
    "KERNEL32.DLL GetFileAttributesExA", "KERNEL32.DLL GetFileSize", "KERNEL32.DLL GetFileTime",
    "KERNEL32.DLL GetFullPathNameA",
    "KERNEL32.DLL GetLastError", "KERNEL32.DLL GetLocalTime", "KERNEL32.DLL GetModuleFileNameA",
    "KERNEL32.DLL GetModuleHandleA",
    "KERNEL32.DLL GetProcAddress", "KERNEL32.DLL GetShortPathNameA", "KERNEL32.DLL GetStartupInfoA",
    "KERNEL32.DLL GetSystemTimeAsFileTime", "KERNEL32.DLL GetTickCount",
    "KERNEL32.DLL GetTimeFormatA", "KERNEL32.DLL GetVersion", "KERNEL32.DLL InitializeCriticalSection",
    "KERNEL32.DLL LeaveCriticalSection", "KERNEL32.DLL LoadLibraryA", "KERNEL32.DLL lstrcmpiA",
    "KERNEL32.DLL lstrcpynA",
    "KERNEL32.DLL MoveFileA", "KERNEL32.DLL MoveFileExA", "KERNEL32.DLL MultiByteToWideChar", "KERNEL32.DLL ReadFile",
    "KERNEL32.DLL ReleaseMutex", "KERNEL32.DLL RemoveDirectoryA", "KERNEL32.DLL SetFileAttributesA",
    "KERNEL32.DLL SetFilePointer", "KERNEL32.DLL SetFileTime", "KERNEL32.DLL SetLastError",
    "KERNEL32.DLL SetUnhandledExceptionFilter",
    "KERNEL32.DLL Sleep",
    "KERNEL32.DLL TlsAlloc", "KERNEL32.DLL TlsFree", "KERNEL32.DLL TlsGetValue", "KERNEL32.DLL TlsSetValue",
    "KERNEL32.DLL VirtualProtect", "KERNEL32.DLL VirtualQuery",
    "KERNEL32.DLL WaitForSingleObject", "KERNEL32.DLL WriteFile",

    // The C runtime's start-up and the few library functions the program uses.
    "MSVCRT.DLL __getmainargs", "MSVCRT.DLL __initenv", "MSVCRT.DLL __p__acmdln", "MSVCRT.DLL __p__commode",
    "MSVCRT.DLL __p__fmode", "MSVCRT.DLL __set_app_type", "MSVCRT.DLL __setusermatherr",
    "MSVCRT.DLL _amsg_exit", "MSVCRT.DLL _cexit", "MSVCRT.DLL _initterm", "MSVCRT.DLL _iob",
    "MSVCRT.DLL _onexit", "MSVCRT.DLL abort", "MSVCRT.DLL bsearch", "MSVCRT.DLL calloc", "MSVCRT.DLL exit",
    "MSVCRT.DLL fprintf", "MSVCRT.DLL free", "MSVCRT.DLL fwrite", "MSVCRT.DLL malloc", "MSVCRT.DLL memcmp",
    "MSVCRT.DLL memcpy", "MSVCRT.DLL memmove",
    "MSVCRT.DLL qsort", "MSVCRT.DLL realloc", "MSVCRT.DLL signal", "MSVCRT.DLL strchr", "MSVCRT.DLL strcmp",
    "MSVCRT.DLL strcspn",
    "MSVCRT.DLL strlen", "MSVCRT.DLL strncmp", "MSVCRT.DLL strrchr", "MSVCRT.DLL vfprintf",

    "OLE32.DLL CoCreateInstance", "OLE32.DLL CoTaskMemFree", "OLE32.DLL OleInitialize",
    "OLE32.DLL OleUninitialize",

    "SHELL32.DLL SHBrowseForFolderA", "SHELL32.DLL SHGetDesktopFolder", "SHELL32.DLL Shell_NotifyIconA",
    "SHELL32.DLL SHGetPathFromIDListA", "SHELL32.DLL SHGetSpecialFolderLocation",

    "USER32.DLL CharUpperBuffA", "USER32.DLL CheckMenuItem", "USER32.DLL CreateWindowExA",
    "USER32.DLL DefWindowProcA", "USER32.DLL DeleteMenu", "USER32.DLL DestroyMenu",
    "USER32.DLL DispatchMessageA", "USER32.DLL EnableMenuItem", "USER32.DLL GetActiveWindow", "USER32.DLL GetCursorPos",
    "USER32.DLL GetMessageA", "USER32.DLL GetSubMenu", "USER32.DLL InsertMenuA", "USER32.DLL KillTimer",
    "USER32.DLL LoadCursorA",
    "USER32.DLL LoadIconA", "USER32.DLL LoadMenuA", "USER32.DLL MessageBeep", "USER32.DLL MessageBoxA",
    "USER32.DLL MsgWaitForMultipleObjects", "USER32.DLL PeekMessageA",
    "USER32.DLL PostMessageA", "USER32.DLL PostQuitMessage", "USER32.DLL RegisterClassExA",
    "USER32.DLL RegisterWindowMessageA", "USER32.DLL SendMessageA", "USER32.DLL SetForegroundWindow",
    "USER32.DLL SetTimer",
    "USER32.DLL ShowWindow", "USER32.DLL TrackPopupMenu", "USER32.DLL TranslateMessage",
    "USER32.DLL UpdateWindow",
};

// A group icon resource only lists its pictures; the pixels lie in resources of type kTypeIcon, so
// CheckIconGroup has to look up both.
const uint32_t kTypeIcon = 3;
const uint32_t kTypeMenu = 4;
const uint32_t kTypeGroupIcon = 14;
const uint32_t kNeutralLanguage = 0;
const uint32_t kIconSize = 32;
const uint32_t kIconBits = 8;

// The popup menu as it should read, one line per entry.
const char kExpectedMenu[] =
    "popup \"HOLLOWKEEP\"\n"
    "  item 100 \"Quick &Backup\"\n"
    "  item 101 \"Quick &Restore\"\n"
    "  separator\n"
    "  item 200 \"Backup &As...\"\n"
    "  item 201 \"Restore &From...\"\n"
    "  separator\n"
    "  item 300 \"Back Up Each &Save\"\n"
    "  popup \"Restore Au&tomatic Backup\"\n"
    "    item 310 \"No automatic backup yet\" grayed\n"
    "    separator\n"
    "    item 320 \"&Earlier Ones...\"\n"
    "  item 340 \"Second &Place...\"\n"
    "  item 330 \"Start &With Windows\"\n"
    "  item 350 \"&Check Backups\"\n"
    "  separator\n"
    "  item 500 \"&Exit\"\n";
// Bits of a menu entry's flags. One entry can carry several, so each is tested by itself: a grayed
// entry that is also the last of its level reads 0x81.
const uint16_t kMenuGrayed = 0x01;
const uint16_t kMenuPopup = 0x10;
const uint16_t kMenuEnd = 0x80;

// Raised only by Check. main turns it into the exit status, and CheckImports compares it with an
// earlier value to learn whether its own part passed.
int failures = 0;

// Prints the result and returns either way, so one run reports as many failures as it can. A
// caller that cannot go on after a failure has to return by itself.
void Check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok)
        ++failures;
}

// The file's bytes; a read past the end yields zeros and counts as a failure once.
struct Bytes {
    std::vector<uint8_t> data;
    // Stays set once a read has left the file. The loops that walk the file's tables test it, so
    // that a damaged count or a missing end mark cannot keep them running on zeros.
    bool overrun = false;

    uint32_t Read(size_t offset, int size)
    {
        if (offset + size > data.size()) {
            if (!overrun)
                Check(false, "every structure lies inside the file");
            overrun = true;
            return 0;
        }
        uint32_t value = 0;
        // The file stores numbers with the low byte first, so the bytes are taken from the last to
        // the first: 4C 01 gives 0x01, then 0x014C. The result has 32 bits, so size may be at most
        // 4.
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | data[offset + i];
        return value;
    }
    uint16_t U16(size_t offset) { return static_cast<uint16_t>(Read(offset, 2)); }
    uint32_t U32(size_t offset) { return Read(offset, 4); }
    uint8_t U8(size_t offset) { return static_cast<uint8_t>(Read(offset, 1)); }
};

// A run of the program's memory and where it lies in the file. The address is relative to the
// image's base, as are the addresses in the import and resource tables.
struct Section {
    uint32_t address, size, fileOffset;
};

// Filled in steps: Load supplies the bytes, then CheckHeaders sets optionalHeader and sections.
// Until then OffsetOf finds no section and DirectoryAddress reads from the wrong place.
struct Image {
    Bytes bytes;
    size_t optionalHeader = 0;
    std::vector<Section> sections;

    // Turns an address in the loaded image into an offset in the file. With a section at address
    // 0x1000, of size 0x800 and at file offset 0x400, address 0x1234 gives 0x634; 0x1800 is
    // already outside it.
    size_t OffsetOf(uint32_t rva) const
    {
        for (const Section& s : sections) {
            if (rva >= s.address && rva < s.address + s.size)
                return s.fileOffset + (rva - s.address);
        }
        return bytes.data.size();  // reads there fail
    }
    // Each directory is an address and a size of 4 bytes each, and only the address is used: index
    // 1 is read at 104, index 2 at 112. Zero means that the image has no such table.
    uint32_t DirectoryAddress(int index) { return bytes.U32(optionalHeader + 96 + 8 * index); }
};

bool Load(const char* path, Bytes& bytes)
{
    // Binary mode is needed: text mode on Windows would drop carriage returns and could stop at a
    // 0x1A byte, which would shift or cut every offset.
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    uint8_t chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.data.insert(bytes.data.end(), chunk, chunk + got);
    std::fclose(file);
    return true;
}

// A small tray utility stays small: the whole file, resources included.
const size_t kMostExeBytes = 128 * 1024;

// Has to run before the import and resource checks, which find their tables through what it stores
// in image. A wrong signature does not stop it; the later reads stay bounded by Bytes.
void CheckHeaders(Image& image)
{
    Bytes& b = image.bytes;
    Check(b.data.size() <= kMostExeBytes,
          "at most 128 KiB (" + std::to_string(b.data.size()) + " bytes)");
    // The DOS header holds the offset of the PE signature here. The DOS program between the two
    // has no fixed length, so all that follows is located from this value.
    size_t pe = b.U32(0x3C);
    Check(b.U16(0) == 0x5A4D && b.U32(pe) == 0x4550, "MZ and PE signatures");
    size_t coff = pe + 4;
    Check(b.U16(coff) == kMachineI386, "machine i386");
    // The COFF header is 20 bytes long and follows the 4-byte signature: with pe at 0x80, coff is
    // 0x84 and the optional header starts at 0x98.
    image.optionalHeader = coff + 20;
    size_t opt = image.optionalHeader;
    Check(b.U16(opt) == kMagicPe32, "PE32 optional header");
    Check(b.U16(opt + 68) == kSubsystemGui, "Windows GUI subsystem");
    Check(b.U16(opt + 48) == kSubsystemMajor && b.U16(opt + 50) == kSubsystemMinor, "subsystem version 4.0");

    // The section table follows the optional header, whose length is taken from the COFF header,
    // not assumed: 0x98 plus a length of 0xE0 puts the table at 0x178.
    size_t table = opt + b.U16(coff + 16);
    for (uint16_t i = 0; i < b.U16(coff + 2); ++i) {
        size_t s = table + 40 * i;
        uint32_t virtualSize = b.U32(s + 8);
        uint32_t rawSize = b.U32(s + 16);
        // Either size may be the larger: the raw one is padded to the file's alignment, the
        // virtual one may include zeros that the file does not store. Taking the larger lets
        // OffsetOf cover both; 0x1234 and 0x1400 give 0x1400.
        image.sections.push_back({b.U32(s + 12), virtualSize > rawSize ? virtualSize : rawSize, b.U32(s + 20)});
    }
}

// Reads up to a zero byte. Once any read has overrun the file it returns an empty text, even for
// an offset that lies inside.
std::string TextAt(Bytes& b, size_t offset)
{
    std::string text;
    for (char c; (c = static_cast<char>(b.U8(offset))) != 0 && !b.overrun; ++offset)
        text += c;
    return text;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

bool IsSystemDll(const std::string& name)
{
    for (const char* dll : kSystemDlls) {
        if (Upper(name) == dll)
            return true;
    }
    return false;
}

// Compares exactly: the caller has to pass the DLL's name in upper case, while the function's name
// keeps its own case, which matters to the Windows loader.
bool IsAllowedImport(const std::string& import)
{
    for (const char* allowed : kAllowedImports) {
        if (import == allowed)
            return true;
    }
    return false;
}

// The functions that one import descriptor names; an import by ordinal is refused, since its
// function cannot be looked up by name on the oldest systems.
void CheckImportedFunctions(Image& image, size_t descriptor, const std::string& dll, int& functions)
{
    Bytes& b = image.bytes;
    // The first field leads to the table of names. Some linkers leave it 0; the address table at
    // 16 then serves, since in the file it holds the same entries until the loader overwrites
    // them.
    uint32_t lookup = b.U32(descriptor) ? b.U32(descriptor) : b.U32(descriptor + 16);
    // The table ends with a zero entry. The count goes up for an entry refused below as well,
    // because continue still runs the loop's increments.
    for (size_t entry = image.OffsetOf(lookup); b.U32(entry) != 0 && !b.overrun; entry += 4, ++functions) {
        uint32_t thunk = b.U32(entry);
        // The high bit marks an import by ordinal, with the number in the low 16 bits: 0x80000011
        // is ordinal 17. Without this test the value would be taken for the address of a name.
        if (thunk & 0x80000000u) {
            Check(false, "imports from " + dll + " by name, not by ordinal " + std::to_string(thunk & 0xFFFF));
            continue;
        }
        // A 16-bit hint stands before the name, hence the 2.
        std::string import = Upper(dll) + " " + TextAt(b, image.OffsetOf(thunk) + 2);
        if (!IsAllowedImport(import))
            Check(false, "imports " + import + ", which is not in the list of what Windows 98 and NT 4.0 have");
    }
}

void CheckImports(Image& image)
{
    Bytes& b = image.bytes;
    size_t descriptor = image.OffsetOf(image.DirectoryAddress(kImportDirectory));
    int count = 0;
    int functions = 0;
    // Kept so that the closing line, which says that each function is allowed, appears only when
    // no DLL, function or read has failed in here.
    int failuresBefore = failures;
    // Descriptors are 20 bytes long, and one whose name address is zero ends the list.
    for (; b.U32(descriptor + 12) != 0 && !b.overrun; descriptor += 20, ++count) {
        std::string name = TextAt(b, image.OffsetOf(b.U32(descriptor + 12)));
        Check(IsSystemDll(name), "imports " + name + ", a DLL of every Windows");
        CheckImportedFunctions(image, descriptor, name, functions);
    }
    Check(count > 0, "has an import table");
    if (failures == failuresBefore)
        Check(functions > 0,
              "imports " + std::to_string(functions) + " functions, each one that Windows 98 and NT 4.0 have");
}

struct Resource {
    uint32_t type;
    std::string name;  // a resource named by number reads as "#<number>"
    uint32_t language;
    size_t offset;     // of its data in the file
    uint32_t size;
};

// With the high bit set, the other 31 bits are an offset from root to a 16-bit length and that
// many 16-bit characters, with no zero at the end. Only the low byte of each is kept, which is
// enough for ASCII names. Without the bit, id 3 reads as "#3".
std::string EntryName(Bytes& b, size_t root, uint32_t id)
{
    if (!(id & 0x80000000u))
        return "#" + std::to_string(id);
    size_t at = root + (id & 0x7FFFFFFFu);
    std::string name;
    for (uint16_t i = 0, length = b.U16(at); i < length; ++i)
        name += static_cast<char>(b.U16(at + 2 + 2 * i));
    return name;
}

// The three levels of the resource tree: type, name, language.
void CollectResources(Image& image, std::vector<Resource>& found)
{
    Bytes& b = image.bytes;
    uint32_t address = image.DirectoryAddress(kResourceDirectory);
    Check(address != 0, "has a resource directory");
    // With no directory the list stays empty, and CheckResources goes on to report the menu and
    // both icon groups as missing.
    if (address == 0)
        return;
    size_t root = image.OffsetOf(address);
    // A directory counts its named and its numbered entries separately; they follow its 16-byte
    // header in one run, so the sum covers both.
    auto entries = [&](size_t dir) { return b.U16(dir + 12) + b.U16(dir + 14); };
    // The high bit only says that the entry leads to another directory and is cleared here. The
    // offset counts from root at every level, not from the directory that holds the entry.
    auto sub = [&](size_t entry) { return root + (b.U32(entry + 4) & 0x7FFFFFFFu); };
    for (int t = 0, types = entries(root); t < types && !b.overrun; ++t) {
        size_t typeEntry = root + 16 + 8 * t;
        // A type named by text keeps its high bit here and so equals none of the known types;
        // CheckResources then reports it as unexpected.
        uint32_t type = b.U32(typeEntry);
        size_t names = sub(typeEntry);
        for (int n = 0, count = entries(names); n < count && !b.overrun; ++n) {
            size_t nameEntry = names + 16 + 8 * n;
            std::string name = EntryName(b, root, b.U32(nameEntry));
            size_t languages = sub(nameEntry);
            for (int l = 0, langs = entries(languages); l < langs && !b.overrun; ++l) {
                size_t langEntry = languages + 16 + 8 * l;
                // At the third level the entry leads to a data record, still relative to root. The
                // address inside that record is relative to the image instead, so it goes through
                // OffsetOf.
                size_t data = root + b.U32(langEntry + 4);
                found.push_back({type, name, b.U32(langEntry), image.OffsetOf(b.U32(data)), b.U32(data + 4)});
            }
        }
    }
}

std::string TypeName(uint32_t type)
{
    switch (type) {
    case kTypeIcon: return "ICON";
    case kTypeMenu: return "MENU";
    case kTypeGroupIcon: return "GROUP_ICON";
    }
    return "type " + std::to_string(type);
}

// Returns the first match, or null. The pointer leads into all and holds only while that vector is
// left unchanged.
const Resource* Find(const std::vector<Resource>& all, uint32_t type, const std::string& name)
{
    for (const Resource& r : all) {
        if (r.type == type && r.name == name)
            return &r;
    }
    return nullptr;
}

// Follows a group to the picture it names and checks the size and depth in both places, since the
// group's entry and the picture's own header each state them and could differ.
void CheckIconGroup(Bytes& b, const std::vector<Resource>& all, const std::string& name)
{
    const Resource* group = Find(all, kTypeGroupIcon, name);
    Check(group != nullptr, "icon group " + name);
    if (!group)
        return;
    size_t at = group->offset;
    // The group's header is three 16-bit fields, of which the second is 1 for icons and the third
    // counts the pictures. The only entry checked is the one right behind it, at 6.
    Check(b.U16(at + 2) == 1 && b.U16(at + 4) == 1, "icon group " + name + " holds one icon");
    size_t entry = at + 6;
    Check(b.U8(entry) == kIconSize && b.U8(entry + 1) == kIconSize && b.U16(entry + 6) == kIconBits,
          "icon group " + name + " lists a 32x32 picture of 8 bits per pixel");
    // In a resource the entry ends with the number of an icon resource, where an .ico file would
    // have an offset. The number 1 is looked up as "#1", the form EntryName gives it.
    const Resource* icon = Find(all, kTypeIcon, "#" + std::to_string(b.U16(entry + 12)));
    Check(icon != nullptr, "the icon that group " + name + " names exists");
    if (icon) {
        // A 32x32 icon image is its colour bitmap and its mask, hence twice the height.
        size_t header = icon->offset;
        Check(b.U32(header) == 40 && b.U32(header + 4) == kIconSize && b.U32(header + 8) == 2 * kIconSize &&
                  b.U16(header + 14) == kIconBits,
              "the picture of " + name + " is 32x32 at 8 bits per pixel");
    }
}

// Leaves at just past the closing zero, where the next field of the menu starts. An empty text
// still moves it by 2 bytes.
std::string MenuText(Bytes& b, size_t& at)
{
    std::string text;
    for (uint16_t c; (c = b.U16(at)) != 0 && !b.overrun; at += 2)
        text += static_cast<char>(c);
    at += 2;
    return text;
}

// Prints a menu template's entries; at moves past the level that starts there.
void ReadMenuLevel(Bytes& b, size_t& at, const std::string& indent, std::string& out)
{
    for (bool last = false; !last && !b.overrun;) {
        uint16_t flags = b.U16(at);
        at += 2;
        // Taken before the popup branch, which continues the loop: a popup can itself be the last
        // entry of its level. The call for the nested level keeps a last of its own.
        last = flags & kMenuEnd;
        // A popup has no id: its text comes right after the flags, and its own entries follow the
        // text. Reading an id here would shift everything behind it.
        if (flags & kMenuPopup) {
            out += indent + "popup \"" + MenuText(b, at) + "\"\n";
            ReadMenuLevel(b, at, indent + "  ", out);
            continue;
        }
        uint16_t id = b.U16(at);
        at += 2;
        std::string text = MenuText(b, at);
        // The template has no mark of its own for a separator; it is an entry with id 0 and no
        // text.
        if (id == 0 && text.empty()) {
            out += indent + "separator\n";
            continue;
        }
        out += indent + "item " + std::to_string(id) + " \"" + text + "\"";
        if (flags & kMenuGrayed)
            out += " grayed";
        // A flag not expected here is written out so that the text no longer equals kExpectedMenu:
        // an entry with flags 0x08 gains " flags 8" and the menu check fails.
        if (flags & ~(kMenuEnd | kMenuGrayed))
            out += " flags " + std::to_string(flags);
        out += "\n";
    }
}

void CheckMenu(Bytes& b, const std::vector<Resource>& all)
{
    const Resource* menu = Find(all, kTypeMenu, "HOLLOWKEEP");
    Check(menu != nullptr, "menu HOLLOWKEEP");
    if (!menu)
        return;
    // Two zero words begin the plain form, with the entries right behind them at 4. The extended
    // form starts with version 1 and lays its entries out differently, so ReadMenuLevel could not
    // read it.
    Check(b.U16(menu->offset) == 0 && b.U16(menu->offset + 2) == 0, "menu HOLLOWKEEP is a plain menu template");
    size_t at = menu->offset + 4;
    std::string seen;
    ReadMenuLevel(b, at, "", seen);
    // One comparison covers order, nesting, ids, texts and grayed entries. A change to the
    // program's menu therefore needs the same change in kExpectedMenu; the printed text shows what
    // the exe holds.
    Check(seen == kExpectedMenu, "menu HOLLOWKEEP reads:\n" + seen);
}

// Works in both directions: the loop refuses each resource that is not expected, and the checks
// after it demand the ones that must exist.
void CheckResources(Image& image)
{
    std::vector<Resource> all;
    CollectResources(image, all);
    for (const Resource& r : all) {
        // A picture may have any number, since groups refer to it by whatever number it was given;
        // how many there are is checked at the end.
        bool expected = (r.type == kTypeMenu && r.name == "HOLLOWKEEP") ||
                        (r.type == kTypeGroupIcon && (r.name == "HOLLOWKEEP" || r.name == "DOINGBACKUP")) ||
                        (r.type == kTypeIcon && r.name[0] == '#');
        Check(expected && r.language == kNeutralLanguage,
              "resource " + TypeName(r.type) + " " + r.name + " language " + std::to_string(r.language));
    }
    CheckMenu(image.bytes, all);
    CheckIconGroup(image.bytes, all, "HOLLOWKEEP");
    CheckIconGroup(image.bytes, all, "DOINGBACKUP");
    int icons = 0;
    for (const Resource& r : all)
        icons += r.type == kTypeIcon;
    // A third picture that no group names would pass the loop above, and only this count reveals
    // it.
    Check(icons == 2, "two icon pictures in all, one per group");
}

}  // namespace

// Exits with 0 when all checks passed, 1 when at least one failed, and 2 when the argument is
// missing or the file cannot be opened, so that a caller can tell a bad exe from a bad call.
int main(int argc, char** argv)
{
    Image image;
    if (argc != 2 || !Load(argv[1], image.bytes)) {
        std::fprintf(stderr, "usage: exe_check <hollowkeep.exe>\n");
        return 2;
    }
    CheckHeaders(image);
    CheckImports(image);
    CheckResources(image);
    return failures == 0 ? 0 : 1;
}
