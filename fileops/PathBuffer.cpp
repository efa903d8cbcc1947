#include "PathBuffer.h"

#include <cstdlib>
#include <cstring>

void* (*allocatePathBuffer)(size_t size) = std::malloc;

bool TakePathBuffers(char* buffers[WorkBufferCount])
{
    bool all = true;
    for (int i = 0; i < WorkBufferCount; ++i) {
        buffers[i] = static_cast<char*>(allocatePathBuffer(PathBufferSize));
        if (!buffers[i])
            all = false;
        else
            buffers[i][0] = '\0';
    }
    // Failed slots hold null, which std::free ignores, so a partly filled set can be released
    // whole.
    if (!all)
        ReleasePathBuffers(buffers);
    return all;
}

void ReleasePathBuffers(char* buffers[WorkBufferCount])
{
    for (int i = 0; i < WorkBufferCount; ++i) {
        std::free(buffers[i]);
        buffers[i] = nullptr;
    }
}

// A path that cannot be had leaves the reason that its failed copy tells: no folder was named, or
// the path would be too long.
bool ComposePath(char* out, const char* first, const char* second, const char* third)
{
    if (ComposeText(out, PathBufferSize, first, second, third))
        return true;
    SetLastError(first && second && third ? ERROR_FILENAME_EXCED_RANGE : ERROR_PATH_NOT_FOUND);
    return false;
}

bool ComposeText(char* out, size_t size, const char* first, const char* second, const char* third)
{
    out[0] = '\0';
    if (!first || !second || !third)
        return false;
    const char* parts[] = {first, second, third};
    size_t used = 0;
    for (const char* part : parts) {
        size_t length = std::strlen(part);
        // Equality is refused too, to leave room for the NUL: with size 12 and used 10, one more
        // character fits and two do not. Thus used stays below size and the subtraction cannot
        // wrap.
        if (length >= size - used) {
            out[0] = '\0';
            return false;
        }
        std::memcpy(out + used, part, length);
        used += length;
    }
    out[used] = '\0';
    return true;
}

bool AppendText(char* out, size_t size, const char* first, const char* second, const char* third)
{
    size_t used = std::strlen(out);
    // A refused ComposeText writes its NUL at the old end, which leaves the earlier text intact.
    return used < size && ComposeText(out + used, size - used, first, second, third);
}

void FormatCount(int count, char text[CountTextSize])
{
    char digits[CountTextSize];
    int used = 0;
    unsigned value = count < 0 ? 0u : static_cast<unsigned>(count);
    // The body runs once even for 0, giving "0". Digits come out last first: 120 is stored as 0,
    // 2, 1 and then reversed.
    do {
        digits[used++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && used < CountTextSize - 1);
    for (int i = 0; i < used; ++i)
        text[i] = digits[used - 1 - i];
    text[used] = '\0';
}

void FormatGroupedCount(int count, char text[GroupedCountSize])
{
    char digits[CountTextSize];
    FormatCount(count, digits);
    int length = static_cast<int>(std::strlen(digits));
    int at = 0;
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0)
            text[at++] = ',';
        text[at++] = digits[i];
    }
    text[at] = '\0';
}

void FormatBytes(ULONGLONG bytes, char text[SizeTextSize])
{
    static const char* const kUnits[] = {" KB", " MB", " GB", " TB"};
    const int unitCount = sizeof kUnits / sizeof kUnits[0];
    ULONGLONG unitBytes = 1024;
    int unit = 0;
    while (unit + 1 < unitCount && bytes >= 1024 * unitBytes) {
        unitBytes *= 1024;
        ++unit;
    }
    ULONGLONG tenths = (bytes * 10 + unitBytes / 2) / unitBytes;
    char whole[CountTextSize], tenth[CountTextSize];
    FormatCount(static_cast<int>(tenths / 10), whole);
    FormatCount(static_cast<int>(tenths % 10), tenth);
    if (tenths < 100 && tenths % 10)
        ComposeText(text, SizeTextSize, whole, ".", tenth);
    else
        ComposeText(text, SizeTextSize, whole, "");
    AppendText(text, SizeTextSize, kUnits[unit]);
}
