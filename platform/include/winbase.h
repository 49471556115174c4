// Kernel objects: threads, synchronisation, waits, time, local memory, last error, named objects, file mappings, processes.
#pragma once

#include "windef.h"
