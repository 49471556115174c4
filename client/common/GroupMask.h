// The account's Mask file: one entry per group (its internal identifier), text "1" when the group's
// messages are received and "0" when not. Every screen reads and writes the switch through these.
#pragma once

#include <windows.h>

#include "ListFiles.h"

const WCHAR* GroupMaskText(DWORD bReceive);
bool GroupMaskReceives(const KeyTextEntry& entry);
// -1 when the file cannot be read or holds no entry, else 1 when any entry receives and 0 when none does.
int ReadGroupMaskAny(const WCHAR* pszPath);
// Sets every entry to bReceive and saves the file. A file that cannot be read, or that holds no entry,
// is left as it is (never written back empty). True when the file was written.
bool RewriteGroupMaskFile(const WCHAR* pszPath, DWORD bReceive);
