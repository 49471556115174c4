// The process-wide image cache and imaging factory, as far as the end of the program needs them.
#pragma once

void ClearImageCache();
void ReleaseImagingFactory();
void DestroyImageCache();
