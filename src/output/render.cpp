#include "fastlic/output/render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "fastlic/grid/field_coordinates.h"
#include "fastlic/grid/lattice_locator.h"
#include "fastlic/grid/lattice_sampling.h"
#include "fastlic/grid/magnitude.h"
#include "fastlic/input/uniform_noise.h"
#include "fastlic/output/coloring.h"
#include "fastlic/output/pixel_colors.h"

namespace fastlic {

void validate(const RenderOptions& options) {
  validateLicParameters(options.lic);
  if (options.grain < 1 || options.grain > kMostNoiseGrain) {
    throw std::invalid_argument("grain must be 1 to " + std::to_string(kMostNoiseGrain));
  }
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

namespace {

NodeField nodeField(const RegGrid& field, std::span<const std::uint8_t> mask) {
  return {field.rows, field.cols, {field.vectors.data(), field.vectors.size()}, mask};
}

// A field on its own coordinates, sampled onto the picture's lattice: the picture's grid holds
// the interpolated (u, v) for colouring, and the lattice vectors only while the pass runs. The
// field and its locator stay to sample it again for the colours, which costs less memory than
// keeping (u, v) aside through the pass.
struct LatticePicture {
  PictureFrame frame;
  std::unique_ptr<RegGrid> field;
  std::unique_ptr<LatticeLocator> locator;
  std::span<const std::uint8_t> nodeMask;
  std::unique_ptr<RegGrid> grid;
  LatticeSamples samples;
  LicParameters lic;
  ColoringOptions coloring;
};

LatticePicture sampleOntoLattice(FieldSource& source, const RenderOptions& options) {
  const CoordinateOptions& placement = options.placement;
  const GridShape shape = source.shape();
  LatticePicture picture;
  picture.frame =
      pictureFrame(placement, static_cast<int>(shape.rows), static_cast<int>(shape.cols));
  const PictureFrame& frame = picture.frame;
  const auto pixels = static_cast<std::size_t>(frame.rows) * static_cast<std::size_t>(frame.cols);
  // A scalar with one value per node is on the field's nodes, even when that is also one per
  // pixel.
  const auto nodes = static_cast<std::size_t>(shape.rows) * static_cast<std::size_t>(shape.cols);
  const bool nodeScalar =
      options.coloring.color == ColorSource::kScalar && options.coloring.scalar.size() == nodes;
  ColoringOptions pixelColoring = options.coloring;
  if (nodeScalar) pixelColoring.scalar.assign(pixels, 0.0);
  validateColoringOptions(pixelColoring, frame.rows, frame.cols);
  double fieldMagnitude = 0.0;
  picture.field = source.load(fieldMagnitude);
  const RegGrid& field = *picture.field;
  picture.locator =
      std::make_unique<LatticeLocator>(placement.coordinates, field.rows, field.cols, frame);
  const LatticeLocator& locator = *picture.locator;
  const std::span<const std::uint8_t> nodeMask =
      options.lic.mask == LicMask::kCells ? std::span<const std::uint8_t>(options.lic.maskCells)
                                          : std::span<const std::uint8_t>();
  picture.coloring = options.coloring;
  if (nodeScalar) {
    picture.coloring.scalar = sampleScalar(locator, frame, field.cols, options.coloring.scalar);
  }
  picture.grid = allocateGrid({frame.rows, frame.cols}, "picture", "the picture");
  picture.nodeMask = nodeMask;
  picture.samples = sampleField(locator, frame, nodeField(field, nodeMask), *picture.grid);
  source.fillTexture(*picture.grid, field, options.grain);
  picture.lic = options.lic;
  picture.lic.rowBoundary = placement.rowBoundary;
  picture.lic.colBoundary = placement.colBoundary;
  picture.lic.maskCells.clear();
  picture.lic.mask = picture.samples.masked > 0 ? LicMask::kCells : LicMask::kNone;
  // The pass reads the flags from the parameters, and the colouring from there too.
  if (picture.samples.masked > 0) picture.lic.maskCells = picture.samples.mask;
  return picture;
}

}  // namespace

PictureFrame pictureFrame(const CoordinateOptions& placement, int fieldRows, int fieldCols) {
  validateFieldCoordinates(placement.coordinates, fieldRows, fieldCols);
  PictureFrame frame;
  frame.rows = placement.rows == 0 ? fieldRows : placement.rows;
  frame.cols = placement.cols == 0 ? fieldCols : placement.cols;
  frame.extent = placement.extent ? *placement.extent : coordinateExtent(placement.coordinates);
  validatePictureFrame(frame);
  return frame;
}

void render(FieldSource& source, const RenderOptions& options, const RenderTargets& targets,
            const SharedRunState* shared) {
  validate(options);
  const bool lattice = options.placement.active();
  if (shared != nullptr && (!(options.coloring == ColoringOptions{}) ||
                            !isDefaultPicture(options.lic) || lattice || options.grain != 1)) {
    throw std::invalid_argument(
        "render: a run with shared state takes the default parameters and colouring");
  }
  const GridShape shape = source.shape();
  const int channels = pixelChannels(options);
  double ownMaxMagnitude = 0.0;
  double& maxMagnitude = shared != nullptr ? shared->maxMagnitude : ownMaxMagnitude;
  std::unique_ptr<RegGrid> grid;
  LatticePicture picture;
  if (lattice) {
    // The node mask and scalar have the field's shape, the targets the picture's.
    validateLicParameters(options.lic, static_cast<int>(shape.rows), static_cast<int>(shape.cols));
    const PictureFrame frame =
        pictureFrame(options.placement, static_cast<int>(shape.rows), static_cast<int>(shape.cols));
    const auto pixels = static_cast<std::size_t>(frame.rows) * static_cast<std::size_t>(frame.cols);
    checkTarget(targets.intensity.size(), pixels, "intensity");
    checkTarget(targets.rgb.size(), static_cast<std::size_t>(channels) * pixels, "rgb");
    picture = sampleOntoLattice(source, options);
    grid = std::move(picture.grid);
  } else {
    const auto cells = static_cast<std::size_t>(shape.rows) * static_cast<std::size_t>(shape.cols);
    checkTarget(targets.intensity.size(), cells, "intensity");
    checkTarget(targets.rgb.size(), static_cast<std::size_t>(channels) * cells, "rgb");
    validateLicParameters(options.lic, static_cast<int>(shape.rows), static_cast<int>(shape.cols));
    validateColoringOptions(options.coloring, static_cast<int>(shape.rows),
                            static_cast<int>(shape.cols));
    grid = source.load(maxMagnitude);
    if (options.grain != 1) source.fillTexture(*grid, *grid, options.grain);
  }
  const LicParameters& lic = lattice ? picture.lic : options.lic;
  const ColoringOptions& coloringOptions = lattice ? picture.coloring : options.coloring;
  const auto cells = static_cast<std::size_t>(grid->rows) * static_cast<std::size_t>(grid->cols);
  if (options.warning) {
    const std::string warnings = source.warnings();
    if (!warnings.empty()) options.warning(warnings);
  }
  // Cells with no data, and a magnitude that overflows, do not set the colours of the others.
  // The fixed run keeps the readers' largest magnitude, infinite or not. A sampled field's
  // colours are relative to its pixels' own magnitudes.
  if (shared == nullptr &&
      (lattice || lic.mask != LicMask::kNone || !std::isfinite(maxMagnitude))) {
    maxMagnitude = largestColoringMagnitude(*grid, lic.mask, lic.maskCells);
  }
  PictureCells pictureCells{grid->rows,
                            grid->cols,
                            grid->accum.data(),
                            grid->vectors.data(),
                            maxMagnitude,
                            lic.mask,
                            lic.maskCells.empty() ? nullptr : lic.maskCells.data()};
  // What needs only the field (a log scale with no positive value) fails before the pass.
  colorRange(coloringOptions, pictureCells);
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
  if (lattice) writeLatticeVectors(picture.samples, picture.frame, *grid);
  {
    const CurrentGridScope current(shared != nullptr ? &shared->currentGrid : nullptr, *grid);
    computeLIC(*grid, lic, execution);
  }

  if (targets.maxMagnitude != nullptr) *targets.maxMagnitude = maxMagnitude;
  if (intensityOnly) return;
  if (lattice && (targets.writer != nullptr || !targets.rgb.empty())) {
    sampleField(*picture.locator, picture.frame, nodeField(*picture.field, picture.nodeMask),
                *grid);
  }
  if (!targets.intensity.empty()) {
    std::copy(grid->accum.data(), grid->accum.data() + cells, targets.intensity.begin());
  }
  if (targets.writer == nullptr && targets.rgb.empty()) return;
  const Coloring coloring = resolveColoring(coloringOptions, pictureCells);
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
  GridShape picture{rows, cols};
  if (options.placement.active()) {
    const PictureFrame frame = pictureFrame(options.placement, rows, cols);
    picture = {frame.rows, frame.cols};
  }
  ArrayFieldSource source(rows, cols, vectorPairs, texture, picture);
  Rendering result;
  result.rows = static_cast<int>(picture.rows);
  result.cols = static_cast<int>(picture.cols);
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
