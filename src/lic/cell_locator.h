#pragma once

#include <cstdint>

#include "fastlic/grid/point3d.h"
#include "fastlic/grid/reg_grid.h"

namespace fastlic {

/// The grid's locate with a boundary rule per axis and an optional mask of cells left out. Both
/// axes periodic and no mask is RegGrid::locate itself.
struct CellLocator {
  const RegGrid& grid;
  bool closedRows = false;
  bool closedCols = false;
  const std::uint8_t* mask = nullptr;  // row-major, non-zero = left out; null: none

  /// Where p falls along one axis of size cells: closed, inside when 0 <= p < size as real
  /// numbers (NaN is not), at p truncated; periodic, the wrap-around rule of RegGrid::locate.
  static bool locateAxis(double p, int size, bool closed, int& index) {
    if (closed) {
      if (!(p >= 0.0 && p < static_cast<double>(size))) return false;
      index = static_cast<int>(p);
      return true;
    }
    int truncated = 0;
    if (!truncateToInt(p, truncated)) return false;
    const long long wrapped = (static_cast<long long>(truncated) + size) % size;
    if (wrapped < 0) return false;
    index = static_cast<int>(wrapped);
    return true;
  }

  CellLocation locate(const Point3D& p) const {
    CellLocation at;
    if (!locateAxis(p.x, grid.rows, closedRows, at.i) ||
        !locateAxis(p.y, grid.cols, closedCols, at.j)) {
      return {};
    }
    at.inside = mask == nullptr || mask[static_cast<long long>(at.i) * grid.cols + at.j] == 0;
    return at;
  }

  bool contains(const Point3D& p) const { return locate(p).inside; }

  Vector3D sampleVector(const Point3D& p) const {
    const CellLocation at = locate(p);
    return at.inside ? grid.vectors[at.i][at.j] : Vector3D{};
  }
};

}  // namespace fastlic
