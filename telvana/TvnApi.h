// What the client interface needs of the layer beyond its exports.
#pragma once

#include "TvnLayer.h"

// True when called on the receive thread of the layer client behind the handle.
bool TvnOnReceiveThread(HANDLE hTvn);
void TvnSetLastSequenceForTest(HANDLE hTvn, DWORD dwSequence);
