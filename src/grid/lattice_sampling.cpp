/*
 * Samples a node field onto a picture's pixel lattice, using the per-row locations a
 * LatticeLocator gives. sampleField interpolates each usable pixel's (u, v) within its quad and
 * writes it into the picture; every other pixel is flagged in the mask, counted and set to zero.
 * writeLatticeVectors must run after it on the same picture, since it reads back those (u, v) and
 * divides them by the pixel sizes. sampleScalar uses the same locations for a scalar and leaves
 * NaN outside the field.
 */
#include "fastlic/grid/lattice_sampling.h"

#include <cmath>
#include <limits>

namespace fastlic {

namespace {

// Whether value / size is finite, for a finite value and a positive size: a product decides
// nearly every case without the division. When size * 2^1000 overflows, the quotient is at most
// the largest double over 2^23 or so; otherwise below that product the quotient is below 2^1001.
bool finiteQuotient(double value, double size) {
  constexpr double kFar = 0x1p1000;
  if (std::fabs(value) < size * kFar) return true;
  // Reached only when |value| is at least size * 2^1000 and that product is finite, so the
  // division itself decides.
  return std::isfinite(value / size);
}

}  // namespace

LatticeSamples sampleField(const LatticeLocator& locator, const PictureFrame& frame,
                           const NodeField& field, RegGrid& picture) {
  LatticeSamples samples;
  samples.rows = frame.rows;
  samples.cols = frame.cols;
  const std::size_t pixels =
      static_cast<std::size_t>(frame.rows) * static_cast<std::size_t>(frame.cols);
  Vector3D* vectors = picture.vectors.data();
  samples.mask.assign(pixels, 0);
  const double dx = pixelWidth(frame);
  const double dy = pixelHeight(frame);
  const auto cols = static_cast<std::size_t>(field.cols);
  // A node counts only when it is unmasked (an empty mask masks none) and both its u and v are
  // finite; z is never read.
  const auto nodeUsable = [&](std::size_t n) {
    if (!field.mask.empty() && field.mask[n] != 0) return false;
    return std::isfinite(field.vectors[n].x) && std::isfinite(field.vectors[n].y);
  };
  // One buffer of locations is reused for every row, so locating costs no allocation per row.
  std::vector<PixelLocation> row(static_cast<std::size_t>(frame.cols));
  for (int r = 0; r < frame.rows; ++r) {
    locator.locateRow(r, row);
    for (int c = 0; c < frame.cols; ++c) {
      const std::size_t p = static_cast<std::size_t>(r) * frame.cols + c;
      const PixelLocation& at = row[c];
      bool usable = at.inside();
      double u = 0.0;
      double v = 0.0;
      if (usable) {
        // n00 is corner (i, j); n00 + 1, n10 and n10 + 1 are (i, j + 1), (i + 1, j) and (i + 1, j
        // + 1), matching interpolateQuad's f01, f10 and f11 with s down rows and t across columns.
        const std::size_t n00 = static_cast<std::size_t>(at.i) * cols + at.j;
        const std::size_t n10 = n00 + cols;
        usable = nodeUsable(n00) && nodeUsable(n00 + 1) && nodeUsable(n10) && nodeUsable(n10 + 1);
        if (usable) {
          const Vector3D* f = field.vectors.data();
          u = interpolateQuad(f[n00].x, f[n00 + 1].x, f[n10].x, f[n10 + 1].x, at.s, at.t);
          v = interpolateQuad(f[n00].y, f[n00 + 1].y, f[n10].y, f[n10 + 1].y, at.s, at.t);
          // These are the same quotients that writeLatticeVectors computes, so every pixel left
          // unmasked here yields a finite lattice vector there.
          usable = std::isfinite(u) && std::isfinite(v) && finiteQuotient(v, dy) &&
                   finiteQuotient(u, dx);
        }
      }
      // Every pixel is written, masked ones with (0, 0, 0), and the mask and count stay in step.
      if (!usable) {
        samples.mask[p] = 1;
        ++samples.masked;
        u = 0.0;
        v = 0.0;
      }
      vectors[p] = {u, v, 0.0};
    }
  }
  return samples;
}

void writeLatticeVectors(const LatticeSamples& samples, const PictureFrame& frame,
                         RegGrid& picture) {
  const double dx = pixelWidth(frame);
  const double dy = pixelHeight(frame);
  Vector3D* vectors = picture.vectors.data();
  // The mask has frame.rows x frame.cols entries, so picture must hold at least that many vectors.
  for (std::size_t p = 0; p < samples.mask.size(); ++p) {
    // Zero, not the -0.0 that -(0 / dy) would give.
    if (samples.mask[p] != 0) {
      vectors[p] = {};
      continue;
    }
    const double u = vectors[p].x;
    const double v = vectors[p].y;
    // Row 0 is the top (largest y), so a positive v moves toward smaller row numbers: v = 2 with
    // dy = 0.5 gives -4 rows per unit.
    vectors[p] = {-(v / dy), u / dx, 0.0};
  }
}

std::vector<double> sampleScalar(const LatticeLocator& locator, const PictureFrame& frame, int cols,
                                 std::span<const double> scalar) {
  // NaN marks pixels whose centre lies outside the field; no mask is made, and non-finite node
  // values pass through the interpolation as they are.
  std::vector<double> values(
      static_cast<std::size_t>(frame.rows) * static_cast<std::size_t>(frame.cols),
      std::numeric_limits<double>::quiet_NaN());
  const auto width = static_cast<std::size_t>(cols);
  std::vector<PixelLocation> row(static_cast<std::size_t>(frame.cols));
  for (int r = 0; r < frame.rows; ++r) {
    locator.locateRow(r, row);
    for (int c = 0; c < frame.cols; ++c) {
      const PixelLocation& at = row[c];
      if (!at.inside()) continue;
      const std::size_t n00 = static_cast<std::size_t>(at.i) * width + at.j;
      const std::size_t n10 = n00 + width;
      values[static_cast<std::size_t>(r) * frame.cols + c] =
          interpolateQuad(scalar[n00], scalar[n00 + 1], scalar[n10], scalar[n10 + 1], at.s, at.t);
    }
  }
  return values;
}

}  // namespace fastlic
