// The process-wide image cache and imaging factory.
#pragma once

#include <windows.h>

#include <imaging.h>

#include "draw/Image.h"

// The imaging component's factory, made on first use (a failure is tried again next time).
IImagingFactory* GetImagingFactory();
void ReleaseImagingFactory();

// The picture of RT_RCDATA resource nId of hModule, decoded once per (module, identifier, alpha) and kept;
// NULL when the module (a NULL module included) has no such picture, and nothing is cached then.
CImage* GetImage(HMODULE hModule, UINT nId, BOOL bAlpha);
// At program exit: every cached image deleted, then the cache itself.
void ClearImageCache();
// Counts the clears: a picture kept outside the cache is valid while the count is the one it was
// taken at. Any thread; costs no lock.
UINT GetImageCacheGeneration();
void DestroyImageCache();
