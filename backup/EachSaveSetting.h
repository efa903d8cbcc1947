// Whether each save is backed up by itself: the one setting Hollowkeep keeps, for the user, as the
// DWORD "Back Up Each Save" under HKEY_CURRENT_USER\Software\Hollowkeep.
#pragma once

bool ReadBackUpEachSave();  // 1 on, 0 off; absent or unreadable: on
bool WriteBackUpEachSave(bool on);  // false when the value could not be written
