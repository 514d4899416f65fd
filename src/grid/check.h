#pragma once

#include <cstdio>
#include <cstdlib>

/// FASTLIC_DCHECK(condition): in debug builds (NDEBUG not defined), ends the process with the
/// failed condition and its place on standard error when condition is false; in optimised builds
/// it costs nothing and condition is not evaluated. For indices and layout assumptions that the
/// engine's own code must keep, not for checking input.
#if defined(NDEBUG)
#define FASTLIC_DCHECK(condition) static_cast<void>(0)
#else
#define FASTLIC_DCHECK(condition)                                                            \
  ((condition)                                                                               \
       ? static_cast<void>(0)                                                                \
       : (std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition), \
          std::abort()))
#endif
