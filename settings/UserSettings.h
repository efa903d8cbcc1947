// The user's settings: DWORD values under HKEY_CURRENT_USER\Software\Hollowkeep, each read and
// written here alone. The values, and what an absent or unusable one (not a DWORD) means:
//   "Back Up Each Save"   1 on, 0 off                               absent or unusable: on
//   "Keep Free MiB"       the free space that automatic backups     absent, unusable or 0: the larger
//                         leave on their disk, in MiB               of 1,024 MiB and four times the
//                                                                   host's core set
// and one text value:
//   "Second Place"        REG_SZ, the full path of the folder whose  absent, empty, relative, too long
//                         "Automatic backups" keeps a second copy   or not a text: none
#pragma once
#include <windows.h>
#include <cstddef>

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

// False, with "" in place, when there is no usable value; one that does not fit in size is none.
bool ReadSecondPlace(char* place, size_t size);
bool WriteSecondPlace(const char* place);
bool ForgetSecondPlace();  // true when no value is left
