#include "fastlic/grid/lattice_locator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <utility>

namespace fastlic {

LatticeLocator::LatticeLocator(const FieldCoordinates& coordinates, int fieldRows, int fieldCols,
                               const PictureFrame& frame)
    : curvilinear_(coordinates.curvilinear),
      fieldRows_(fieldRows),
      fieldCols_(fieldCols),
      frame_(frame) {
  const double dx = pixelWidth(frame);
  const double dy = pixelHeight(frame);
  centresX_.resize(static_cast<std::size_t>(frame.cols));
  for (int c = 0; c < frame.cols; ++c) centresX_[c] = pixelCentreX(frame, dx, c);
  centresY_.resize(static_cast<std::size_t>(frame.rows));
  for (int r = 0; r < frame.rows; ++r) centresY_[r] = pixelCentreY(frame, dy, r);
  if (!curvilinear_) {
    columns_ = locateAxis(coordinates.x, centresX_);
    rows_ = locateAxis(coordinates.y, centresY_);
    return;
  }
  nodes_.resize(coordinates.x.size());
  for (std::size_t k = 0; k < nodes_.size(); ++k) nodes_[k] = {coordinates.x[k], coordinates.y[k]};
  buildQuadIndex();
}

std::vector<LatticeLocator::AxisPosition> LatticeLocator::locateAxis(
    const std::vector<double>& nodes, const std::vector<double>& centres) {
  std::vector<AxisPosition> positions(centres.size());
  const bool increasing = nodes[1] > nodes[0];
  const auto first = nodes.begin();
  const auto beforeLast = nodes.end() - 1;
  for (std::size_t k = 0; k < centres.size(); ++k) {
    const double p = centres[k];
    std::ptrdiff_t index = 0;
    if (increasing) {
      if (p < nodes.front() || p > nodes.back()) continue;
      index = std::upper_bound(first, beforeLast, p) - first - 1;
    } else {
      if (p > nodes.front() || p < nodes.back()) continue;
      index = std::upper_bound(first, beforeLast, p, std::greater<>()) - first - 1;
    }
    const auto j = static_cast<std::size_t>(index);
    positions[k] = {static_cast<int>(index), (p - nodes[j]) / (nodes[j + 1] - nodes[j])};
  }
  return positions;
}

namespace {

// Pixel columns and rows, first to last, of the centres in a rectangle; empty when first > last.
struct PixelRange {
  int c0 = 0;
  int c1 = -1;
  int r0 = 0;
  int r1 = -1;

  bool empty() const { return c0 > c1 || r0 > r1; }
};

PixelRange centresWithin(const std::vector<double>& centresX, const std::vector<double>& centresY,
                         double x0, double x1, double y0, double y1) {
  PixelRange range;
  range.c0 =
      static_cast<int>(std::lower_bound(centresX.begin(), centresX.end(), x0) - centresX.begin());
  range.c1 =
      static_cast<int>(std::upper_bound(centresX.begin(), centresX.end(), x1) - centresX.begin()) -
      1;
  // Centres of rows fall as r grows.
  range.r0 = static_cast<int>(
      std::lower_bound(centresY.begin(), centresY.end(), y1, std::greater<>()) - centresY.begin());
  range.r1 =
      static_cast<int>(std::upper_bound(centresY.begin(), centresY.end(), y0, std::greater<>()) -
                       centresY.begin()) -
      1;
  return range;
}

// The smallest length of e + g s for s within the tolerance of [0, 1]: the direction along t at s.
double smallestAcross(PlanePoint e, PlanePoint g) {
  const double gg = g.x * g.x + g.y * g.y;
  double s = 0.0;
  if (gg > 0.0) {
    s = std::clamp(-(e.x * g.x + e.y * g.y) / gg, -kQuadTolerance, 1.0 + kQuadTolerance);
  }
  return std::hypot(e.x + g.x * s, e.y + g.y * s);
}

}  // namespace

void LatticeLocator::buildQuadIndex() {
  const int quadRows = fieldRows_ - 1;
  const int quadCols = fieldCols_ - 1;
  const std::size_t quads = static_cast<std::size_t>(quadRows) * static_cast<std::size_t>(quadCols);
  // Each quad's box is widened by a 64th of its larger side. Where the direction along t stays
  // longer than a hundredth of that side, the tolerance and the rounding of the inversion move an
  // accepted centre by far less than that from the corners' hull (the residual of the quadratic
  // is divided by at least that length), so a centre outside the box is never accepted. Where it
  // nearly vanishes, t divides two nearly vanishing numbers and any centre within a hundredth of
  // the side of the x or y range of the edge from a to c may be accepted, however far along the
  // other axis: such a quad also takes those two strips, widened by a quarter of the side, and has
  // no box to pass centres over.
  constexpr double kBoxMargin = 1.0 / 64.0;
  constexpr double kStripMargin = 0.25;
  boxes_.resize(4 * quads);
  std::vector<PixelRange> ranges(3 * quads);
  const double everywhere = std::numeric_limits<double>::infinity();
  for (int i = 0; i < quadRows; ++i) {
    for (int j = 0; j < quadCols; ++j) {
      const std::size_t q = static_cast<std::size_t>(i) * quadCols + j;
      const std::size_t n = static_cast<std::size_t>(i) * fieldCols_ + j;
      const PlanePoint a = nodes_[n];
      const PlanePoint b = nodes_[n + 1];
      const PlanePoint c = nodes_[n + fieldCols_];
      const PlanePoint d = nodes_[n + fieldCols_ + 1];
      const double x0 = std::min({a.x, b.x, c.x, d.x});
      const double x1 = std::max({a.x, b.x, c.x, d.x});
      const double y0 = std::min({a.y, b.y, c.y, d.y});
      const double y1 = std::max({a.y, b.y, c.y, d.y});
      const double side = std::max(x1 - x0, y1 - y0);
      const double margin = kBoxMargin * side;
      ranges[3 * q] =
          centresWithin(centresX_, centresY_, x0 - margin, x1 + margin, y0 - margin, y1 + margin);
      double* box = &boxes_[4 * q];
      const PlanePoint e{b.x - a.x, b.y - a.y};
      const PlanePoint g{((a.x - b.x) - c.x) + d.x, ((a.y - b.y) - c.y) + d.y};
      if (smallestAcross(e, g) >= 0.01 * side) {
        box[0] = x0 - margin;
        box[1] = x1 + margin;
        box[2] = y0 - margin;
        box[3] = y1 + margin;
        continue;
      }
      box[0] = -everywhere;
      box[1] = everywhere;
      box[2] = -everywhere;
      box[3] = everywhere;
      const double strip = kStripMargin * side;
      const double ex0 = std::min(a.x, c.x) - strip;
      const double ex1 = std::max(a.x, c.x) + strip;
      const double ey0 = std::min(a.y, c.y) - strip;
      const double ey1 = std::max(a.y, c.y) + strip;
      ranges[3 * q + 1] = centresWithin(centresX_, centresY_, ex0, ex1, -everywhere, everywhere);
      ranges[3 * q + 2] = centresWithin(centresX_, centresY_, -everywhere, everywhere, ey0, ey1);
    }
  }
  // Visits each bin that one of quad q's rectangles meets, once, in order.
  const auto eachBin = [&](std::size_t q, int side, auto&& visit) {
    const PixelRange* rects = &ranges[3 * q];
    int rowFirst = std::numeric_limits<int>::max();
    int rowLast = -1;
    for (int k = 0; k < 3; ++k) {
      if (rects[k].empty()) continue;
      rowFirst = std::min(rowFirst, rects[k].r0 / side);
      rowLast = std::max(rowLast, rects[k].r1 / side);
    }
    for (int br = rowFirst; br <= rowLast; ++br) {
      std::pair<int, int> spans[3];
      int count = 0;
      for (int k = 0; k < 3; ++k) {
        const PixelRange& rect = rects[k];
        if (rect.empty() || br < rect.r0 / side || br > rect.r1 / side) continue;
        spans[count++] = {rect.c0 / side, rect.c1 / side};
      }
      // At most three spans: sorted in place, as std::sort would, without the library call that
      // GCC's bounds analysis misreads in the instrumented builds.
      for (int a = 1; a < count; ++a) {
        for (int b = a; b > 0 && spans[b] < spans[b - 1]; --b) std::swap(spans[b], spans[b - 1]);
      }
      int next = 0;
      for (int k = 0; k < count; ++k) {
        for (int bc = std::max(next, spans[k].first); bc <= spans[k].second; ++bc) visit(br, bc);
        next = std::max(next, spans[k].second + 1);
      }
    }
  };
  // Larger bins where quads span many: the lists stay within a pixel's and a few quads' entries.
  const std::size_t pixels =
      static_cast<std::size_t>(frame_.rows) * static_cast<std::size_t>(frame_.cols);
  const std::size_t budget = pixels + 4 * quads;
  const int largestSide = std::max(frame_.rows, frame_.cols);
  for (binSide_ = 8;; binSide_ *= 2) {
    std::size_t entries = 0;
    for (std::size_t q = 0; q < quads && entries <= budget; ++q) {
      eachBin(q, binSide_, [&](int, int) { ++entries; });
    }
    if (entries <= budget || binSide_ >= largestSide) break;
  }
  binRows_ = (frame_.rows + binSide_ - 1) / binSide_;
  binCols_ = (frame_.cols + binSide_ - 1) / binSide_;
  const std::size_t bins = static_cast<std::size_t>(binRows_) * static_cast<std::size_t>(binCols_);
  binStart_.assign(bins + 1, 0);
  const auto binOf = [&](int br, int bc) { return static_cast<std::size_t>(br) * binCols_ + bc; };
  for (std::size_t q = 0; q < quads; ++q) {
    eachBin(q, binSide_, [&](int br, int bc) { ++binStart_[binOf(br, bc) + 1]; });
  }
  for (std::size_t b = 0; b < bins; ++b) binStart_[b + 1] += binStart_[b];
  binQuads_.resize(binStart_[bins]);
  std::vector<std::size_t> next(binStart_.begin(), binStart_.end() - 1);
  // Quads go in in row-major order, so every bin's list is in it too.
  for (std::size_t q = 0; q < quads; ++q) {
    eachBin(q, binSide_, [&](int br, int bc) {
      binQuads_[next[binOf(br, bc)]++] = static_cast<std::uint32_t>(q);
    });
  }
}

PixelLocation LatticeLocator::locateCurvilinear(int r, int c) const {
  const PlanePoint p{centresX_[c], centresY_[r]};
  const std::size_t bin = static_cast<std::size_t>(r / binSide_) * binCols_ + c / binSide_;
  const int quadCols = fieldCols_ - 1;
  for (std::size_t k = binStart_[bin]; k < binStart_[bin + 1]; ++k) {
    const std::uint32_t q = binQuads_[k];
    const double* box = &boxes_[4 * static_cast<std::size_t>(q)];
    if (p.x < box[0] || p.x > box[1] || p.y < box[2] || p.y > box[3]) continue;
    const int i = static_cast<int>(q / static_cast<std::uint32_t>(quadCols));
    const int j = static_cast<int>(q % static_cast<std::uint32_t>(quadCols));
    const std::size_t a = static_cast<std::size_t>(i) * fieldCols_ + j;
    QuadPosition position;
    if (invertQuad(nodes_[a], nodes_[a + 1], nodes_[a + fieldCols_], nodes_[a + fieldCols_ + 1], p,
                   position)) {
      return {i, j, position.s, position.t};
    }
  }
  return {};
}

PixelLocation LatticeLocator::locate(int r, int c) const {
  if (curvilinear_) return locateCurvilinear(r, c);
  const AxisPosition& row = rows_[r];
  const AxisPosition& column = columns_[c];
  if (row.index < 0 || column.index < 0) return {};
  return {row.index, column.index, row.fraction, column.fraction};
}

std::size_t LatticeLocator::bytes() const {
  return centresX_.capacity() * sizeof(double) + centresY_.capacity() * sizeof(double) +
         (columns_.capacity() + rows_.capacity()) * sizeof(AxisPosition) +
         nodes_.capacity() * sizeof(PlanePoint) + boxes_.capacity() * sizeof(double) +
         binStart_.capacity() * sizeof(std::size_t) + binQuads_.capacity() * sizeof(std::uint32_t);
}

void LatticeLocator::locateRow(int r, std::span<PixelLocation> row) const {
  for (int c = 0; c < frame_.cols; ++c) row[c] = locate(r, c);
}

}  // namespace fastlic
