// The user's settings: DWORD values under HKEY_CURRENT_USER\Software\Hollowkeep, each read and
// written here alone. The values, and what an absent or unusable one (not a DWORD) means:
//   "Back Up Each Save"   1 on, 0 off                               absent or unusable: on
//   "Keep Free MiB"       the free space that automatic backups     absent, unusable or 0: the larger
//                         leave on their disk, in MiB               of 1,024 MiB and four times the
//                                                                   host's core set
#pragma once
#include <windows.h>

enum UserSetting {
    kBackUpEachSave,
    kKeepFreeMiB,
    UserSettingCount,
};

// The value, or its default when it is absent or unusable.
DWORD ReadUserSetting(UserSetting setting);
// False when the value could not be written.
bool WriteUserSetting(UserSetting setting, DWORD value);

bool ReadBackUpEachSave();  // on unless the value says 0
bool WriteBackUpEachSave(bool on);
