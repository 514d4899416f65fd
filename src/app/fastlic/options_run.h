#pragma once

#include "app/fastlic/run_options.h"

namespace fastlic {

/// One run with options: reads the inputs, computes the LIC and writes the picture. Returns the
/// exit status: 0; 1 after one line "fastlic: <file>: <what>" on standard error when an input
/// cannot be read or used, the grid is too large or beyond the memory available, or the picture
/// cannot be written; 2 for text input without --size.
int runWithOptions(const RunOptions& options);

}  // namespace fastlic
