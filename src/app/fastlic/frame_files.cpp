#include "app/fastlic/frame_files.h"

#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/fastlic/picture_file.h"
#include "app/fastlic/progress_bar.h"
#include "fastlic/output/npy_writer.h"
#include "fastlic/output/png_writer.h"
#include "fastlic/output/ppm_writer.h"

namespace fastlic {

namespace {

constexpr int kExitFailed = 1;

// A frame that could not be rendered or written, with the line that says why.
class FrameFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Renders source into the file name, which replaces an earlier file only once it is complete.
void renderFrame(FieldSource& source, const RenderOptions& render, const RunOptions& options,
                 const std::string& name) {
  std::optional<PictureFile> file;
  try {
    file.emplace(name);
  } catch (const std::runtime_error& error) {
    throw FrameFailure(name + ": " + error.what());
  }
  const std::unique_ptr<PictureWriter> writer = pictureWriter(options, file->stream());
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

std::unique_ptr<PictureWriter> pictureWriter(const RunOptions& options, std::ostream& out) {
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

int renderFrameFiles(const RunOptions& options, const FramePattern& pattern, long long frames,
                     GridShape shape, const RenderOptions& render, const FrameMaker& makeFrame) {
  long long current = 0;
  std::optional<ProgressBar> bar;
  std::function<void(double)> progress;
  // The bar counts frames: its fraction is the frames done plus the current one's share.
  if (wantsProgressBar(shape.rows * frames, shape.cols)) {
    progress = [&bar, &current, frames](double fraction) {
      if (!bar) {
        bar.emplace();
        bar->update(0.0);
      }
      bar->update((static_cast<double>(current) + fraction) / static_cast<double>(frames));
    };
  }
  for (current = 0; current < frames; ++current) {
    try {
      RenderOptions frameOptions = render;
      frameOptions.execution.progress = progress;
      const std::unique_ptr<FieldSource> source = makeFrame(current, frameOptions);
      renderFrame(*source, frameOptions, options, pattern.name(current));
    } catch (const std::exception& error) {
      bar.reset();  // ends the bar's line before the messages
      std::string what = error.what();
      if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) what = "not enough memory";
      // Options that this frame's data cannot take (a log scale over no positive magnitude):
      // the frame and the option are named, as the other frames may take them.
      if (dynamic_cast<const std::invalid_argument*>(&error) != nullptr) {
        what = "frame " + std::to_string(current) + ": " + withColoringFlag(what);
      }
      std::cerr << "fastlic: " << what << "\nfastlic: " << framesLeft(pattern, current, frames)
                << '\n';
      return kExitFailed;
    }
    if (progress) progress(1.0);
  }
  return 0;
}

}  // namespace fastlic
