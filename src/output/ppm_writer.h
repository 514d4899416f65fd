#pragma once

#include <cstddef>
#include <iostream>
#include <vector>

#include "fastlic/grid/reg_grid.h"
#include "fastlic/output/color_map.h"
#include "fastlic/output/coloring.h"
#include "fastlic/output/picture_writer.h"

namespace fastlic {

/// A plain PPM picture: the header "P3\t<cols>\t<rows>\t255\n", then one "r g b" line per cell in
/// row-major order. Takes rows of 3 channels only. Throws WriteError when out fails.
class PpmWriter : public PictureWriter {
 public:
  explicit PpmWriter(std::ostream& out);
  void begin(int rows, int cols, int channels) override;
  void writeRow(const PictureRow& row) override;
  void finish() override;

 private:
  void flushBuffer();

  std::ostream& out_;
  int cols_ = 0;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

/// Writes grid as a plain PPM picture with the colours of colorRow for maxMagnitude and colors.
/// Failures show in the stream's state.
void writePPM(const RegGrid& grid, std::ostream& out, double maxMagnitude, const ColorMap& colors);

/// The same for the pixels of colorPixelRow. Throws std::invalid_argument when coloring has
/// alpha, which the format cannot hold, before writing anything; failures show in the stream.
void writePPM(const PictureCells& cells, const Coloring& coloring, std::ostream& out);

/// writePPM with the process-wide MaxMagnitude and MagnitudeColors.
void writePPM(const RegGrid& grid, std::ostream& out = std::cout);

}  // namespace fastlic
