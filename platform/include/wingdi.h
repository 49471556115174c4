// GDI: device contexts, bitmaps, brushes, pens, regions, blits, shapes, fonts and text.
#pragma once

#include "windef.h"
