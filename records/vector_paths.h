// Which vector paths a build has. The x86-64 builds have the AVX2 and AVX-512
// pressures (table/saturation_pressure.h) and the AVX-512 field editing
// (records/fields_at_once.h), each chosen at run time by the processor.
// The 32-bit builds and AArch64 compile none of them, so that what they ship
// is what their tests run: no 32-bit processor with these instructions was
// at hand (the emulator's AVX2 gave wrong 32-bit pressures), and AArch64 has
// other vector instructions.
#pragma once

#if defined(__x86_64__)
#define MORV_X86_VECTORS 1
#else
#define MORV_X86_VECTORS 0
#endif
