// Thinning a backup folder's history by age: which generations age keeps, and the removal of the
// others, each merged into its older neighbour first so that every other one still restores
// exactly (the "being removed" states of History.h).
#pragma once
#include <windows.h>
#include <cstddef>

// After a backup: removes the generations that age has thinned out.
void ThinHistory(const char* prefix);
// The rule: keep[i] tells whether age keeps the generation taken at localTaken[i] (local time,
// newest first): all within 24 hours of the newest, the newest of each of the 30 days before, the
// newest of each of the 52 weeks (Monday to Sunday) before those.
void ChooseKeptGenerations(const FILETIME localTaken[], size_t count, bool keep[]);
// The removal of generation (a prefix) that an ended run left half done, finished (RecoverHistory
// calls it for each generation that holds the removal marker).
void FinishInterruptedRemoval(const char* prefix, const char* generation);
// Removes the whole generation (a prefix), merged first into older, the generation just older
// than it, or with older null when it is the oldest. False when it stays.
bool RemoveGeneration(const char* generation, const char* older);
