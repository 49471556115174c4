// Sound playback: PlaySound.
#pragma once

#include "windef.h"
