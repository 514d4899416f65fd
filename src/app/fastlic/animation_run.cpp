#include "app/fastlic/animation_run.h"

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/fastlic/frame_files.h"
#include "app/fastlic/run_files.h"
#include "app/fastlic/stack_run.h"
#include "fastlic/input/field_files.h"
#include "fastlic/input/input_error.h"
#include "fastlic/lic/animation.h"
#include "fastlic/output/frame_pattern.h"
#include "fastlic/output/render.h"

namespace fastlic {

int runAnimation(const RunOptions& options) {
  const std::string why = "--animate writes one file per frame: give -o a pattern with the " +
                          std::string("frame number, such as anim/%03d.png");
  if (options.output == "-") return reportUsageError("--output: " + why);
  std::optional<FramePattern> pattern;
  try {
    pattern.emplace(options.output);
  } catch (const std::invalid_argument& error) {
    return reportUsageError("--output: " + std::string(error.what()) + " (" + why + ")");
  }
  // A time series: each frame of the stack with the moving streaks' next phase.
  if (rendersStack(options)) return runStack(options);

  RenderOptions render = options.render;
  try {
    const GridShape shape = FileFieldSource(options.field).shape();
    readColoringFiles(options, shape, render.coloring);
    if (const std::optional<int> status = readLicFiles(options, shape, render.lic)) return *status;
  } catch (const InputError& error) {
    if (error.kind() == InputError::Kind::kIncomplete) return reportUsageError(error.what());
    throw;
  }
  const GridShape shape = FileFieldSource(options.field).shape();
  // Every frame colours the same field: a range it cannot give fails every frame, so it is
  // refused before the first, as in a run of one picture.
  try {
    FileFieldSource field(options.field);
    validateBeforePictures(render, shape, &field);
  } catch (const std::invalid_argument& error) {
    return reportUsageError(withColoringFlag(error.what()));
  }
  // Every frame reads the field again, as a run of that frame alone would: the loop holds one
  // frame's grid at a time.
  return renderFrameFiles(
      options, *pattern, options.animateFrames, shape, render,
      [&options](long long k, RenderOptions& frame) {
        frame.lic =
            animationFrameParameters(frame.lic, k, options.animateFrames, options.ripplePeriod);
        // The input's warnings once, with the first frame.
        if (k == 0) frame.warning = [](const std::string& warnings) { std::cerr << warnings; };
        return std::make_unique<FileFieldSource>(options.field);
      });
}

}  // namespace fastlic
