/*
 * Checks that rectilinear or curvilinear node coordinates fit a field's shape and stay within the
 * limits the locating arithmetic needs, and finds their bounding extent. The validation runs in
 * order: x and y present together, at least 2 nodes per axis, the right counts for the layout,
 * finite bounded values, and then, for rectilinear only, strict monotonicity.
 */
#include "fastlic/grid/field_coordinates.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace fastlic {

namespace {

void checkValues(const std::vector<double>& values, const char* name) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    // NaN fails isfinite, so it is rejected here instead of passing the magnitude comparison.
    if (!std::isfinite(values[k]) || std::fabs(values[k]) > kLargestCoordinate) {
      throw std::invalid_argument(std::string(name) + ": value " + std::to_string(k) +
                                  " is not a finite number within +-1e60");
    }
  }
}

void checkMonotone(const std::vector<double>& values, const char* name) {
  // The direction is taken from the first two values, and the size checks in
  // validateFieldCoordinates guarantee that at least two exist.
  const bool increasing = values[1] > values[0];
  for (std::size_t k = 1; k < values.size(); ++k) {
    // The negated comparisons also reject equal neighbours; for example, 1, 2, 2 fails at value 2.
    if (increasing ? !(values[k] > values[k - 1]) : !(values[k] < values[k - 1])) {
      throw std::invalid_argument(std::string(name) +
                                  ": values must be strictly increasing or strictly decreasing "
                                  "(value " +
                                  std::to_string(k) + ")");
    }
  }
}

}  // namespace

void validateFieldCoordinates(const FieldCoordinates& coordinates, int rows, int cols) {
  if (coordinates.x.empty() != coordinates.y.empty()) {
    throw std::invalid_argument(coordinates.x.empty() ? "x: missing, though y is given"
                                                      : "y: missing, though x is given");
  }
  // Empty coordinates mean the index grid, and they pass for any field shape.
  if (coordinates.empty()) return;
  if (rows < 2 || cols < 2) {
    // The axis named is x when there are too few columns, and y otherwise; a 1 x 5 field therefore
    // blames y.
    throw std::invalid_argument(std::string(cols < 2 ? "x" : "y") +
                                ": a field with coordinates needs at least 2 values per axis, "
                                "not a " +
                                std::to_string(rows) + " x " + std::to_string(cols) + " field");
  }
  // These casts come after the size check, so both values are at least 2.
  const auto r = static_cast<std::size_t>(rows);
  const auto c = static_cast<std::size_t>(cols);
  if (coordinates.curvilinear) {
    const std::size_t nodes = r * c;
    if (coordinates.x.size() != nodes) {
      throw std::invalid_argument("x: " + std::to_string(coordinates.x.size()) +
                                  " values, not the field's " + std::to_string(rows) + " x " +
                                  std::to_string(cols));
    }
    if (coordinates.y.size() != nodes) {
      throw std::invalid_argument("y: " + std::to_string(coordinates.y.size()) +
                                  " values, not the field's " + std::to_string(rows) + " x " +
                                  std::to_string(cols));
    }
  } else {
    if (coordinates.x.size() != c) {
      throw std::invalid_argument("x: " + std::to_string(coordinates.x.size()) +
                                  " values, not one per column (" + std::to_string(cols) + ")");
    }
    if (coordinates.y.size() != r) {
      throw std::invalid_argument("y: " + std::to_string(coordinates.y.size()) +
                                  " values, not one per row (" + std::to_string(rows) + ")");
    }
  }
  checkValues(coordinates.x, "x");
  checkValues(coordinates.y, "y");
  // Curvilinear nodes may lie in any order, so only rectilinear axes have to be monotone.
  if (!coordinates.curvilinear) {
    checkMonotone(coordinates.x, "x");
    checkMonotone(coordinates.y, "y");
  }
}

Extent coordinateExtent(const FieldCoordinates& coordinates) {
  // This works for both layouts because every node's x and y appear in the vectors; both ranges
  // must be non-empty.
  const auto [xLo, xHi] = std::minmax_element(coordinates.x.begin(), coordinates.x.end());
  const auto [yLo, yHi] = std::minmax_element(coordinates.y.begin(), coordinates.y.end());
  return {*xLo, *xHi, *yLo, *yHi};
}

}  // namespace fastlic
