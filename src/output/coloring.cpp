/*
 * Turns the cells of a LIC picture into 8-bit pixels. resolveColoring checks the options once and
 * fixes a palette, a value range mapped onto 0..1, a contrast fit and flags. colorPixelRow then
 * paints one row per call from that Coloring, taking classicMagnitudeRow when every option is at
 * the fixed run's default. colorRange and dataLimits read the extremes of the scalar or of the
 * magnitudes over unmasked cells. joinedLimits and withDataLimits let several frames share one
 * range. Masked cells and values the map cannot place take the background colour and, with alpha,
 * zero opacity.
 */
#include "fastlic/output/coloring.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fastlic/output/pixel_colors.h"

namespace fastlic {

namespace {

// 17 significant digits are enough to tell any double from its neighbours, so a message shows the
// exact bound.
std::string shown(double value) {
  std::ostringstream text;
  text.precision(17);
  text << value;
  return text.str();
}

// Rows and columns are widened before multiplying, so the product cannot overflow int.
std::size_t cellCount(const PictureCells& cells) {
  return static_cast<std::size_t>(cells.rows) * static_cast<std::size_t>(cells.cols);
}

// The smallest positive and the largest finite colouring value (NaN when there is none).
struct ValueExtent {
  // Starting at NaN makes every comparison in include false, so the first finite value sets each
  // field it qualifies for.
  double smallest = std::numeric_limits<double>::quiet_NaN();
  double smallestPositive = std::numeric_limits<double>::quiet_NaN();
  double largest = std::numeric_limits<double>::quiet_NaN();
};

// Non-finite values are skipped. The negated comparisons also take v while a field is still NaN.
// Values -2, 0 and 3 give smallest -2, largest 3 and smallestPositive 3.
void include(ValueExtent& extent, double v) {
  if (!std::isfinite(v)) return;
  if (!(v >= extent.smallest)) extent.smallest = v;
  if (!(v <= extent.largest)) extent.largest = v;
  if (v > 0.0 && !(v >= extent.smallestPositive)) extent.smallestPositive = v;
}

// Reads only unmasked cells: options.scalar for a scalar source, otherwise each vector's length.
// With no vectors and no scalar, every field stays NaN.
ValueExtent extentOf(const ColoringOptions& options, const PictureCells& cells) {
  ValueExtent extent;
  const std::size_t n = cellCount(cells);
  if (options.color == ColorSource::kScalar) {
    for (std::size_t c = 0; c < n; ++c) {
      if (!isMaskedCell(cells, c)) include(extent, options.scalar[c]);
    }
  } else if (cells.vectors != nullptr) {
    for (std::size_t c = 0; c < n; ++c) {
      if (!isMaskedCell(cells, c)) include(extent, length(cells.vectors[c]));
    }
  }
  return extent;
}

bool isFiniteVector(const Vector3D& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// kCells reads the per-cell flag. kNonFinite masks a cell when any component of its vector is
// infinite or NaN.
bool isMaskedCell(const PictureCells& cells, std::size_t c) {
  switch (cells.mask) {
    case LicMask::kNone:
      return false;
    case LicMask::kCells:
      return cells.maskCells[c] != 0;
    case LicMask::kNonFinite:
      return !isFiniteVector(cells.vectors[c]);
  }
  return false;
}

// Skips masked cells and measures only x and y. Returns 0 when no cell has a positive finite
// magnitude.
double largestColoringMagnitude(const RegGrid& grid, LicMask mask,
                                const std::vector<std::uint8_t>& maskCells) {
  const std::size_t cells = grid.vectors.size();
  const Vector3D* vectors = grid.vectors.data();
  double largest = 0.0;
  for (std::size_t c = 0; c < cells; ++c) {
    const Vector3D& v = vectors[c];
    if (mask == LicMask::kCells && maskCells[c] != 0) continue;
    if (mask == LicMask::kNonFinite && !isFiniteVector(v)) continue;
    // The readers' rule, so that every field without an overflowing magnitude keeps its top.
    const double m = std::sqrt(v.x * v.x + v.y * v.y);
    // Sums of squares that overflow give infinity and are skipped. A NaN fails m > largest.
    if (m > largest && std::isfinite(m)) largest = m;
  }
  return largest;
}

// The cells point into the grid's storage, so the grid must outlive them. The largest magnitude is
// taken over every cell, with no mask.
PictureCells pictureCells(const RegGrid& grid) {
  PictureCells cells;
  cells.rows = grid.rows;
  cells.cols = grid.cols;
  cells.intensity = grid.accum.data();
  cells.vectors = grid.vectors.data();
  cells.maxMagnitude = largestColoringMagnitude(grid, LicMask::kNone, {});
  return cells;
}

// Each of vmin and vmax, when given, replaces its data default. Log scale needs a positive value
// and then works with base-10 logarithms.
ColorRange colorRange(const ColoringOptions& options, const PictureCells& cells) {
  ColorRange range;
  if (options.color == ColorSource::kNone) return range;
  const bool magnitude = options.color == ColorSource::kMagnitude;
  // Linear magnitudes take their defaults from the largest magnitude, which the cells carry.
  const bool needData = options.logScale || !magnitude;
  const ValueExtent extent = needData ? extentOf(options, cells) : ValueExtent{};
  double low = 0.0;
  double high = 0.0;
  if (options.logScale) {
    if (std::isnan(extent.smallestPositive)) {
      throw std::invalid_argument(std::string("log: the ") +
                                  (magnitude ? "magnitudes hold" : "scalar holds") +
                                  " no positive finite value to take the logarithm of");
    }
    low = options.vmin.value_or(extent.smallestPositive);
    high = options.vmax.value_or(magnitude ? cells.maxMagnitude : extent.largest);
  } else if (magnitude) {
    low = options.vmin.value_or(0.0);
    high = options.vmax.value_or(cells.maxMagnitude);
  } else {
    // A scalar with no finite unmasked value gets low 0 and high equal to low, which collapses the
    // range.
    low = options.vmin.value_or(std::isnan(extent.smallest) ? 0.0 : extent.smallest);
    high = options.vmax.value_or(std::isnan(extent.largest) ? low : extent.largest);
  }
  // Only a lone bound is checked here, against the data's default for the other. vmin 5 over data
  // whose largest is 3 throws.
  if (options.vmin.has_value() != options.vmax.has_value() && !(low <= high)) {
    throw std::invalid_argument(
        options.vmin
            ? "vmin: " + shown(low) + " lies above the data's largest value " + shown(high)
            : "vmax: " + shown(high) + " lies below the data's smallest value " + shown(low));
  }
  // Makes the range symmetric about zero: -2..5 becomes -5..5. A collapsed range then maps values
  // to the middle of the palette.
  if (options.centered) {
    const double half = std::fmax(std::fabs(low), std::fabs(high));
    low = -half;
    high = half;
    range.emptyPosition = 0.5;
  }
  // The bounds are stored as logarithms, so mapPosition takes the log10 of each value before
  // placing it.
  if (options.logScale) {
    range.logScale = true;
    low = std::log10(low);
    high = std::log10(high);
  }
  range.low = low;
  range.high = high;
  return range;
}

// Linear magnitudes need no scan: 0 to the largest magnitude, always found. Otherwise found is
// false when no finite value (positive, for log) exists.
DataLimits dataLimits(const ColoringOptions& options, const PictureCells& cells) {
  DataLimits limits;
  if (options.color == ColorSource::kNone) return limits;
  const bool magnitude = options.color == ColorSource::kMagnitude;
  if (magnitude && !options.logScale) return {0.0, cells.maxMagnitude, true};
  const ValueExtent extent = extentOf(options, cells);
  limits.low = options.logScale ? extent.smallestPositive : extent.smallest;
  limits.high = magnitude ? cells.maxMagnitude : extent.largest;
  limits.found = !std::isnan(limits.low);
  return limits;
}

// The union of two frames' limits. A frame with nothing found is ignored.
DataLimits joinedLimits(const DataLimits& a, const DataLimits& b) {
  if (!a.found) return b;
  if (!b.found) return a;
  return {std::fmin(a.low, b.low), std::fmax(a.high, b.high), true};
}

// Fills the missing bounds from limits shared by every frame. Options with both bounds, or with
// equal joined bounds, are returned unchanged.
ColoringOptions withDataLimits(const ColoringOptions& options, const DataLimits& limits) {
  ColoringOptions joined = options;
  if (options.color == ColorSource::kNone || !limits.found || (options.vmin && options.vmax)) {
    return joined;
  }
  const double low = options.vmin.value_or(limits.low);
  const double high = options.vmax.value_or(limits.high);
  if (options.vmin.has_value() != options.vmax.has_value() && !(low <= high)) {
    throw std::invalid_argument(
        options.vmin
            ? "vmin: " + shown(low) + " lies above the largest value of every frame, " + shown(high)
            : "vmax: " + shown(high) + " lies below the smallest value of every frame, " +
                  shown(low));
  }
  if (low < high) {
    joined.vmin = low;
    joined.vmax = high;
  }
  return joined;
}

Coloring resolveColoring(const ColoringOptions& options, const PictureCells& cells) {
  validateColoringOptions(options, cells.rows, cells.cols);
  // Checked before anything reads cells.vectors, which magnitude colouring dereferences for every
  // cell.
  if (options.color == ColorSource::kMagnitude && cells.vectors == nullptr) {
    throw std::invalid_argument("color: colouring by magnitude needs the field's vectors");
  }
  Coloring coloring;
  coloring.source = options.color;
  coloring.palette = paletteFor(options);
  coloring.range = colorRange(options, cells);
  coloring.contrast =
      fitContrast({cells.intensity, cellCount(cells)}, options.contrast, options.stretchPercent);
  coloring.floor = options.floor;
  coloring.alpha = options.alpha;
  coloring.background = {static_cast<double>(options.background[0]),
                         static_cast<double>(options.background[1]),
                         static_cast<double>(options.background[2]), 1.0};
  coloring.scalar = options.color == ColorSource::kScalar ? options.scalar.data() : nullptr;
  // True only when every option matches the fixed run's defaults, so those pictures keep the fixed
  // run's exact pixels.
  coloring.classicMagnitude = options.color == ColorSource::kMagnitude &&
                              coloring.palette.kind == Palette::Kind::kClassic && !options.vmin &&
                              !options.vmax && !options.logScale && !options.centered &&
                              coloring.contrast.kind == Contrast::kNone && options.floor == 0.0 &&
                              options.alpha == AlphaMode::kNone;
  return coloring;
}

// RGB, plus an alpha byte whenever an alpha mode is set.
int pixelChannels(const Coloring& coloring) { return coloring.alpha == AlphaMode::kNone ? 3 : 4; }

namespace {

// The fixed run's pixels (colorRow), with masked cells in the background colour. The masked
// cells are painted over afterwards, so the loop over the cells stays the fixed run's.
void classicMagnitudeRow(const Coloring& coloring, const PictureCells& cells, int i,
                         std::uint8_t* rgb) {
  const std::size_t first = static_cast<std::size_t>(i) * static_cast<std::size_t>(cells.cols);
  const Vector3D* vectors = cells.vectors + first;
  const double* intensity = cells.intensity + first;
  const double maxMagnitude = cells.maxMagnitude;
  const ColorMap& colors = coloring.palette.classic;
  const double inverse255 = 1.0 / 255.0;
  std::uint8_t* out = rgb;
  for (int j = 0; j < cells.cols; ++j) {
    // Intensity is scaled to 0..1 by multiplying by the reciprocal of 255.
    const double s = intensity[j] * inverse255;
    const double m = length(vectors[j]);
    // An infinite magnitude goes to the top of the map. A NaN position goes to 0, as does one made
    // infinite by a largest magnitude of 0.
    double x = m / maxMagnitude;
    if (std::isinf(m)) {
      x = 1.0;
    } else if (!std::isfinite(x)) {
      x = 0.0;
    }
    const Point3D p = scaled(colorAt(colors, x), s);
    *out++ = static_cast<std::uint8_t>(channelValue(p.x));
    *out++ = static_cast<std::uint8_t>(channelValue(p.y));
    *out++ = static_cast<std::uint8_t>(channelValue(p.z));
  }
  // Without a mask no cell needs repainting.
  if (cells.mask == LicMask::kNone) return;
  for (int j = 0; j < cells.cols; ++j) {
    if (!isMaskedCell(cells, first + static_cast<std::size_t>(j))) continue;
    rgb[3 * j] = static_cast<std::uint8_t>(coloring.background.x);
    rgb[3 * j + 1] = static_cast<std::uint8_t>(coloring.background.y);
    rgb[3 * j + 2] = static_cast<std::uint8_t>(coloring.background.z);
  }
}

// The position on the map of a colouring value, or NaN for a background cell.
double mapPosition(const ColorRange& range, double value, bool magnitude) {
  if (range.logScale) {
    // Zero, negative and NaN values have no logarithm, so their cells become background.
    if (!(value > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    value = std::log10(value);
  }
  // With low 0 and high 10, the value 2.5 lands at 0.25. A collapsed range places every value at
  // emptyPosition.
  double x = range.high == range.low ? range.emptyPosition
                                     : (value - range.low) / (range.high - range.low);
  // For magnitudes any non-finite position becomes 0. For scalars only NaN does, so infinite
  // positions pass on to paletteColor.
  if (magnitude ? !std::isfinite(x) : std::isnan(x)) x = 0.0;
  return x;
}

}  // namespace

void colorPixelRow(const Coloring& coloring, const PictureCells& cells, int i,
                   std::uint8_t* pixels) {
  if (coloring.classicMagnitude) {
    classicMagnitudeRow(coloring, cells, i, pixels);
    return;
  }
  const std::size_t first = static_cast<std::size_t>(i) * static_cast<std::size_t>(cells.cols);
  const double* intensity = cells.intensity + first;
  const Vector3D* vectors = cells.vectors != nullptr ? cells.vectors + first : nullptr;
  const double* scalar = coloring.scalar != nullptr ? coloring.scalar + first : nullptr;
  const bool withAlpha = coloring.alpha != AlphaMode::kNone;
  const double floor = coloring.floor;
  const double inverse255 = 1.0 / 255.0;
  const Point3D white{255.0, 255.0, 255.0, 1.0};
  for (int j = 0; j < cells.cols; ++j) {
    bool background = isMaskedCell(cells, first + static_cast<std::size_t>(j));
    Point3D colour = white;
    if (!background && coloring.source != ColorSource::kNone) {
      const bool magnitude = coloring.source == ColorSource::kMagnitude;
      const double value = magnitude ? length(vectors[j]) : scalar[j];
      double x = 0.0;
      if (magnitude && std::isinf(value)) {
        x = 1.0;  // stronger than any finite magnitude, so the top whatever the range
      } else if (std::isnan(value) && !magnitude) {
        x = std::numeric_limits<double>::quiet_NaN();
      } else {
        x = mapPosition(coloring.range, value, magnitude);
      }
      if (std::isnan(x)) {
        background = true;
      } else {
        colour = paletteColor(coloring.palette, x);
      }
    }
    if (background) {
      *pixels++ = static_cast<std::uint8_t>(coloring.background.x);
      *pixels++ = static_cast<std::uint8_t>(coloring.background.y);
      *pixels++ = static_cast<std::uint8_t>(coloring.background.z);
      if (withAlpha) *pixels++ = 0;
      continue;
    }
    // Intensity passes through the fitted contrast first. Alpha in intensity mode uses that same
    // level.
    const double level = contrasted(coloring.contrast, intensity[j]);
    const double s = level * inverse255;
    // floor lifts the dark end: with floor 0.2 and s 0.5 the colour is scaled by 0.6.
    const Point3D p = scaled(colour, floor > 0.0 ? floor + (1.0 - floor) * s : s);
    *pixels++ = static_cast<std::uint8_t>(channelValue(p.x));
    *pixels++ = static_cast<std::uint8_t>(channelValue(p.y));
    *pixels++ = static_cast<std::uint8_t>(channelValue(p.z));
    // Intensity alpha makes brighter cells more opaque. The other alpha modes give an opaque 255.
    if (withAlpha) {
      *pixels++ = static_cast<std::uint8_t>(
          coloring.alpha == AlphaMode::kIntensity ? channelValue(level) : 255);
    }
  }
}

void colorPixels(const Coloring& coloring, const PictureCells& cells, std::uint8_t* pixels) {
  // Rows are packed without padding: 4 channels over 100 columns give 400 bytes per row.
  const std::size_t rowBytes =
      static_cast<std::size_t>(pixelChannels(coloring)) * static_cast<std::size_t>(cells.cols);
  for (int i = 0; i < cells.rows; ++i) {
    colorPixelRow(coloring, cells, i, pixels + static_cast<std::size_t>(i) * rowBytes);
  }
}

}  // namespace fastlic
