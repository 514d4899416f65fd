#pragma once

#include "app/fastlic/run_options.h"

namespace fastlic {

/// Whether the run's field is a stack of frames, which runStack renders.
bool rendersStack(const RunOptions& options);

/// A run over a stack of frames: every frame rendered as a run of that frame alone would render
/// it, and written to its own picture file, named by the --output pattern with the frame number
/// (from 0). Each file is written whole or not at all, as a single picture file is. When frame k
/// fails (its input, its memory, its write), frames 0 to k - 1, which are complete, are kept,
/// frame k leaves nothing, and no later frame is started; the message says which were written.
/// A signal that ends the run leaves the same: the frames done, nothing of the current one.
/// Returns the exit status: 0; 2 for a missing or unusable pattern (standard output, a name
/// without a conversion); 1 for everything else that fails, as runWithOptions.
int runStack(const RunOptions& options);

}  // namespace fastlic
