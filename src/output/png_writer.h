#pragma once

#include <ostream>

#include "grid/reg_grid.h"
#include "output/color_map.h"
#include "output/picture_writer.h"

namespace fastlic {

/// An 8-bit RGB PNG, rows running down the picture, one row held at a time. Throws WriteError
/// with the reason when encoding or writing fails; out may then hold the beginning of a picture.
class PngWriter : public PictureWriter {
 public:
  explicit PngWriter(std::ostream& out);
  ~PngWriter() override;
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  void begin(int rows, int cols) override;
  void writeRow(const PictureRow& row) override;
  void finish() override;

  struct State;

 private:
  State* state_;
};

/// Writes grid, whose LIC pass is done, to out as a PNG with the pixels of colorRow for
/// maxMagnitude and colors. Throws WriteError as PngWriter does.
void writePNG(const RegGrid& grid, std::ostream& out, double maxMagnitude, const ColorMap& colors);

}  // namespace fastlic
