// Windows Sockets over BSD sockets.
#pragma once

#include "windef.h"
