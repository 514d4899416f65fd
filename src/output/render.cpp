#include "output/render.h"

#include <stdexcept>

#include "grid/field_reader.h"
#include "output/color_map.h"
#include "output/pixel_colors.h"

namespace fastlic {

void colorPicture(const RegGrid& grid, std::uint8_t* rgb) {
  const double maxMagnitude = largestMagnitude(grid);
  const ColorMap colors = magnitudeColorMap();
  for (int i = 0; i < grid.rows; ++i) {
    colorRow(grid, i, maxMagnitude, colors, rgb + 3 * static_cast<std::size_t>(i) * grid.cols);
  }
}

Rendering renderGrid(RegGrid& grid, const LicOptions& options) {
  computeLIC(grid, options);
  Rendering result;
  result.rows = grid.rows;
  result.cols = grid.cols;
  result.maxMagnitude = largestMagnitude(grid);
  const std::size_t cells = static_cast<std::size_t>(grid.rows) * grid.cols;
  result.intensity.assign(grid.accum.data(), grid.accum.data() + cells);
  result.rgb.resize(3 * cells);
  colorPicture(grid, result.rgb.data());
  return result;
}

Rendering render(int rows, int cols, std::span<const double> vectorPairs,
                 std::span<const int> texture, const LicOptions& options) {
  const std::size_t cells =
      rows > 0 && cols > 0 ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) : 0;
  if (cells == 0 || vectorPairs.size() != 2 * cells || texture.size() != cells) {
    throw std::invalid_argument(
        "render: a rows x cols field (each at least 1) needs 2 * rows * cols vector components "
        "and rows * cols texture values");
  }
  RegGrid grid(rows, cols);
  for (std::size_t c = 0; c < cells; ++c) {
    grid.vectors.data()[c] = {vectorPairs[2 * c], vectorPairs[2 * c + 1], 0.0};
    grid.texture.data()[c] = texture[c];
  }
  return renderGrid(grid, options);
}

}  // namespace fastlic
