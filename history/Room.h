// Room on the volume of a backup folder: a floor of free space that automatic backups keep, held by
// giving up the folder's oldest earlier backups first, and what the folder's history takes.
#pragma once
#include <windows.h>
#include <cstddef>

// What the volume that holds path (a folder, or a prefix) grants the user; false when unknown.
bool ReadFreeBytes(const char* path, ULONGLONG& freeBytes);

// Whether need more bytes still leave floor of freeBytes free.
bool LeavesFloor(ULONGLONG freeBytes, ULONGLONG floor, ULONGLONG need);

const size_t kNoRoomEnough = static_cast<size_t>(-1);
// The choice: how many of the oldest earlier backups to give up, frees[i] being what the i-th
// oldest frees, so that need more bytes still leave floor free; kNoRoomEnough when all are not
// enough. The newest backup is never among them.
size_t ChooseGivenUp(ULONGLONG freeBytes, ULONGLONG floor, ULONGLONG need, const ULONGLONG frees[], size_t count);

// Before a backup of need bytes into the folder (a prefix): the oldest earlier backups given up as
// the choice says, each removal leaving the others restorable. False when the room cannot be had:
// then nothing is removed.
bool MakeRoom(const char* prefix, ULONGLONG floor, ULONGLONG need);

// What the folder's history holds, from its records and its newest core set: no copy is read.
struct HistorySize {
    size_t backups;   // the newest and its whole earlier ones
    ULONGLONG bytes;  // their copies
};
void MeasureHistory(const char* prefix, HistorySize& size);
