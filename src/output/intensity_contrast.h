#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "fastlic/output/coloring_options.h"

namespace fastlic {

/// The 16-bit level of an intensity on the 0-255 scale: intensity * 257 (= 65535 / 255, so one
/// rounding), rounded with halves away from zero and clamped to 0..65535; NaN gives 0. It orders
/// the intensities as they are ordered, and it is the sample of the 16-bit grey picture.
int intensityLevel(double intensity);

/// The intensities at the two percentile ranks of a stretch. Of the n finite intensities in
/// ascending order a[0..n-1], low = a[floor((p / 100) * (n - 1))] and
/// high = a[ceil(((100 - p) / 100) * (n - 1))], each product in doubles. count is n; with n = 0
/// both are 0.
struct StretchBounds {
  double low = 0.0;
  double high = 0.0;
  long long count = 0;
};

/// The stretch bounds of the intensities (NaN and infinite cells left out) for p in 0..50. Linear
/// time: a histogram of intensityLevel finds the level holding each rank, and a selection among
/// that level's intensities the value.
StretchBounds stretchBounds(std::span<const double> intensity, double percent);

/// A contrast transform fitted to one picture's intensities.
struct IntensityContrast {
  Contrast kind = Contrast::kNone;
  /// kStretch: (intensity - low) * scale, clamped to 0..255, with scale = 255 / (high - low).
  double low = 0.0;
  double scale = 1.0;
  /// kEqualize: the new intensity of each 16-bit level, 255 * (cells at or below it) / n as
  /// doubles ((count * 255) / n), n the count of cells that are not NaN.
  std::vector<double> levelIntensity;
};

/// The transform kind asks for, fitted to the intensities. A stretch whose bounds are equal, or
/// any transform over no cell to fit it to, leaves the intensities as they are (kNone).
IntensityContrast fitContrast(std::span<const double> intensity, Contrast kind, double percent);

/// The transformed intensity of a cell that is not NaN.
inline double contrasted(const IntensityContrast& contrast, double intensity) {
  switch (contrast.kind) {
    case Contrast::kStretch: {
      const double v = (intensity - contrast.low) * contrast.scale;
      if (v < 0.0) return 0.0;
      if (v > 255.0) return 255.0;
      return v;
    }
    case Contrast::kEqualize:
      return contrast.levelIntensity[static_cast<std::size_t>(intensityLevel(intensity))];
    case Contrast::kNone:
      break;
  }
  return intensity;
}

}  // namespace fastlic
