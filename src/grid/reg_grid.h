#pragma once

#include <cstddef>
#include <memory>

#include "fastlic/grid/plane.h"
#include "fastlic/grid/point3d.h"
#include "fastlic/grid/vector3d.h"

namespace fastlic {

class RunBuffer;

/// Releases a grid's memory; defined where RunBuffer is, which the grid's users need not see.
struct RunBufferRelease {
  void operator()(RunBuffer* buffer) const;
};

/// Where a position falls: the wrapped cell (i, j), valid only when inside is true.
struct CellLocation {
  bool inside = false;
  int i = 0;
  int j = 0;
};

/// A regular grid of rows x cols cells, each with a field vector, a noise texture value, a hit
/// count and an accumulated intensity. A position's x selects the row and its y the column.
struct RegGrid {
  /// A grid with every plane zero. Throws std::invalid_argument unless both sizes are at least 1,
  /// std::length_error when the cells, with room for the engine's margins, would not fit int
  /// indices (see fits), and std::bad_alloc when the memory cannot be had.
  RegGrid(int rows, int cols);

  /// Cells of margin on every side that the engine's lookup tables may add to a grid; every cell
  /// index of such a table still fits an int.
  static constexpr int kIndexMargin = 32;

  /// Whether a grid of rows x cols can be built: both at least 1, and (rows + 2 margins) x
  /// (cols + 2 margins) cells indexable by int.
  static bool fits(long long rows, long long cols);

  int rows;
  int cols;
  Plane<Vector3D> vectors;
  Plane<int> hits;
  Plane<int> texture;
  Plane<double> accum;
  /// Texture values as doubles, sampled as they are: an empty plane (no data, size 0) until
  /// useRealTexture() is called, and from then on what sampleTexture and the LIC pass read
  /// instead of texture. Integer textures need none of it: every int converts exactly.
  Plane<double> realTexture{nullptr, 0, 0};

  /// Gives the grid its realTexture, each cell starting at its integer texture value; a second
  /// call keeps the values already there. Throws std::bad_alloc.
  void useRealTexture();

  /// Whether the texture is the realTexture plane.
  bool hasRealTexture() const { return realTexture.data() != nullptr; }

  /// The cell a position falls in: each coordinate truncated toward zero, then (t + size) rem size
  /// with the remainder's sign following the dividend, so one grid size of wrap-around either way
  /// and a negative remainder is outside. NaN, infinities and coordinates whose truncation does
  /// not fit an int are outside. z is ignored.
  CellLocation locate(const Point3D& p) const;

  /// The wrap-around rule of locate on already truncated coordinates.
  CellLocation locateTruncated(int tx, int ty) const;

  /// Whether locate(p) is inside.
  bool contains(const Point3D& p) const;

  /// The vector of the located cell, or (0, 0, 0) outside.
  Vector3D sampleVector(const Point3D& p) const;

  /// The texture value of the located cell as a double (realTexture's where the grid has it), or
  /// 0.0 outside.
  double sampleTexture(const Point3D& p) const;

 private:
  // The one zeroed block that holds all four planes, and where each plane starts in it.
  struct Storage;
  static Storage allocate(int rows, int cols);
  RegGrid(int rows, int cols, Storage storage);

  using Block = std::unique_ptr<RunBuffer, RunBufferRelease>;
  Block storage_;             // the planes view it; moving the grid keeps the block where it is
  Block realTextureStorage_;  // only for grids whose texture is real
};

/// The grid of the run in progress; empty outside a run. The tracer and the LIC pass read it.
extern RegGrid* CurrentGrid;

/// The truncation toward zero of x, or false when x is NaN or its truncation does not fit an int.
bool truncateToInt(double x, int& truncated);

}  // namespace fastlic
