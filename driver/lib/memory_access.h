// Internal helpers of the memory routines: unaligned, alias-safe word access, and the attribute
// that keeps the compiler from turning the byte loops back into calls of the C library routines
// these functions stand in for.
#pragma once

#include "platform/efi_base.h"

typedef UINT64 __attribute__((may_alias, aligned(1))) UNALIGNED_UINT64;
typedef UINT32 __attribute__((may_alias, aligned(1))) UNALIGNED_UINT32;

#if defined(__clang__)
#define LIB_NO_BUILTIN __attribute__((no_builtin))
#else
#define LIB_NO_BUILTIN
#endif
