// Files and folders of the device root.
#pragma once

#include "windef.h"
