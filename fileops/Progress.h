// How far the running operation's copying has come, and whether it is asked to stop: the state
// that the window's thread and the worker that copies both see. Each field has one writer; every
// write is an Interlocked call, and an aligned LONG is read whole.
//
//   field   written by                                   read by
//   stop    the window's thread (Stop, Exit, the end     the copying, between two files
//           of the session); cleared as it begins
//   done    the copying: one more for each file it has   the window's thread, for the tooltip
//           dealt with, copied or left as it was
//   total   the copying, once it knows what it will go   the window's thread, for the tooltip
//           through
//
// The copying may run on any thread: the unit tests and the bench call the operations directly,
// and nothing ever asks them to stop.
#pragma once
#include <windows.h>

// Before an operation's copying starts: no stop asked, nothing counted.
void BeginProgress();
void AskToStop();
bool StopAsked();
void CountFilesToGo(LONG files);
void CountFileDone();
LONG FilesDone();
LONG FilesToGo();  // the total
