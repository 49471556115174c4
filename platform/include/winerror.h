// Error codes that GetLastError and the calls report.
#pragma once

#include "windef.h"
