// Point-to-point message queues between processes.
#pragma once

#include "windef.h"
