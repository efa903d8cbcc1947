// What the bench times against the save set in use: the product's calls and the yardsticks, each a
// Run that is false when it failed (an error box, an automatic backup not done, or a yardstick that
// left another number of files than the others).
#pragma once
#include "Walk.h"

#include <vector>

typedef bool (*Run)();

struct Contender {
    const char* label;
    Run run;
};

// Rows of kContenders.
const int kNone = -1;
const int kBackup = 0;
const int kAutomaticBackup = 1;
const int kFull = 2;
const int kDirect = 3;
const int kWalk = 4;
const int kRestore = 5;
const int kGenerationRestore = 6;
const int kFullRestore = 7;
const int kDirectAndNewNames = 8;
const int kCheck = 9;
const int kReadCopies = 10;
const int kSecondCopy = 11;
extern const Contender kContenders[];

// Where the yardstick of new names makes them, beside the backup folder; gone before every pass.
extern const char kNewNamesFolder[];
// The seconds of the new names alone in each pass of the direct copies and new names, of the phase
// that is running.
extern std::vector<double> newNamesSeconds;

// The product's boxes answered as a user would say Yes to a restore, and counted when they tell a
// failure; no sound.
void AnswerBoxes();
extern int errorBoxes;

// The generation that stands for the backup before the last churn, as RestoreFromFolder takes it:
// FindNewestGeneration sets it to the newest of the backup folder.
extern Path generationFolder;
bool FindNewestGeneration();

bool RunBackup();
bool RunRestore();
bool RunGenerationRestore();
bool RunFull();
bool RunAutomaticBackup();
// The backup folder's newest backup brought into the second copy, as the second place receives it.
bool RunSecondCopy();
// Check Backups of the backup folder, as the menu's command runs it; false when it found a damaged copy.
bool RunCheckBackups();
