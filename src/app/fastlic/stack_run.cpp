#include "app/fastlic/stack_run.h"

#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/fastlic/picture_file.h"
#include "app/fastlic/progress_bar.h"
#include "fastlic/input/field_stack.h"
#include "fastlic/output/frame_pattern.h"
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

// Renders frame k into the file name, which replaces an earlier file only once it is complete.
void renderFrame(FieldStack& stack, long long k, const std::string& name,
                 const RenderOptions& options, PictureFormat format) {
  std::optional<PictureFile> file;
  try {
    file.emplace(name);
  } catch (const std::runtime_error& error) {
    throw FrameFailure(name + ": " + error.what());
  }
  std::unique_ptr<PictureWriter> writer;
  if (format == PictureFormat::kPng) {
    writer = std::make_unique<PngWriter>(file->stream());
  } else {
    writer = std::make_unique<PpmWriter>(file->stream());
  }
  RenderTargets targets;
  targets.writer = writer.get();
  try {
    const std::unique_ptr<FieldSource> frame = stack.frame(k);
    render(*frame, options, targets);
  } catch (const WriteError& error) {
    // A failed write is told by commit, with the system's reason; anything else is the encoder's.
    if (file->stream()) throw FrameFailure(name + ": " + error.what());
  } catch (const std::bad_alloc&) {
    const GridShape shape = stack.shape();
    throw FrameFailure("not enough memory for the convolution of a grid of " +
                       std::to_string(shape.rows) + " x " + std::to_string(shape.cols) + " cells");
  }
  try {
    file->commit();
  } catch (const std::runtime_error& error) {
    throw FrameFailure(name + ": " + error.what());
  }
}

// The line after a failure that says what is left: the frames before it, each complete.
std::string framesLeft(const FramePattern& pattern, long long failed, long long frames) {
  std::string line = "frame " + std::to_string(failed) + " of " + std::to_string(frames) +
                     " (counting from 0) failed and the later ones were not started; ";
  if (failed == 0) return line + "no frame was written";
  if (failed == 1) return line + "frame 0 was written, complete: " + pattern.name(0);
  return line + "frames 0 to " + std::to_string(failed - 1) +
         " were written, each complete: " + pattern.name(0) + " to " + pattern.name(failed - 1);
}

}  // namespace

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

  FieldStack stack(options.field);
  const long long frames = stack.frames();
  const GridShape shape = stack.shape();

  RenderOptions render = options.render;
  render.warning = [](const std::string& warnings) { std::cerr << warnings; };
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
    try {
      renderFrame(stack, current, pattern->name(current), render, options.format);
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
