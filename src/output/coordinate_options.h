#pragma once

#include <optional>

#include "fastlic/grid/field_coordinates.h"
#include "fastlic/lic/lic_parameters.h"

namespace fastlic {

/// How a field on its own coordinates becomes a picture: where its nodes lie, the picture's
/// lattice, and the boundary the LIC pass then takes. Without coordinates none of it applies and
/// the field is the picture's index grid.
struct CoordinateOptions {
  /// The nodes' coordinates; empty for the index grid.
  FieldCoordinates coordinates;
  /// The picture's rows and columns; 0 takes the field's.
  int rows = 0;
  int cols = 0;
  /// The picture's extent; unset takes the smallest and largest node coordinates.
  std::optional<Extent> extent;
  /// Used instead of the LIC parameters' boundaries: a picture of a region has edges.
  LicBoundary rowBoundary = LicBoundary::kClosed;
  LicBoundary colBoundary = LicBoundary::kClosed;

  /// Whether the field has coordinates.
  bool active() const { return !coordinates.empty(); }
};

}  // namespace fastlic
