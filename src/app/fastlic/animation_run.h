#pragma once

#include "app/fastlic/run_options.h"

namespace fastlic {

/// A run of --animate N: frames 0 to N - 1 of the loop of moving streaks (lic/animation.h), each
/// rendered as a run with that frame's weights as its --kernel file would render it, and written
/// to its own picture file, named by the --output pattern with the frame number, as the frames of
/// a stack are: each whole or not at all, the frames before a failure kept, nothing of the failed
/// one, no later one started. Returns the exit status: 0; 2 for a missing or unusable pattern
/// (standard output, a name without a conversion) or a field that is a stack; 1 for everything
/// else that fails, as runWithOptions.
int runAnimation(const RunOptions& options);

}  // namespace fastlic
