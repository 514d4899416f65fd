/*
 * Fits contrast transforms to one picture's intensities through a histogram of 65536
 * intensityLevel levels. stretchBounds finds the values at two percentile ranks by walking the
 * histogram to the level holding each rank and then selecting within that level. fitContrast turns
 * those bounds into a linear stretch, or builds the cumulative equalisation table that contrasted
 * reads back one level at a time.
 */
#include "fastlic/output/intensity_contrast.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace fastlic {

namespace {

constexpr int kLevels = 65536;

// The value of rank `rank` among the finite intensities, given their histogram over levels.
double valueOfRank(std::span<const double> intensity, const std::vector<std::uint32_t>& histogram,
                   long long rank) {
  int level = 0;
  long long below = 0;
  // The loop stops at the first level whose running count exceeds rank. It needs rank to lie in
  // 0..count-1, with histogram counting exactly the finite values of intensity, or it runs past
  // the last level.
  while (below + histogram[static_cast<std::size_t>(level)] <= rank) {
    below += histogram[static_cast<std::size_t>(level)];
    ++level;
  }
  // The levels keep the order of the values, so the rank falls among this level's values.
  std::vector<double> same;
  same.reserve(histogram[static_cast<std::size_t>(level)]);
  // The intensities are scanned a second time for this level's finite values; nth_element then
  // places the (rank - below)-th smallest of them at nth.
  for (const double v : intensity) {
    if (std::isfinite(v) && intensityLevel(v) == level) same.push_back(v);
  }
  const auto nth = same.begin() + (rank - below);
  std::nth_element(same.begin(), nth, same.end());
  return *nth;
}

}  // namespace

int intensityLevel(double intensity) {
  // For example, 1.0 gives 257, and 0.5 gives 128.5, which rounds up to 129. Negative values and
  // NaN fail the next test and give level 0.
  const double v = intensity * 257.0;
  if (!(v > 0.0)) return 0;
  if (v >= 65535.0) return 65535;
  const int whole = static_cast<int>(v);
  return whole + static_cast<int>(v - whole >= 0.5);
}

StretchBounds stretchBounds(std::span<const double> intensity, double percent) {
  std::vector<std::uint32_t> histogram(kLevels, 0);
  long long count = 0;
  for (const double v : intensity) {
    // Infinite intensities are left out along with NaN, so the percentiles come only from finite
    // values.
    if (!std::isfinite(v)) continue;
    ++histogram[static_cast<std::size_t>(intensityLevel(v))];
    ++count;
  }
  StretchBounds bounds;
  bounds.count = count;
  if (count == 0) return bounds;
  const double last = static_cast<double>(count - 1);
  // For example, 101 values with percent 2 give last 100, lowRank floor(2) = 2 and highRank
  // ceil(98) = 98.
  const auto lowRank = static_cast<long long>(std::floor((percent / 100.0) * last));
  const auto highRank = static_cast<long long>(std::ceil(((100.0 - percent) / 100.0) * last));
  bounds.low = valueOfRank(intensity, histogram, std::clamp(lowRank, 0LL, count - 1));
  bounds.high = valueOfRank(intensity, histogram, std::clamp(highRank, 0LL, count - 1));
  return bounds;
}

IntensityContrast fitContrast(std::span<const double> intensity, Contrast kind, double percent) {
  IntensityContrast contrast;
  if (kind == Contrast::kStretch) {
    const StretchBounds bounds = stretchBounds(intensity, percent);
    // Equal bounds, as in a flat picture, would make the scale a division by zero, so such a
    // picture keeps kNone.
    if (bounds.count == 0 || !(bounds.high > bounds.low)) return contrast;
    contrast.kind = Contrast::kStretch;
    contrast.low = bounds.low;
    contrast.scale = 255.0 / (bounds.high - bounds.low);
  } else if (kind == Contrast::kEqualize) {
    std::vector<std::uint32_t> histogram(kLevels, 0);
    long long count = 0;
    for (const double v : intensity) {
      // Unlike the stretch, this skips only NaN: an infinite intensity is counted, at level 0 or
      // 65535.
      if (std::isnan(v)) continue;
      ++histogram[static_cast<std::size_t>(intensityLevel(v))];
      ++count;
    }
    if (count == 0) return contrast;
    contrast.kind = Contrast::kEqualize;
    contrast.levelIntensity.resize(kLevels);
    const auto n = static_cast<double>(count);
    long long atOrBelow = 0;
    for (std::size_t level = 0; level < kLevels; ++level) {
      atOrBelow += histogram[level];
      // The running count makes the table rise with the level, and the top level ends at 255. For
      // example, if half the cells are at level 0, that level maps to 127.5.
      contrast.levelIntensity[level] = static_cast<double>(atOrBelow) * 255.0 / n;
    }
  }
  return contrast;
}

}  // namespace fastlic
