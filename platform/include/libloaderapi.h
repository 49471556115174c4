// Resource modules: LoadLibraryEx as a data file, FindResource, LoadResource, LoadString, module names.
#pragma once

#include "windef.h"
