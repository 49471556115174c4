// Windows, classes, messages, queues, timers, input, caret, focus, capture, clipboard, system metrics.
#pragma once

#include "windef.h"
