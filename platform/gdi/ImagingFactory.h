// The process's one imaging factory, handed out by CoCreateInstance.
#pragma once

#include <imaging.h>

namespace jxgdi {

IImagingFactory* ImagingFactory();

} // namespace jxgdi
