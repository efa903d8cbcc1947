// Resource names and command ids, shared by the resource script and the code.
#pragma once

#define IDM_QUICK_BACKUP 100
#define IDM_QUICK_RESTORE 101
#define IDM_BACKUP_AS 200
#define IDM_RESTORE_FROM 201
#define IDM_EXIT 500

// The resource script names these resources with the same bare words.
#ifndef RC_INVOKED
#define IDR_MENU "HOLLOWKEEP"
#define IDI_IDLE "HOLLOWKEEP"
#define IDI_BUSY "DOINGBACKUP"
#endif
