#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fastlic/grid/reg_grid.h"
#include "fastlic/grid/vector3d.h"
#include "fastlic/lic/lic_parameters.h"
#include "fastlic/output/coloring_options.h"
#include "fastlic/output/intensity_contrast.h"
#include "fastlic/output/palette.h"

namespace fastlic {

/// The per-cell quantities a picture is coloured from, viewed, row-major with rows * cols cells
/// each. Masked cells (those of mask) have a NaN intensity; an unmasked cell may have one too.
struct PictureCells {
  int rows = 0;
  int cols = 0;
  /// The LIC intensities on the 0-255 scale.
  const double* intensity = nullptr;
  /// The field; needed only when colouring by magnitude.
  const Vector3D* vectors = nullptr;
  /// The largest finite magnitude of the unmasked cells (largestColoringMagnitude), the default
  /// top of the magnitude range.
  double maxMagnitude = 0.0;
  /// The cells left out of the picture, as the LIC pass's mask names them: kCells with
  /// maskCells (row-major, non-zero = masked), kNonFinite the cells whose vector is not finite.
  LicMask mask = LicMask::kNone;
  const std::uint8_t* maskCells = nullptr;
};

/// Whether cell c (row-major) is masked.
bool isMaskedCell(const PictureCells& cells, std::size_t c);

/// The largest finite sqrt(x * x + y * y) over the cells mask keeps (0 when there is none): a
/// vector whose magnitude overflows, or a cell without data, does not set the others' colours.
double largestColoringMagnitude(const RegGrid& grid, LicMask mask,
                                const std::vector<std::uint8_t>& maskCells);

/// The cells of a grid whose LIC pass is done, without a mask: its accum, its vectors and
/// largestColoringMagnitude.
PictureCells pictureCells(const RegGrid& grid);

/// The values mapped to the two ends of the colour map, as log10 of the values on a log scale.
/// When low == high the range is empty and every coloured cell takes position emptyPosition.
struct ColorRange {
  double low = 0.0;
  double high = 0.0;
  bool logScale = false;
  double emptyPosition = 0.0;
};

/// The range options give for cells' colouring values (magnitudes or the scalar): vmin and vmax
/// where set, else 0 and cells.maxMagnitude for magnitudes, the finite minimum and maximum of the
/// scalar (the smallest positive finite value as minimum on a log scale; the largest positive
/// magnitude as maximum), each over the unmasked cells, then widened about 0 when centred. Needs no
/// intensity, so a caller can run it before the LIC pass. Throws std::invalid_argument naming the
/// option on a log scale when the values hold no positive finite number, and when a one-sided vmin
/// or vmax falls on the wrong side of the data's other end. Expects options that
/// validateColoringOptions accepts.
ColorRange colorRange(const ColoringOptions& options, const PictureCells& cells);

/// The ends of a colour range that options leave to the data, as colorRange takes them from one
/// picture's unmasked cells, before centring and logarithms: 0 and cells.maxMagnitude for linear
/// magnitudes; the smallest positive finite value and the largest on a log scale; a scalar's
/// smallest and largest finite values. found is false when the cells give no such value (none
/// colouring, no finite scalar, nothing positive on a log scale).
struct DataLimits {
  double low = 0.0;
  double high = 0.0;
  bool found = false;
};

/// The data limits of options' colouring over cells.
DataLimits dataLimits(const ColoringOptions& options, const PictureCells& cells);

/// The limits of two pictures together: the lower low and the higher high of those found.
DataLimits joinedLimits(const DataLimits& a, const DataLimits& b);

/// options with limits (those of every frame of a movie) as vmin and vmax where options leave
/// them to the data, so that equal values take equal colours in every frame. Ends that would
/// make an empty range (low == high) are left to each frame. Throws std::invalid_argument, as
/// colorRange does, for a one-sided vmin above limits.high or vmax below limits.low.
ColoringOptions withDataLimits(const ColoringOptions& options, const DataLimits& limits);

/// Everything a picture's colouring needs, resolved from its options and its cells. It points at
/// options.scalar, so options must outlive it.
struct Coloring {
  ColorSource source = ColorSource::kMagnitude;
  Palette palette;
  ColorRange range;
  IntensityContrast contrast;
  double floor = 0.0;
  AlphaMode alpha = AlphaMode::kNone;
  Point3D background{255.0, 255.0, 255.0, 1.0};
  const double* scalar = nullptr;
  /// The defaults: magnitude on the classic map over 0 to the largest magnitude, no log,
  /// contrast, floor or alpha. Such pixels are computed exactly as the fixed run's.
  bool classicMagnitude = true;
};

/// Validates options for the cells (validateColoringOptions, colorRange) and fits the contrast
/// to the cells' intensities. Throws std::invalid_argument naming the option.
Coloring resolveColoring(const ColoringOptions& options, const PictureCells& cells);

/// Bytes per pixel: 4 with alpha, 3 without.
int pixelChannels(const Coloring& coloring);

/// The pixels of row i, pixelChannels * cols bytes into pixels. A cell that is masked, has a NaN
/// scalar, or a value <= 0 on a log scale takes the background colour (alpha 0); every other
/// cell the map's colour of its position (value - low) / (high - low) (an infinite magnitude at
/// position 1, the top; NaN positions, and other non-finite ones of magnitudes, taken as 0),
/// scaled by s = contrasted intensity * (1 / 255), or by floor + (1 - floor) * s when floor is
/// above 0, each channel as channelValue gives it. Alpha: 255, or channelValue of the contrasted
/// intensity; an unmasked cell whose intensity is NaN has channels 0. With the default options
/// and a field without infinite magnitudes, the bytes of colorRow for cells.maxMagnitude.
void colorPixelRow(const Coloring& coloring, const PictureCells& cells, int i,
                   std::uint8_t* pixels);

/// colorPixelRow for every row: pixelChannels * rows * cols bytes, row-major.
void colorPixels(const Coloring& coloring, const PictureCells& cells, std::uint8_t* pixels);

}  // namespace fastlic
