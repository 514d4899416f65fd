#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fastlic/grid/field_coordinates.h"
#include "fastlic/grid/picture_frame.h"
#include "fastlic/grid/quad_inversion.h"

namespace fastlic {

/// Where a pixel's centre falls in the field: quad (i, j) at (s, t), s down the field's rows and
/// t across its columns; i is -1 when the centre is outside.
struct PixelLocation {
  int i = -1;
  int j = -1;
  double s = 0.0;
  double t = 0.0;

  bool inside() const { return i >= 0; }
};

/// Locates the pixels of a picture in a field on its own coordinates. Rectilinear: the largest
/// node index at or before the centre on each axis. Curvilinear: the first quad in row-major
/// order whose bilinear inversion accepts the centre, found through an index of the quads'
/// widened bounding boxes that gives the same quad as trying every one in order.
class LatticeLocator {
 public:
  /// Needs coordinates valid for a fieldRows x fieldCols field and a valid frame; keeps no
  /// reference to either. Throws std::bad_alloc.
  LatticeLocator(const FieldCoordinates& coordinates, int fieldRows, int fieldCols,
                 const PictureFrame& frame);

  /// The locations of row r's pixels, frame.cols of them, into row.
  void locateRow(int r, std::span<PixelLocation> row) const;

  /// The location of pixel (r, c).
  PixelLocation locate(int r, int c) const;

  /// The bytes of memory the locator holds.
  std::size_t bytes() const;

 private:
  struct AxisPosition {
    int index = -1;
    double fraction = 0.0;
  };
  static std::vector<AxisPosition> locateAxis(const std::vector<double>& nodes,
                                              const std::vector<double>& centres);
  void buildQuadIndex();
  PixelLocation locateCurvilinear(int r, int c) const;

  bool curvilinear_;
  int fieldRows_;
  int fieldCols_;
  PictureFrame frame_;
  std::vector<double> centresX_;  // per column
  std::vector<double> centresY_;  // per row
  // Rectilinear: each column's (j, t) and each row's (i, s).
  std::vector<AxisPosition> columns_;
  std::vector<AxisPosition> rows_;
  // Curvilinear: the nodes, each quad's widened bounding box, and per bin of kBinSide x kBinSide
  // pixels the quads whose box meets a centre of the bin, in row-major order.
  std::vector<PlanePoint> nodes_;
  std::vector<double> boxes_;  // per quad: x min, x max, y min, y max
  int binSide_ = 8;
  int binRows_ = 0;
  int binCols_ = 0;
  std::vector<std::size_t> binStart_;
  std::vector<std::uint32_t> binQuads_;
};

}  // namespace fastlic
