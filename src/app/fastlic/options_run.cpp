#include "app/fastlic/options_run.h"

#include <cerrno>
#include <csignal>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/common/fixed_run.h"
#include "app/fastlic/animation_run.h"
#include "app/fastlic/frame_files.h"
#include "app/fastlic/picture_file.h"
#include "app/fastlic/progress_bar.h"
#include "app/fastlic/run_files.h"
#include "app/fastlic/stack_run.h"
#include "fastlic/input/coloring_files.h"
#include "fastlic/input/coordinate_files.h"
#include "fastlic/input/field_files.h"
#include "fastlic/input/input_error.h"
#include "fastlic/input/lic_files.h"
#include "fastlic/output/npy_writer.h"
#include "fastlic/output/png_writer.h"
#include "fastlic/output/ppm_writer.h"
#include "fastlic/output/render.h"

namespace fastlic {

namespace {

constexpr int kExitFailed = 1;

// A run that cannot go on, with the one line that says why (after "fastlic: ").
class RunFailure : public std::runtime_error {
 public:
  RunFailure(const std::string& subject, const std::string& what)
      : std::runtime_error(subject + ": " + what) {}
  explicit RunFailure(const std::string& what) : std::runtime_error(what) {}
};

int run(const RunOptions& options) {
  if (options.rangeGiven && !rendersStack(options)) {
    return reportUsageError("--range: has no effect on " + options.field.vectors +
                            ", one field, whose pictures share its one range");
  }
  if (options.animateFrames > 0) return runAnimation(options);
  if (rendersStack(options)) return runStack(options);

  std::optional<FileFieldSource> source;
  try {
    source.emplace(options.field);
  } catch (const InputError& error) {
    if (error.kind() == InputError::Kind::kIncomplete) return reportUsageError(error.what());
    throw;
  }

  RenderOptions render = options.render;
  if (!options.xFile.empty()) {
    render.placement.coordinates =
        readCoordinateFiles(options.xFile, options.yFile, source->shape(), "--x " + options.xFile,
                            "--y " + options.yFile);
  }
  if (const std::optional<int> status = readLicFiles(options, source->shape(), render.lic)) {
    return *status;
  }

  // Created before the long part of the run, so that an unusable output path ends it at once.
  std::optional<PictureFile> file;
  if (options.output != "-") {
    try {
      file.emplace(options.output);
    } catch (const std::runtime_error& error) {
      throw RunFailure(options.output, error.what());
    }
  }

  render.warning = [](const std::string& warnings) { std::cerr << warnings; };
  GridShape shape = source->shape();
  readColoringFiles(options, shape, render.coloring);
  if (render.placement.active()) {
    try {
      const PictureFrame frame = pictureFrame(render.placement, static_cast<int>(shape.rows),
                                              static_cast<int>(shape.cols));
      shape = {frame.rows, frame.cols};
    } catch (const std::invalid_argument& error) {
      return reportUsageError("--" + std::string(error.what()));
    }
  }
  std::optional<ProgressBar> bar;
  if (wantsProgressBar(shape.rows, shape.cols)) {
    // Drawn from the pass's first report, so that the input's warnings come before it.
    render.execution.progress = [&bar](double fraction) {
      if (!bar) {
        bar.emplace();
        bar->update(0.0);
      }
      bar->update(fraction);
    };
  }

  std::ostream& out = file ? file->stream() : std::cout;
  const std::unique_ptr<PictureWriter> writer = pictureWriter(options, out);
  RenderTargets targets;
  targets.writer = writer.get();
  try {
    fastlic::render(*source, render, targets);
  } catch (const WriteError& error) {
    if (!file) {
      errno = error.systemError();
      return finishPictureOutput("fastlic") ? 0 : kExitFailed;
    }
    // A failed write is told by commit, with the system's reason; anything else is the encoder's.
    if (file->stream()) throw RunFailure(options.output, error.what());
  } catch (const std::invalid_argument& error) {
    // Options that do not fit the field (a log scale over no positive value), found before
    // anything is written.
    return reportUsageError(withColoringFlag(error.what()));
  } catch (const std::bad_alloc&) {
    throw RunFailure("not enough memory for the convolution of a grid of " +
                     std::to_string(shape.rows) + " x " + std::to_string(shape.cols) + " cells");
  }
  if (render.execution.progress) render.execution.progress(1.0);

  if (!file) return finishPictureOutput("fastlic") ? 0 : kExitFailed;
  try {
    file->commit();
  } catch (const std::runtime_error& error) {
    throw RunFailure(options.output, error.what());
  }
  return 0;
}

}  // namespace

int runWithOptions(const RunOptions& options) {
  // A picture file that outgrows the file size limit must fail as a write, not end the process
  // with the picture half done.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return run(options);
  } catch (const RunFailure& failure) {
    std::cerr << "fastlic: " << failure.what() << '\n';
  } catch (const InputError& error) {
    std::cerr << "fastlic: " << error.what() << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "fastlic: not enough memory\n";
  } catch (const std::exception& error) {
    std::cerr << "fastlic: " << error.what() << '\n';
  }
  return kExitFailed;
}

}  // namespace fastlic
