#include "app/fastlic/stack_run.h"

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/fastlic/frame_files.h"
#include "app/fastlic/run_files.h"
#include "fastlic/input/coordinate_files.h"
#include "fastlic/input/field_stack.h"
#include "fastlic/lic/animation.h"
#include "fastlic/output/frame_pattern.h"
#include "fastlic/output/render.h"

namespace fastlic {

bool rendersStack(const RunOptions& options) {
  return !options.field.textOnly && isFieldStack(options.field.vectors);
}

int runStack(const RunOptions& options) {
  // The pattern is a usage error, said before anything is read.
  if (options.output == "-") {
    return reportUsageError(
        "--output: " + options.field.vectors +
        " is a stack of frames, written one file per frame: give -o a pattern with the frame "
        "number, such as frames/%04d.png");
  }
  std::optional<FramePattern> pattern;
  try {
    pattern.emplace(options.output);
  } catch (const std::invalid_argument& error) {
    return reportUsageError("--output: " + std::string(error.what()) + " (" +
                            options.field.vectors + " is a stack of frames)");
  }

  if (!options.xFile.empty() && !options.field.noiseSeed) {
    return reportUsageError("--texture: a stack on its coordinates takes --noise SEED");
  }
  FieldStack stack(options.field);
  RenderOptions render = options.render;
  if (!options.xFile.empty()) {
    render.placement.coordinates =
        readCoordinateFiles(options.xFile, options.yFile, stack.shape(), "--x " + options.xFile,
                            "--y " + options.yFile);
  }
  // One colour scalar, colour map, kernel and mask for every frame.
  readColoringFiles(options, stack.shape(), render.coloring);
  if (const std::optional<int> status = readLicFiles(options, stack.shape(), render.lic)) {
    return *status;
  }
  // What no frame's data can change is refused before the first frame, as in a run of one.
  try {
    validateBeforePictures(render, stack.shape());
  } catch (const std::invalid_argument& error) {
    return reportUsageError(withColoringFlag(error.what()));
  }
  // On the field's own coordinates the colours come from the pixels' interpolated values, which
  // only the render knows: each frame keeps its own range there.
  if (!options.frameRange && !render.placement.active()) {
    // One range for the movie: the stack is read once more, a frame at a time, for its limits.
    DataLimits limits;
    for (long long k = 0; k < stack.frames(); ++k) {
      double ignored = 0.0;
      const std::unique_ptr<RegGrid> grid = stack.frame(k)->load(ignored);
      limits = joinedLimits(limits, fieldDataLimits(*grid, render));
    }
    try {
      if (render.coloring.logScale && !limits.found) {
        throw std::invalid_argument(
            "log: no frame holds a positive finite value to take the logarithm of");
      }
      render.coloring = withDataLimits(render.coloring, limits);
    } catch (const std::invalid_argument& error) {
      return reportUsageError(withColoringFlag(error.what()));
    }
  }
  render.warning = [](const std::string& warnings) { std::cerr << warnings; };
  // With --animate N, frame k of the series moves its streaks with phase k mod N, so that a
  // movie of a changing field shows its direction of flow too.
  return renderFrameFiles(options, *pattern, stack.frames(), stack.shape(), render,
                          [&stack, &options](long long k, RenderOptions& frame) {
                            if (options.animateFrames > 0) {
                              frame.lic = animationFrameParameters(
                                  frame.lic, k, options.animateFrames, options.ripplePeriod);
                            }
                            return stack.frame(k);
                          });
}

}  // namespace fastlic
