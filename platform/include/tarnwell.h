// The call-interface library Tarnwell: network status and GPRS dial-up.
#pragma once

#include "windef.h"
