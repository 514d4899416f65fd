#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/fastlic/run_options.h"
#include "fastlic/input/field_source.h"
#include "fastlic/output/frame_pattern.h"
#include "fastlic/output/picture_writer.h"
#include "fastlic/output/render.h"

namespace fastlic {

/// The writer of the run's picture format: PPM, PNG (RGB, RGBA, or 16-bit grey with --gray16) or
/// the .npy intensities.
std::unique_ptr<PictureWriter> pictureWriter(const RunOptions& options, std::ostream& out);

/// Frame k of a run of many: its field, and the options it renders with (from the run's).
using FrameMaker =
    std::function<std::unique_ptr<FieldSource>(long long k, RenderOptions& frameOptions)>;

/// Renders frames 0 to frames - 1, each made by makeFrame, into the file pattern names for it,
/// each written whole or not at all; one progress bar counts the frames when the run earns one.
/// On a failure, says on standard error what failed and which complete frames are left before it,
/// starts no later frame and returns status 1; 0 when every frame is written.
int renderFrameFiles(const RunOptions& options, const FramePattern& pattern, long long frames,
                     GridShape shape, const RenderOptions& render, const FrameMaker& makeFrame);

}  // namespace fastlic
