/*
 * Scans every grid cell for the largest length of its (x, y); starting at 0 with a strict >
 * comparison, NaN lengths never win.
 */
#include "fastlic/grid/magnitude.h"

#include <cmath>

namespace fastlic {

double largestMagnitude(const RegGrid& grid) {
  double largest = 0.0;
  for (int i = 0; i < grid.rows; ++i) {
    const Vector3D* row = grid.vectors[i];
    for (int j = 0; j < grid.cols; ++j) {
      const double m = std::sqrt(row[j].x * row[j].x + row[j].y * row[j].y);
      if (m > largest) largest = m;
    }
  }
  return largest;
}

}  // namespace fastlic
