#include "output/render.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "grid/magnitude.h"
#include "output/pixel_colors.h"

namespace fastlic {

void validate(const RenderOptions& options) {
  if (options.execution.threads < 1 || options.execution.threads > kMostThreads) {
    throw std::invalid_argument("threads must be 1 to " + std::to_string(kMostThreads));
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

void render(FieldSource& source, const RenderOptions& options, const RenderTargets& targets,
            const SharedRunState* shared) {
  validate(options);
  const GridShape shape = source.shape();
  const auto cells = static_cast<std::size_t>(shape.rows) * static_cast<std::size_t>(shape.cols);
  checkTarget(targets.intensity.size(), cells, "intensity");
  checkTarget(targets.rgb.size(), 3 * cells, "rgb");

  double ownMaxMagnitude = 0.0;
  double& maxMagnitude = shared != nullptr ? shared->maxMagnitude : ownMaxMagnitude;
  const std::unique_ptr<RegGrid> grid = source.load(maxMagnitude);
  if (options.warning) {
    const std::string warnings = source.warnings();
    if (!warnings.empty()) options.warning(warnings);
  }
  ColorMap ownColors(0);
  if (shared != nullptr) {
    shared->colors = magnitudeColorMap();
  } else {
    ownColors = magnitudeColorMap();
  }
  const ColorMap& colors = shared != nullptr ? shared->colors : ownColors;
  {
    const CurrentGridScope current(shared != nullptr ? &shared->currentGrid : nullptr, *grid);
    computeLIC(*grid, options.execution);
  }

  if (targets.maxMagnitude != nullptr) *targets.maxMagnitude = maxMagnitude;
  if (!targets.intensity.empty()) {
    std::copy(grid->accum.data(), grid->accum.data() + cells, targets.intensity.begin());
  }
  if (targets.writer == nullptr && targets.rgb.empty()) return;
  std::vector<std::uint8_t> row;
  if (targets.rgb.empty()) row.resize(3 * static_cast<std::size_t>(grid->cols));
  if (targets.writer != nullptr) targets.writer->begin(grid->rows, grid->cols);
  for (int i = 0; i < grid->rows; ++i) {
    std::uint8_t* rgb = targets.rgb.empty()
                            ? row.data()
                            : targets.rgb.data() + 3 * static_cast<std::size_t>(i) * grid->cols;
    colorRow(*grid, i, maxMagnitude, colors, rgb);
    if (targets.writer != nullptr) targets.writer->writeRow({i, rgb, 3, grid->accum[i]});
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
  result.intensity.resize(cells);
  result.rgb.resize(3 * cells);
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
