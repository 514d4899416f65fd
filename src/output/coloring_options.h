#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fastlic {

/// What decides a cell's hue.
enum class ColorSource {
  /// The length of the cell's vector (the default).
  kMagnitude,
  /// ColoringOptions::scalar, one value per cell; NaN cells take the background colour.
  kScalar,
  /// No hue: white, so the pixel is the intensity as a grey level.
  kNone,
};

/// How the intensities are spread over 0-255 before they darken the colours.
enum class Contrast {
  kNone,
  /// The stretchPercent-th and (100 - stretchPercent)-th percentiles to 0 and 255, clipping.
  kStretch,
  /// Each intensity by the rank of its 16-bit level among the unmasked cells.
  kEqualize,
};

/// Whether the picture carries an alpha channel, and what it holds.
enum class AlphaMode {
  /// RGB only (the default).
  kNone,
  /// RGBA: background cells transparent, every other cell opaque.
  kBackground,
  /// RGBA: background cells transparent, every other cell's alpha its intensity.
  kIntensity,
};

/// One control point of a user's colour map, red, green and blue on the 0-255 scale.
struct ColorPoint {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;

  bool operator==(const ColorPoint&) const = default;
};

/// How a picture is coloured from its intensities, vectors and optional scalar. The defaults give
/// the magnitude colours of the fixed run byte for byte. The exact rules are in docs/colouring.md.
struct ColoringOptions {
  ColorSource color = ColorSource::kMagnitude;
  /// Row-major, rows * cols values; used when color is kScalar.
  std::vector<double> scalar;

  /// A name of colormapNames(); a tabulated map's name may end in "_r" for the map reversed.
  std::string colormap = "classic";
  /// A user's map: when not empty it replaces the named one; at least two points, spread evenly
  /// over the range and interpolated linearly.
  std::vector<ColorPoint> colormapPoints;

  /// The values mapped to the two ends of the map. Unset: 0 and the largest magnitude for
  /// kMagnitude (the classic rule), the finite minimum and maximum of the scalar otherwise (the
  /// smallest positive value as the minimum on a log scale).
  std::optional<double> vmin;
  std::optional<double> vmax;
  /// Maps log10 of the values; values <= 0 take the background colour.
  bool logScale = false;
  /// Widens the range to be symmetric about 0, for diverging maps: [-h, h] with h the larger of
  /// |vmin| and |vmax|.
  bool centered = false;

  Contrast contrast = Contrast::kNone;
  /// p of the percentile stretch, 0 to 50.
  double stretchPercent = 2.0;
  /// f, 0 to 1: every colour is scaled by f + (1 - f) * intensity / 255, so 0 is the plain
  /// darkening and 1 leaves the colours without streaks.
  double floor = 0.0;

  AlphaMode alpha = AlphaMode::kNone;
  /// The colour of masked cells (NaN intensity), NaN scalar cells and, on a log scale, values <= 0.
  std::array<std::uint8_t, 3> background = {255, 255, 255};

  bool operator==(const ColoringOptions&) const = default;
};

/// The names ColoringOptions::colormap accepts without the "_r" suffix: "classic" first, then the
/// tabulated maps.
std::vector<std::string> colormapNames();

/// Throws std::invalid_argument naming the option and its allowed values when options cannot
/// colour a rows x cols picture: an unknown map name, a user's map of fewer than two points or
/// with a channel outside 0-255, vmin or vmax not finite, vmin >= vmax, vmin <= 0 on a log scale,
/// log with centered, stretchPercent outside 0-50, floor outside 0-1, or a scalar (with
/// kScalar) that does not hold rows * cols values. The checks that need the values (log with no
/// positive value) are made by colorRange.
void validateColoringOptions(const ColoringOptions& options, int rows, int cols);

/// Sets options.contrast (and stretchPercent) from its words, the same for every front end:
/// "none", "stretch", "stretch:P" or "equalize", P a decimal number spelt in full (an optional
/// sign, digits, point and exponent; no white space, no hexadecimal). Throws
/// std::invalid_argument starting "contrast: " otherwise; P's range is validateColoringOptions's
/// to check.
void parseContrast(std::string_view text, ColoringOptions& options);

}  // namespace fastlic
