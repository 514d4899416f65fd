#include "app/fastlic/options_run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/fastlic/picture_file.h"
#include "app/fastlic/progress_bar.h"
#include "app/run_pipeline.h"
#include "grid/field_reader.h"
#include "grid/npy_reader.h"
#include "grid/reg_grid.h"
#include "grid/uniform_noise.h"
#include "lic/compute_lic.h"
#include "output/color_map.h"
#include "output/png_writer.h"
#include "output/ppm_writer.h"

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

// An input file, opened and, when it is a .npy array, with its header read.
struct Input {
  std::string path;
  std::ifstream stream;
  bool npy = false;
  NpyHeader header;
  NpyGridShape shape;
  std::unique_ptr<std::istream> data;  // a .npy array's data, made sure of by takeNpyData
};

enum class InputRole { kVectors, kTexture };

std::unique_ptr<Input> openInput(const std::string& path, InputRole role) {
  auto input = std::make_unique<Input>();
  input->path = path;
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) throw RunFailure(path, "is a folder");
  errno = 0;
  input->stream.open(path, std::ios::binary);
  if (!input->stream.is_open()) {
    throw RunFailure(path, std::string("cannot open") +
                               (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
  }
  if (startsLikeNpy(input->stream)) {
    input->npy = true;
    try {
      input->header = readNpyHeader(input->stream);
      input->shape = role == InputRole::kVectors ? npyVectorShape(input->header)
                                                 : npyTextureShape(input->header);
    } catch (const NpyError& error) {
      throw RunFailure(path, error.what());
    }
  } else if (input->stream.bad()) {
    throw RunFailure(path, "cannot read");
  } else {
    input->stream.clear();  // an empty file is read as a short one
  }
  return input;
}

// Before the grid is allocated: a small .npy input that claims a huge array fails here.
void takeNpyData(Input* input) {
  if (input == nullptr || !input->npy) return;
  try {
    input->data = npyDataStream(input->stream, input->path, input->header);
  } catch (const NpyError& error) {
    throw RunFailure(input->path, error.what());
  }
}

bool sameShape(const NpyGridShape& a, const NpyGridShape& b) {
  return a.rows == b.rows && a.cols == b.cols;
}

std::string gridText(long long rows, long long cols) {
  return std::to_string(rows) + " x " + std::to_string(cols);
}

std::string gigabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  return text;
}

// Reads a text input's values with read, which returns how many it read in full, and adds the
// warning for a short file to warnings.
template <typename Read>
void readText(Input& input, long long cells, const char* what, std::string& warnings, Read read) {
  const long long count = read(input.stream);
  if (input.stream.bad()) throw RunFailure(input.path, "read error");
  warnings += shortFileWarning(input.path, count, cells, what);
}

int run(const RunOptions& options) {
  const std::unique_ptr<Input> vectors = openInput(options.vectors, InputRole::kVectors);
  std::unique_ptr<Input> texture;
  if (!options.noiseSeed) texture = openInput(options.texture, InputRole::kTexture);

  // The shape comes from whichever inputs carry one, and --size, which must all agree.
  std::optional<NpyGridShape> shape;
  std::string shapeSource;
  const Input* shapeOf = nullptr;  // the .npy input the shape comes from, if any
  if (vectors->npy) {
    shape = vectors->shape;
    shapeSource = vectors->path;
    shapeOf = vectors.get();
  }
  if (texture && texture->npy) {
    if (shape && !sameShape(*shape, texture->shape)) {
      throw RunFailure(texture->path, "shape " + npyShapeText(texture->header.shape) +
                                          " differs from the vector field's " +
                                          npyShapeText(vectors->header.shape) + " in " +
                                          vectors->path);
    }
    shape = texture->shape;
    shapeSource = texture->path;
    shapeOf = texture.get();
  }
  if (options.rows) {
    const NpyGridShape size{*options.rows, *options.cols};
    if (shape && !sameShape(*shape, size)) {
      throw RunFailure(shapeSource, "shape " + npyShapeText(shapeOf->header.shape) +
                                        " differs from --size " + options.sizeText);
    }
    shape = size;
    shapeSource = "--size " + options.sizeText;
  }
  if (!shape) {
    return reportUsageError("--size ROWSxCOLS is required: a text input does not carry its shape");
  }
  const long long rows = shape->rows;
  const long long cols = shape->cols;
  if (!RegGrid::fits(rows, cols)) {
    const std::string margins = std::to_string(2 * RegGrid::kIndexMargin);
    throw RunFailure(
        shapeSource,
        (options.rows ? std::string("the grid") : "shape " + npyShapeText(shapeOf->header.shape)) +
            " is too large: (rows + " + margins + ") x (cols + " + margins + ") must not exceed " +
            std::to_string(std::numeric_limits<int>::max()));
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

  takeNpyData(vectors.get());
  takeNpyData(texture.get());

  std::unique_ptr<RegGrid> grid;
  try {
    grid = std::make_unique<RegGrid>(static_cast<int>(rows), static_cast<int>(cols));
  } catch (const std::bad_alloc&) {
    const double bytes = static_cast<double>(rows) * static_cast<double>(cols) *
                         (sizeof(Vector3D) + 2 * sizeof(int) + sizeof(double));
    throw RunFailure("not enough memory for a grid of " + gridText(rows, cols) + " cells (" +
                     gigabytes(bytes) + ")");
  }

  const long long cells = rows * cols;
  std::string warnings;
  // An options run's colours are relative to its own field alone.
  double maxMagnitude = 0.0;
  try {
    if (vectors->npy) {
      readNpyVectors(*vectors->data, vectors->header, *grid, maxMagnitude);
    } else {
      readText(*vectors, cells, "vector pairs", warnings,
               [&](std::istream& in) { return readVectorStream(in, *grid, maxMagnitude); });
    }
  } catch (const NpyError& error) {
    throw RunFailure(vectors->path, error.what());
  }
  if (options.noiseSeed) {
    fillUniformNoise(*grid, *options.noiseSeed);
  } else if (texture->npy) {
    try {
      readNpyTexture(*texture->data, texture->header, *grid);
    } catch (const NpyError& error) {
      throw RunFailure(texture->path, error.what());
    }
  } else {
    readText(*texture, cells, "texture values", warnings,
             [&](std::istream& in) { return readTextureStream(in, *grid); });
  }
  std::cerr << warnings;

  {
    LicOptions lic;
    lic.threads = options.threads;
    std::optional<ProgressBar> bar;
    if (wantsProgressBar(rows, cols)) {
      bar.emplace();
      lic.progress = [&bar](double fraction) { bar->update(fraction); };
      bar->update(0.0);
    }
    try {
      computeLIC(*grid, lic);
    } catch (const std::bad_alloc&) {
      throw RunFailure("not enough memory for the convolution of a grid of " +
                       gridText(rows, cols) + " cells");
    }
    if (bar) bar->update(1.0);
  }

  const ColorMap colors = magnitudeColorMap();
  if (!file) {
    writePPM(*grid, std::cout, maxMagnitude, colors);
    return finishPictureOutput("fastlic") ? 0 : kExitFailed;
  }
  try {
    if (options.format == PictureFormat::kPng) {
      try {
        writePNG(*grid, file->stream(), maxMagnitude, colors);
      } catch (const std::runtime_error& error) {
        // A failed write is told by commit, with the system's reason; anything else is libpng's.
        if (file->stream()) throw;
      }
    } else {
      writePPM(*grid, file->stream(), maxMagnitude, colors);
    }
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
  } catch (const std::bad_alloc&) {
    std::cerr << "fastlic: not enough memory\n";
  } catch (const std::exception& error) {
    std::cerr << "fastlic: " << error.what() << '\n';
  }
  return kExitFailed;
}

}  // namespace fastlic
