// Resource names and command ids, shared by the resource script and the code.
#pragma once

#define IDM_QUICK_BACKUP 100
#define IDM_QUICK_RESTORE 101
#define IDM_BACKUP_AS 200
#define IDM_RESTORE_FROM 201
#define IDM_BACK_UP_EACH_SAVE 300
// The newest automatic backups, newest first: the first id and as many as follow it.
#define IDM_AUTOMATIC_BACKUP 310
#define IDM_AUTOMATIC_BACKUP_LAST 319
#define IDM_EARLIER_AUTOMATIC 320
#define IDM_AUTOMATIC_HISTORY 321  // the grayed line of what the automatic backups hold
#define IDM_SECOND_COPY_LINE 322   // the grayed line of the second copy
#define IDM_SECOND_PLACE 340
#define IDM_START_WITH_WINDOWS 330
#define IDM_CHECK_BACKUPS 350
// Put first in the menu only while an operation copies.
#define IDM_STOP_BACKING_UP 400
#define IDM_EXIT 500

// The resource script names these resources with the same bare words.
#ifndef RC_INVOKED
#define IDR_MENU "HOLLOWKEEP"
#define IDI_IDLE "HOLLOWKEEP"
#define IDI_BUSY "DOINGBACKUP"
#endif
