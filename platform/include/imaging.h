// The imaging component: IImagingFactory, IImage, IBitmapImage.
#pragma once

#include "windef.h"
