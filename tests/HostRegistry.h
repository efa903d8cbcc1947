// The host's registry key in the test prefix, written as the host application would.
#pragma once
#include <windows.h>

#include <string>

extern const char kHostKeyPath[];

void DeleteHostKey();
void SetHostValue(const char* name, const std::string& data, DWORD type = REG_SZ, bool terminated = true);
// All three folders, each ending in a backslash, as the host stores them.
void SetHostFolders(const std::string& home, const std::string& portraits, const std::string& lineage);
