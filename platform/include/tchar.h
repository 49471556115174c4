// The wide C runtime for char16_t: string, conversion, formatting and file functions.
#pragma once

#include "windef.h"
