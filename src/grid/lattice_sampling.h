#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fastlic/grid/lattice_locator.h"
#include "fastlic/grid/picture_frame.h"
#include "fastlic/grid/reg_grid.h"
#include "fastlic/grid/vector3d.h"

namespace fastlic {

/// A field on its own nodes, rows x cols, row-major: each vector's x is u (along the field's x)
/// and its y is v (along y); mask, when not empty, flags the nodes without data (non-zero).
struct NodeField {
  int rows = 0;
  int cols = 0;
  std::span<const Vector3D> vectors;
  std::span<const std::uint8_t> mask;
};

/// Which pixels of a field sampled onto a picture's lattice have no data.
struct LatticeSamples {
  int rows = 0;
  int cols = 0;
  /// Every pixel's flag, row-major: 1 where it is outside, a node of its quad is masked or has a
  /// non-finite u or v, or its lattice components are not finite.
  std::vector<std::uint8_t> mask;
  std::size_t masked = 0;
};

/// Bilinear interpolation within a quad, in this order:
/// (1 - s) * ((1 - t) * f00 + t * f01) + s * ((1 - t) * f10 + t * f11).
inline double interpolateQuad(double f00, double f01, double f10, double f11, double s, double t) {
  return (1.0 - s) * ((1.0 - t) * f00 + t * f01) + s * ((1.0 - t) * f10 + t * f11);
}

/// Samples field at every pixel of frame located by locator (built for the field's coordinates
/// and frame): each pixel's interpolated (u, v, 0) into picture's vectors (frame's shape), which
/// the colouring by magnitude reads, (0, 0, 0) where the pixel is masked. Throws std::bad_alloc.
LatticeSamples sampleField(const LatticeLocator& locator, const PictureFrame& frame,
                           const NodeField& field, RegGrid& picture);

/// Turns the (u, v, 0) that sampleField wrote into picture into every pixel's lattice vector:
/// down the picture -(v / dy), across it u / dx, zero where the pixel is masked.
void writeLatticeVectors(const LatticeSamples& samples, const PictureFrame& frame,
                         RegGrid& picture);

/// A scalar on the field's nodes (row-major, cols per row) sampled at every pixel: bilinear within
/// the pixel's quad whatever the nodes hold, NaN outside. Throws std::bad_alloc.
std::vector<double> sampleScalar(const LatticeLocator& locator, const PictureFrame& frame, int cols,
                                 std::span<const double> scalar);

}  // namespace fastlic
