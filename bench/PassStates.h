// The steps that the phases' table names: how each pass's state is laid out before it is timed, and
// what is checked after the product's pass. Each is false when it could not be done or found a
// fault.
#pragma once

// Before the passes of a backup. Those that write host files first take the earlier backups away,
// so that each pass makes its generation beside the same history.
bool EverySourceRewritten();  // every host file
bool NothingChanged();        // no file; its pass must make no generation (NoGenerationMade)
bool NoGenerationMade();
bool PicturesChurned();       // 1 % of the pictures rewritten, 1 % gone from the backup
bool SavedWithChurn();        // that, and the core set rewritten, as a save
bool NoBackupFolder();        // no backup folder at all, for the first copy
// Before the passes of the second copy: it holds the backup folder's newest backup, without earlier
// backups, and then the folder gets a save with that churn.
bool SecondCopyBehindASave();

// Before the passes of a restore, each with no safety copies of an earlier restore left.
bool HostEqualsBackup();
bool HostPicturesChurned();  // 1 % of the host's pictures rewritten
bool HostAsNewestBackup();   // as the newest backup holds it, by a restore from the backup folder
bool NoSafetyCopies();

// Before the passes of a check: the backup folder as it is, nothing written.
bool NothingToSetUp();

// After the product's restore: every host picture as the backup, or the generation, holds it.
bool HostMatchesBackup();
bool HostMatchesGeneration();
