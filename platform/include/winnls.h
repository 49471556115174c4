// Code pages: MultiByteToWideChar and WideCharToMultiByte (936 through iconv).
#pragma once

#include "windef.h"
