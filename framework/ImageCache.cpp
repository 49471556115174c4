#include "ImageCache.h"

// Nothing is cached yet: the image cache has not been built.
void ClearImageCache() {}

void ReleaseImagingFactory() {}

void DestroyImageCache() {}
