#include "app/fastlic/animation_run.h"

#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/fastlic/picture_file.h"
#include "app/fastlic/progress_bar.h"
#include "app/fastlic/stack_run.h"
#include "fastlic/input/coloring_files.h"
#include "fastlic/input/field_files.h"
#include "fastlic/input/input_error.h"
#include "fastlic/input/lic_files.h"
#include "fastlic/lic/animation.h"
#include "fastlic/output/frame_pattern.h"
#include "fastlic/output/npy_writer.h"
#include "fastlic/output/png_writer.h"
#include "fastlic/output/ppm_writer.h"
#include "fastlic/output/render.h"

namespace fastlic {

namespace {

constexpr int kExitFailed = 1;

// A frame that could not be rendered or written, with the line that says why.
class FrameFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::unique_ptr<PictureWriter> frameWriter(const RunOptions& options, std::ostream& out) {
  switch (options.format) {
    case PictureFormat::kPng:
      return std::make_unique<PngWriter>(
          out, options.gray16 ? PngWriter::Samples::kGray16 : PngWriter::Samples::kPixels);
    case PictureFormat::kNpy:
      return std::make_unique<NpyIntensityWriter>(out);
    case PictureFormat::kPpm:
      break;
  }
  return std::make_unique<PpmWriter>(out);
}

// Every frame reads the field again, as a run of that frame alone would: the loop holds one
// frame's grid at a time.
void renderFrame(const RunOptions& options, const RenderOptions& render, const std::string& name) {
  FileFieldSource source(options.field);
  std::optional<PictureFile> file;
  try {
    file.emplace(name);
  } catch (const std::runtime_error& error) {
    throw FrameFailure(name + ": " + error.what());
  }
  const std::unique_ptr<PictureWriter> writer = frameWriter(options, file->stream());
  RenderTargets targets;
  targets.writer = writer.get();
  try {
    fastlic::render(source, render, targets);
  } catch (const WriteError& error) {
    // A failed write is told by commit, with the system's reason; anything else is the encoder's.
    if (file->stream()) throw FrameFailure(name + ": " + error.what());
  } catch (const std::bad_alloc&) {
    const GridShape shape = source.shape();
    throw FrameFailure("not enough memory for the convolution of a grid of " +
                       std::to_string(shape.rows) + " x " + std::to_string(shape.cols) + " cells");
  }
  try {
    file->commit();
  } catch (const std::runtime_error& error) {
    throw FrameFailure(name + ": " + error.what());
  }
}

std::string framesLeft(const FramePattern& pattern, long long failed, long long frames) {
  std::string line = "frame " + std::to_string(failed) + " of " + std::to_string(frames) +
                     " (counting from 0) failed and the later ones were not started; ";
  if (failed == 0) return line + "no frame was written";
  return line + "frames 0 to " + std::to_string(failed - 1) +
         " were written, each complete: " + pattern.name(0) + " to " + pattern.name(failed - 1);
}

// The files the colouring and the mask read, once the grid's shape is known: a bad file ends the
// run before the first frame.
void readRunFiles(const RunOptions& options, RenderOptions& render) {
  const GridShape shape = FileFieldSource(options.field).shape();
  if (!options.licFiles.mask.empty()) {
    render.lic.maskCells = readMaskFile(options.licFiles.mask, shape);
  }
  if (!options.colorFile.empty()) {
    render.coloring.scalar =
        readCellScalars(options.colorFile, shape, "--color " + options.colorFile);
  }
  if (!options.colormapFile.empty()) {
    for (const RgbPoint& point :
         readColorPoints(options.colormapFile, "--cmap " + options.colormapFile)) {
      render.coloring.colormapPoints.push_back({point.red, point.green, point.blue});
    }
  }
}

}  // namespace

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
  if (rendersStack(options)) {
    return reportUsageError("--animate: " + options.field.vectors +
                            " is a stack of frames; --animate moves the streaks of one field");
  }

  RenderOptions render = options.render;
  try {
    readRunFiles(options, render);
  } catch (const InputError& error) {
    if (error.kind() == InputError::Kind::kIncomplete) return reportUsageError(error.what());
    throw;
  }
  const GridShape shape = FileFieldSource(options.field).shape();
  const long long frames = options.animateFrames;
  long long current = 0;
  std::optional<ProgressBar> bar;
  // The bar counts frames: its fraction is the frames done plus the current one's share.
  if (wantsProgressBar(shape.rows * frames, shape.cols)) {
    render.execution.progress = [&bar, &current, frames](double fraction) {
      if (!bar) {
        bar.emplace();
        bar->update(0.0);
      }
      bar->update((static_cast<double>(current) + fraction) / static_cast<double>(frames));
    };
  }

  for (current = 0; current < frames; ++current) {
    RenderOptions frame = render;
    frame.lic =
        animationFrameParameters(render.lic, current, options.animateFrames, options.ripplePeriod);
    // The input's warnings once, with the first frame.
    if (current == 0) frame.warning = [](const std::string& warnings) { std::cerr << warnings; };
    try {
      renderFrame(options, frame, pattern->name(current));
    } catch (const std::exception& error) {
      bar.reset();  // ends the bar's line before the messages
      const char* what = error.what();
      if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) what = "not enough memory";
      std::cerr << "fastlic: " << what << "\nfastlic: " << framesLeft(*pattern, current, frames)
                << '\n';
      return kExitFailed;
    }
    if (render.execution.progress) render.execution.progress(1.0);
  }
  return 0;
}

}  // namespace fastlic
