// The persistent registry.
#pragma once

#include "windef.h"
