// What the library exports: everything else of it stays inside libTelvana.so.
#pragma once

#if defined(TELVANA_BUILD)
#define TVN_API __attribute__((visibility("default")))
#else
#define TVN_API
#endif

#define TVN_EXTERN_C extern "C"
