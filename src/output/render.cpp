#include "fastlic/output/render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "fastlic/grid/magnitude.h"
#include "fastlic/output/coloring.h"
#include "fastlic/output/pixel_colors.h"

namespace fastlic {

void validate(const RenderOptions& options) {
  validateLicParameters(options.lic);
  if (options.execution.threads < 1 || options.execution.threads > kMostLicThreads) {
    throw std::invalid_argument("threads must be 1 to " + std::to_string(kMostLicThreads));
  }
  if (options.coloring.color != ColorSource::kScalar) {
    // The scalar's shape is checked with the grid's; everything else here.
    validateColoringOptions(options.coloring, 1, 1);
  } else {
    ColoringOptions shapeless = options.coloring;
    shapeless.scalar.assign(1, 0.0);
    validateColoringOptions(shapeless, 1, 1);
  }
  const LicKernel kernel = options.execution.kernel;
  if (kernel == LicKernel::kAuto) return;
  for (const LicKernelInfo& info : licKernels()) {
    if (info.kernel != kernel) continue;
    if (info.available) return;
    throw std::invalid_argument(std::string("isa ") + info.name + " cannot run on this processor");
  }
  throw std::invalid_argument("isa: unknown instruction set");
}

DataLimits fieldDataLimits(const RegGrid& grid, const RenderOptions& options) {
  const LicParameters& lic = options.lic;
  const PictureCells cells{grid.rows,
                           grid.cols,
                           nullptr,
                           grid.vectors.data(),
                           largestColoringMagnitude(grid, lic.mask, lic.maskCells),
                           lic.mask,
                           lic.maskCells.empty() ? nullptr : lic.maskCells.data()};
  return dataLimits(options.coloring, cells);
}

int pixelChannels(const RenderOptions& options) {
  return options.coloring.alpha == AlphaMode::kNone ? 3 : 4;
}

namespace {

// Clears the shared current grid however the run ends, so that it never names a released grid.
class CurrentGridScope {
 public:
  CurrentGridScope(RegGrid** current, RegGrid& grid) : current_(current) {
    if (current_ != nullptr) *current_ = &grid;
  }
  ~CurrentGridScope() {
    if (current_ != nullptr) *current_ = nullptr;
  }
  CurrentGridScope(const CurrentGridScope&) = delete;
  CurrentGridScope& operator=(const CurrentGridScope&) = delete;

 private:
  RegGrid** current_;
};

void checkTarget(std::size_t size, std::size_t expected, const char* what) {
  if (size != 0 && size != expected) {
    throw std::invalid_argument(std::string("render: the ") + what + " target holds " +
                                std::to_string(size) + " values, not " + std::to_string(expected));
  }
}

}  // namespace

void validateBeforePictures(const RenderOptions& options, GridShape shape, FieldSource* sameField) {
  validate(options);
  validateLicParameters(options.lic, static_cast<int>(shape.rows), static_cast<int>(shape.cols));
  validateColoringOptions(options.coloring, static_cast<int>(shape.rows),
                          static_cast<int>(shape.cols));
  const ColoringOptions& coloring = options.coloring;
  PictureCells cells{static_cast<int>(shape.rows), static_cast<int>(shape.cols), nullptr, nullptr,
                     0.0};
  const bool magnitudeRange =
      coloring.color == ColorSource::kMagnitude &&
      (coloring.logScale || coloring.vmin.has_value() != coloring.vmax.has_value());
  if (!magnitudeRange) {
    // A linear magnitude range of both ends, or none, cannot fail; a scalar's has its values.
    if (coloring.color != ColorSource::kMagnitude) colorRange(coloring, cells);
    return;
  }
  if (sameField == nullptr) return;
  double maxMagnitude = 0.0;
  const std::unique_ptr<RegGrid> grid = sameField->load(maxMagnitude);
  if (options.lic.mask != LicMask::kNone) {
    maxMagnitude = largestColoringMagnitude(*grid, options.lic.mask, options.lic.maskCells);
  }
  cells.vectors = grid->vectors.data();
  cells.maxMagnitude = maxMagnitude;
  colorRange(coloring, cells);
}

void render(FieldSource& source, const RenderOptions& options, const RenderTargets& targets,
            const SharedRunState* shared) {
  validate(options);
  if (shared != nullptr &&
      (!(options.coloring == ColoringOptions{}) || !isDefaultPicture(options.lic))) {
    throw std::invalid_argument(
        "render: a run with shared state takes the default parameters and colouring");
  }
  const GridShape shape = source.shape();
  const auto cells = static_cast<std::size_t>(shape.rows) * static_cast<std::size_t>(shape.cols);
  const int channels = pixelChannels(options);
  checkTarget(targets.intensity.size(), cells, "intensity");
  checkTarget(targets.rgb.size(), static_cast<std::size_t>(channels) * cells, "rgb");
  validateLicParameters(options.lic, static_cast<int>(shape.rows), static_cast<int>(shape.cols));
  validateColoringOptions(options.coloring, static_cast<int>(shape.rows),
                          static_cast<int>(shape.cols));

  double ownMaxMagnitude = 0.0;
  double& maxMagnitude = shared != nullptr ? shared->maxMagnitude : ownMaxMagnitude;
  const std::unique_ptr<RegGrid> grid = source.load(maxMagnitude);
  if (options.warning) {
    const std::string warnings = source.warnings();
    if (!warnings.empty()) options.warning(warnings);
  }
  // Cells with no data, and a magnitude that overflows, do not set the colours of the others.
  // The fixed run keeps the readers' largest magnitude, infinite or not.
  if (shared == nullptr && (options.lic.mask != LicMask::kNone || !std::isfinite(maxMagnitude))) {
    maxMagnitude = largestColoringMagnitude(*grid, options.lic.mask, options.lic.maskCells);
  }
  PictureCells pictureCells{grid->rows,
                            grid->cols,
                            grid->accum.data(),
                            grid->vectors.data(),
                            maxMagnitude,
                            options.lic.mask,
                            options.lic.maskCells.empty() ? nullptr : options.lic.maskCells.data()};
  // What needs only the field (a log scale with no positive value) fails before the pass.
  colorRange(options.coloring, pictureCells);
  if (shared != nullptr) shared->colors = magnitudeColorMap();
  // A call that wants the intensities alone has the pass sum into its array, and lets the pass
  // keep its table where the vectors were: the grid's own accumulators and a table of its own
  // would add 28 bytes per cell.
  const bool intensityOnly =
      targets.writer == nullptr && targets.rgb.empty() && !targets.intensity.empty();
  LicOptions execution = options.execution;
  if (intensityOnly) {
    std::fill(targets.intensity.begin(), targets.intensity.end(), 0.0);
    grid->accum = Plane<double>(targets.intensity.data(), grid->rows, grid->cols);
    execution.vectorsDisposable = true;
  }
  {
    const CurrentGridScope current(shared != nullptr ? &shared->currentGrid : nullptr, *grid);
    computeLIC(*grid, options.lic, execution);
  }

  if (targets.maxMagnitude != nullptr) *targets.maxMagnitude = maxMagnitude;
  if (intensityOnly) return;
  if (!targets.intensity.empty()) {
    std::copy(grid->accum.data(), grid->accum.data() + cells, targets.intensity.begin());
  }
  if (targets.writer == nullptr && targets.rgb.empty()) return;
  const Coloring coloring = resolveColoring(options.coloring, pictureCells);
  const std::size_t rowBytes = static_cast<std::size_t>(channels) * grid->cols;
  std::vector<std::uint8_t> row;
  if (targets.rgb.empty()) row.resize(rowBytes);
  if (targets.writer != nullptr) targets.writer->begin(grid->rows, grid->cols, channels);
  // Colouring a large picture takes a while too: the caller hears from it every million pixels
  // or so, and may stop it there as it may stop the pass.
  const long long rowsPerReport = std::max(1LL, (1LL << 20) / grid->cols);
  for (int i = 0; i < grid->rows; ++i) {
    if (options.execution.progress && i > 0 && i % rowsPerReport == 0) {
      options.execution.progress(1.0);
    }
    std::uint8_t* pixels = targets.rgb.empty()
                               ? row.data()
                               : targets.rgb.data() + static_cast<std::size_t>(i) * rowBytes;
    if (shared != nullptr) {
      colorRow(*grid, i, shared->maxMagnitude, shared->colors, pixels);
    } else {
      colorPixelRow(coloring, pictureCells, i, pixels);
    }
    if (targets.writer != nullptr) targets.writer->writeRow({i, pixels, channels, grid->accum[i]});
  }
  if (targets.writer != nullptr) targets.writer->finish();
}

Rendering render(int rows, int cols, std::span<const double> vectorPairs,
                 std::span<const int> texture, const RenderOptions& options) {
  ArrayFieldSource source(rows, cols, vectorPairs, texture);
  Rendering result;
  result.rows = rows;
  result.cols = cols;
  const std::size_t cells = texture.size();
  result.channels = pixelChannels(options);
  result.intensity.resize(cells);
  result.rgb.resize(static_cast<std::size_t>(result.channels) * cells);
  RenderTargets targets;
  targets.intensity = result.intensity;
  targets.rgb = result.rgb;
  targets.maxMagnitude = &result.maxMagnitude;
  render(source, options, targets);
  return result;
}

void colorPicture(const RegGrid& grid, std::uint8_t* rgb) {
  const double maxMagnitude = largestMagnitude(grid);
  const ColorMap colors = magnitudeColorMap();
  for (int i = 0; i < grid.rows; ++i) {
    colorRow(grid, i, maxMagnitude, colors, rgb + 3 * static_cast<std::size_t>(i) * grid.cols);
  }
}

}  // namespace fastlic
