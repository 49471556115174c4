// The platform's main header: everything the system's code calls of the core library.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winnls.h"
#include "tchar.h"
#include "fileapi.h"
#include "winreg.h"
#include "libloaderapi.h"
#include "wingdi.h"
#include "winuser.h"
#include "mmsystem.h"
#include "wincrypt.h"
