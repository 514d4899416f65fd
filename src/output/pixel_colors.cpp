/*
 * Turns one grid row into RGB bytes: the magnitude colour of each cell is darkened by that cell's
 * LIC intensity.
 */
#include "fastlic/output/pixel_colors.h"

#include <cmath>

namespace fastlic {

void colorRow(const RegGrid& grid, int i, double maxMagnitude, const ColorMap& colors,
              std::uint8_t* rgb) {
  const Vector3D* vectors = grid.vectors[i];
  const double* accum = grid.accum[i];
  // The reciprocal is taken once, as the intensity is accum * (1 / 255).
  const double inverse255 = 1.0 / 255.0;
  for (int j = 0; j < grid.cols; ++j) {
    const double s = accum[j] * inverse255;
    // A maxMagnitude of 0 gives NaN for a zero vector and infinity for any other vector. Both
    // cases are coloured as magnitude 0.
    double x = length(vectors[j]) / maxMagnitude;
    if (!std::isfinite(x)) x = 0.0;
    // An accum of 255 keeps the full colour, and 127.5 halves each channel before rounding.
    const Point3D p = scaled(colorAt(colors, x), s);
    *rgb++ = static_cast<std::uint8_t>(channelValue(p.x));
    *rgb++ = static_cast<std::uint8_t>(channelValue(p.y));
    *rgb++ = static_cast<std::uint8_t>(channelValue(p.z));
  }
}

}  // namespace fastlic
