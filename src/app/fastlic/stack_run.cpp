#include "app/fastlic/stack_run.h"

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/fastlic/frame_files.h"
#include "app/fastlic/run_files.h"
#include "fastlic/input/coordinate_files.h"
#include "fastlic/input/field_stack.h"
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
  render.warning = [](const std::string& warnings) { std::cerr << warnings; };
  return renderFrameFiles(options, *pattern, stack.frames(), stack.shape(), render,
                          [&stack](long long k, RenderOptions&) { return stack.frame(k); });
}

}  // namespace fastlic
