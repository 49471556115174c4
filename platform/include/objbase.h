// COM initialisation and CoCreateInstance.
#pragma once

#include "windef.h"
