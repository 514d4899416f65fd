#pragma once

#include <vector>

namespace fastlic {

/// A rectangle of the plane in the field's own coordinates: x from xLo to xHi, y from yLo to yHi.
struct Extent {
  double xLo = 0.0;
  double xHi = 0.0;
  double yLo = 0.0;
  double yHi = 0.0;
};

/// Where a rows x cols field's nodes lie. Empty for an index grid. Rectilinear: x holds one value
/// per column and y one per row. Curvilinear: x and y hold every node's coordinates, row-major.
/// The field's components are then physical: the first along x, the second along y.
struct FieldCoordinates {
  std::vector<double> x;
  std::vector<double> y;
  bool curvilinear = false;

  /// Whether the field is on the index grid (no coordinates).
  bool empty() const { return x.empty() && y.empty(); }
};

/// The largest magnitude a coordinate or extent value may have: within it no product of the
/// locating arithmetic overflows or underflows.
inline constexpr double kLargestCoordinate = 1e60;

/// The smallest width and height of an extent.
inline constexpr double kSmallestExtent = 1e-60;

/// Throws std::invalid_argument naming x or y when coordinates cannot place a rows x cols field:
/// the wrong number of values, fewer than 2 per axis, a value that is not finite or beyond
/// kLargestCoordinate, or (rectilinear) values not strictly increasing or strictly decreasing.
void validateFieldCoordinates(const FieldCoordinates& coordinates, int rows, int cols);

/// The smallest and largest x and y over all nodes of valid, non-empty coordinates.
Extent coordinateExtent(const FieldCoordinates& coordinates);

}  // namespace fastlic
