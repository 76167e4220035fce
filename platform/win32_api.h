// <windows.h> as the Windows layer includes it: lean, without the min and
// max macros, and without the old macro Yield (Process::Yield is a member).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef Yield
