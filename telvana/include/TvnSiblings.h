// The phone daemon and the sibling programs: whether they run (their named mutex exists), starting
// them from their device paths, and the library's time-stamped log lines.
#pragma once

#include "TvnExport.h"
#include "windef.h"

#define TVN_MONDREL_MUTEX u"MondrelMutex"
#define TVN_RINGDECK_MUTEX u"RingdeckMutex"
#define TVN_TEXTDECK_MUTEX u"TextdeckMutex"
#define TVN_RINGDECK_PATH u"\\windows\\Ringdeck.exe"
#define TVN_TEXTDECK_PATH u"\\windows\\Textdeck.exe"
#define TVN_GRIDMEND_PATH u"\\windows\\Gridmend.exe"

// 1 when the program runs, else 0 (also when the check itself fails).
TVN_EXTERN_C TVN_API int TVN_SCheckMondrelActivation();
TVN_EXTERN_C TVN_API int TVN_SCheckRingdeckActivation();
TVN_EXTERN_C TVN_API int TVN_SCheckTextdeckActivation();
// Non-zero when the program was started.
TVN_EXTERN_C TVN_API int TVN_SActiveRingdeckProcess();
TVN_EXTERN_C TVN_API int TVN_SActiveTextdeckProcess();
TVN_EXTERN_C TVN_API int TVN_SActiveRadioPatchProcess();

// Appends "YYYY-MM-DD hh:mm:ss[level] " and the text (which carries its own line end) to the file
// (a device path) and to the debug output: 1 when the line was written, else 0.
TVN_EXTERN_C TVN_API int TVN_SWriteTvnLogFile(LPCWSTR pwszFileName, int nLevel, LPCWSTR pwszText);
