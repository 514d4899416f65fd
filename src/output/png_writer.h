#pragma once

#include <ostream>

#include "fastlic/grid/reg_grid.h"
#include "fastlic/output/color_map.h"
#include "fastlic/output/coloring.h"
#include "fastlic/output/picture_writer.h"

namespace fastlic {

/// A PNG, rows running down the picture, one row held at a time: 8-bit RGB or RGBA from the
/// pixels of 3 or 4 channels, or, as kGray16, the intensities as 16-bit grey (intensityLevel:
/// round(intensity * 257) clamped to 0..65535, NaN as 0). Throws WriteError with the reason when
/// encoding or writing fails; out may then hold the beginning of a picture.
class PngWriter : public PictureWriter {
 public:
  enum class Samples { kPixels, kGray16 };

  explicit PngWriter(std::ostream& out, Samples samples = Samples::kPixels);
  ~PngWriter() override;
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  void begin(int rows, int cols, int channels) override;
  void writeRow(const PictureRow& row) override;
  void finish() override;

  struct State;

 private:
  State* state_;
  Samples samples_;
  int channels_ = 3;
};

/// Writes grid, whose LIC pass is done, to out as a PNG with the pixels of colorRow for
/// maxMagnitude and colors. Throws WriteError as PngWriter does.
void writePNG(const RegGrid& grid, std::ostream& out, double maxMagnitude, const ColorMap& colors);

/// The same for the pixels of colorPixelRow: 8-bit RGB, or RGBA when coloring has alpha.
void writePNG(const PictureCells& cells, const Coloring& coloring, std::ostream& out);

/// The intensities as a 16-bit grey PNG. Streams and fails as writePNG.
void writeGray16PNG(const PictureCells& cells, std::ostream& out);

}  // namespace fastlic
