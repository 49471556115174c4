// Removing a saved account's folder with everything in it.
#pragma once

#include <windows.h>

// 1 when the folder itself was removed, else 0 (also for an empty path). Entries are taken as the
// folder lists them: the device's storage lists no links, and names that would climb out ("." and
// "..", or holding a separator) are skipped, so nothing outside the folder is touched.
int DeleteFolderTree(const WCHAR* pszPath);
