#include "fastlic/lic/flow_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace fastlic {

namespace {

std::size_t tableSize(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

std::size_t cellsOffset(int width, int height) {
  return alignedOffset(2 * tableSize(width, height) * sizeof(double));
}

std::size_t zPairsOffset(int width, int height) {
  return alignedOffset(cellsOffset(width, height) + tableSize(width, height) * sizeof(int));
}

// Whether some cell that is not left out has a vector with a z component.
bool anyZ(const RegGrid& grid, const std::uint8_t* mask) {
  const Vector3D* vectors = grid.vectors.data();
  for (std::size_t c = 0; c < grid.vectors.size(); ++c)
    if (vectors[c].z != 0.0 && (mask == nullptr || mask[c] == 0)) return true;
  return false;
}

}  // namespace

int FlowTable::marginFor(int steps, double step) {
  // A seed lies half a cell inside the grid, so a point reach from it truncates to at most
  // reach + 0.5 cells beyond the edge; one cell more allows for the rounding of normalised
  // lengths, and the sink ring is the outermost.
  const double reach = static_cast<double>(steps) * step;
  if (!(reach < 1e7)) return 0;
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): truncation, as the lookup itself truncates
  return std::max(kMargin, static_cast<int>(reach + 0.5) + 2);
}

bool FlowTable::fits(int rows, int cols, int margin) {
  if (margin < kMargin) return false;
  const long long height = rows + 2LL * margin;
  const long long width = cols + 2LL * margin;
  // Twice the fixed picture's table, or 2^21 entries (about 40 MB) where that is more; the fixed
  // picture's own table always fits, since the grid fits RegGrid's margins.
  const long long fixedPicture = (rows + 2LL * kMargin) * (cols + 2LL * kMargin);
  const long long affordable = std::max(2 * fixedPicture, 1LL << 21);
  if (height > affordable || width > affordable) return false;  // no overflow below
  return height * width <= affordable && height * width <= std::numeric_limits<int>::max();
}

FlowTable::FlowTable(const RegGrid& grid, int threads) : FlowTable(grid, threads, Layout{}) {}

FlowTable::FlowTable(const RegGrid& grid, const Layout& layout, Shape)
    : grid_(grid),
      layout_(layout),
      margin_(layout.margin),
      width_(grid.cols + 2 * margin_),
      height_(grid.rows + 2 * margin_),
      origin_(margin_ * width_ + margin_) {
  FASTLIC_DCHECK(margin_ >= kMargin);
}

FlowTable::FlowTable(const RegGrid& grid, int threads, const Layout& layout)
    : FlowTable(grid, layout, Shape{}) {
  fillOwnBlock(grid, threads, layout.zPairs && anyZ(grid, layout.mask));
}

FlowTable::FlowTable(RegGrid& grid, int threads, const Layout& layout, InVectors)
    : FlowTable(grid, layout, Shape{}) {
  const bool withZ = layout.zPairs && anyZ(grid, layout.mask);
  if (withZ || !fitsInVectors(grid, layout)) {
    fillOwnBlock(grid, threads, withZ);
    return;
  }
  setBlock(reinterpret_cast<std::byte*>(grid.vectors.data()), false);
  fillInVectors(grid);
  grid.vectors = Plane<Vector3D>(nullptr, 0, 0);
  fillMargin(grid);
}

void FlowTable::fillOwnBlock(const RegGrid& grid, int threads, bool withZ) {
  storage_.emplace(bytes(withZ));
  setBlock(storage_->data(), withZ);
  fill(grid, threads);
}

std::size_t FlowTable::bytes(bool withZ) const {
  return withZ ? zPairsOffset(width_, height_) + 2 * tableSize(width_, height_) * sizeof(double)
               : cellsOffset(width_, height_) + tableSize(width_, height_) * sizeof(int);
}

void FlowTable::setBlock(std::byte* block, bool withZ) {
  directions_ = reinterpret_cast<double*>(block);
  cells_ = reinterpret_cast<int*>(block + cellsOffset(width_, height_));
  zPairs_ = withZ ? reinterpret_cast<double*>(block + zPairsOffset(width_, height_)) : nullptr;
}

namespace {

// The first row whose directions start no later in memory than its vectors, when the table is
// built over the vectors: from there on, a row-major walk never overwrites a vector it has yet to
// read. The rows before it are read from a copy. -1 when there is no such row.
int firstRowInPlace(int rows, int cols, int margin, int width) {
  for (int i = 0; i < rows; ++i) {
    const std::size_t direction =
        2 * sizeof(double) * (static_cast<std::size_t>(i + margin) * width + margin);
    const std::size_t vector = sizeof(Vector3D) * static_cast<std::size_t>(i) * cols;
    if (direction <= vector) return i;
  }
  return -1;
}

}  // namespace

bool FlowTable::fitsInVectors(const RegGrid& grid, const Layout& layout) {
  const int width = grid.cols + 2 * layout.margin;
  const int height = grid.rows + 2 * layout.margin;
  const std::size_t cells = grid.vectors.size();
  const std::size_t table = cellsOffset(width, height) + tableSize(width, height) * sizeof(int);
  if (grid.vectors.data() == nullptr || table > cells * sizeof(Vector3D)) return false;
  const int first = firstRowInPlace(grid.rows, grid.cols, layout.margin, width);
  if (first < 0) return false;
  const std::size_t copied = static_cast<std::size_t>(first) * grid.cols * sizeof(Vector3D);
  return copied <= grid.hits.size() * sizeof(int);
}

void FlowTable::fill(const RegGrid& grid, int threads) {
  // The grid's own cells first, each normalised once; rows split among the threads. A part no
  // thread could be started for is done here.
  const int parts = std::max(1, std::min(threads, grid.rows / 64));
  std::vector<char> partNonFinite(static_cast<std::size_t>(parts), 0);
  std::vector<char> partMasked(static_cast<std::size_t>(parts), 0);
  const auto fillPart = [this, &grid, &partNonFinite, &partMasked, parts](int part) {
    bool nonFinite = false;
    bool masked = false;
    fillRows(grid, grid.rows * part / parts, grid.rows * (part + 1) / parts, nonFinite, masked);
    partNonFinite[static_cast<std::size_t>(part)] = nonFinite;
    partMasked[static_cast<std::size_t>(part)] = masked;
  };
  {
    std::vector<std::jthread> helpers;
    int part = 1;
    try {
      for (; part < parts; ++part) helpers.emplace_back(fillPart, part);
    } catch (const std::system_error&) {
      for (; part < parts; ++part) fillPart(part);
    }
    fillPart(0);
  }
  nonFinite_ = std::find(partNonFinite.begin(), partNonFinite.end(), 1) != partNonFinite.end();
  if (std::find(partMasked.begin(), partMasked.end(), 1) != partMasked.end()) allInside_ = false;
  fillMargin(grid);
}

void FlowTable::fillInVectors(RegGrid& grid) {
  // The directions of row i land at or before its vectors from row `first` on, and every row's
  // directions end before the next row's vectors start; the rows before `first` land beyond
  // their vectors, so they are read from a copy in the hit counts' memory. The cells go after
  // the directions, over vectors that are all read by then. One thread: the rows overlap.
  const int cols = grid.cols;
  const int first = firstRowInPlace(grid.rows, cols, margin_, width_);
  auto* copy = reinterpret_cast<std::byte*>(grid.hits.data());
  const std::size_t rowBytes = static_cast<std::size_t>(cols) * sizeof(Vector3D);
  std::memcpy(copy, grid.vectors.data(), static_cast<std::size_t>(first) * rowBytes);
  const auto* vectorBytes = reinterpret_cast<const std::byte*>(grid.vectors.data());
  bool nonFinite = false;
  for (int i = 0; i < grid.rows; ++i) {
    const std::byte* from = i < first ? copy + static_cast<std::size_t>(i) * rowBytes
                                      : vectorBytes + static_cast<std::size_t>(i) * rowBytes;
    double* directions = directions_ + 2 * static_cast<std::size_t>(indexOf(i, 0));
    const std::uint8_t* mask =
        layout_.mask != nullptr ? layout_.mask + static_cast<std::size_t>(i) * cols : nullptr;
    for (int j = 0; j < cols; ++j) {
      Vector3D v;
      std::memcpy(&v, from + static_cast<std::size_t>(j) * sizeof(Vector3D), sizeof v);
      if (mask != nullptr && mask[j] != 0) {
        allInside_ = false;
        v = Vector3D{};
      } else if (!isTiny(v)) {
        v = normalized(v);
      }
      if (std::isnan(v.x) || std::isnan(v.y)) nonFinite = true;
      directions[2 * j] = v.x;
      directions[2 * j + 1] = v.y;
    }
  }
  nonFinite_ = nonFinite;
  for (int i = 0; i < grid.rows; ++i) {
    int* cells = cells_ + indexOf(i, 0);
    const std::uint8_t* mask =
        layout_.mask != nullptr ? layout_.mask + static_cast<std::size_t>(i) * cols : nullptr;
    for (int j = 0; j < cols; ++j) cells[j] = mask != nullptr && mask[j] != 0 ? -1 : i * cols + j;
  }
  std::memset(copy, 0, static_cast<std::size_t>(first) * rowBytes);
}

void FlowTable::fillRows(const RegGrid& grid, int first, int last, bool& nonFinite, bool& masked) {
  for (int i = first; i < last; ++i) {
    const Vector3D* vectors = grid.vectors[i];
    const std::size_t row = static_cast<std::size_t>(indexOf(i, 0));
    double* directions = directions_ + 2 * row;
    int* cells = cells_ + row;
    double* zPairs = zPairs_ != nullptr ? zPairs_ + 2 * row : nullptr;
    const std::uint8_t* mask =
        layout_.mask != nullptr ? layout_.mask + static_cast<std::size_t>(i) * grid.cols : nullptr;
    for (int j = 0; j < grid.cols; ++j) {
      if (mask != nullptr && mask[j] != 0) {
        // A cell left out is outside, like the ring around a closed grid.
        masked = true;
        directions[2 * j] = 0.0;
        directions[2 * j + 1] = 0.0;
        cells[j] = -1;
        if (zPairs != nullptr) zPairs[2 * j] = zPairs[2 * j + 1] = 0.0;
        continue;
      }
      const Vector3D& v = vectors[j];
      // A NaN or infinite vector normalises to NaN components; one whose squared length
      // overflows normalises to zero. Finite directions are at most 1 long.
      const Vector3D d = isTiny(v) ? v : normalized(v);
      directions[2 * j] = d.x;
      directions[2 * j + 1] = d.y;
      cells[j] = i * grid.cols + j;
      if (zPairs != nullptr) zPairs[2 * j] = zPairs[2 * j + 1] = d.z;
      if (std::isnan(d.x) || std::isnan(d.y)) nonFinite = true;
    }
  }
}

void FlowTable::fillMargin(const RegGrid& grid) {
  // Where each truncated row and column wraps to (-1: outside, as in the sink ring), found once
  // per row and column.
  // A closed axis has nothing beyond its edges; kernels send the positions between -1 and 0,
  // which truncate to 0, to the outside themselves.
  const int m = margin_;
  std::vector<int> rowOf(static_cast<std::size_t>(height_), -1);
  std::vector<int> colOf(static_cast<std::size_t>(width_), -1);
  for (int t = -m + 1; t < grid.rows + m - 1; ++t) {
    const CellLocation at = grid.locateTruncated(t, 0);
    const bool inside = layout_.closedRows ? t >= 0 && t < grid.rows : at.inside;
    rowOf[static_cast<std::size_t>(t + m)] = inside ? at.i : -1;
  }
  for (int t = -m + 1; t < grid.cols + m - 1; ++t) {
    const CellLocation at = grid.locateTruncated(0, t);
    const bool inside = layout_.closedCols ? t >= 0 && t < grid.cols : at.inside;
    colOf[static_cast<std::size_t>(t + m)] = inside ? at.j : -1;
  }
  for (int tx = -m; tx < grid.rows + m; ++tx) {
    const int i = rowOf[static_cast<std::size_t>(tx + m)];
    const bool sinkRow = tx == -m || tx == grid.rows + m - 1;
    for (int ty = -m; ty < grid.cols + m; ++ty) {
      if (tx >= 0 && tx < grid.rows && ty == 0) ty = grid.cols;  // skip the grid's own cells
      const int j = colOf[static_cast<std::size_t>(ty + m)];
      const std::size_t index = static_cast<std::size_t>(indexOf(tx, ty));
      if (i < 0 || j < 0) {
        const bool sink = sinkRow || ty == -m || ty == grid.cols + m - 1;
        if (!sink) allInside_ = false;
        directions_[2 * index] = 0.0;
        directions_[2 * index + 1] = 0.0;
        cells_[index] = -1;
        if (zPairs_ != nullptr) zPairs_[2 * index] = zPairs_[2 * index + 1] = 0.0;
        continue;
      }
      const std::size_t from = static_cast<std::size_t>(indexOf(i, j));
      directions_[2 * index] = directions_[2 * from];
      directions_[2 * index + 1] = directions_[2 * from + 1];
      cells_[index] = cells_[from];
      if (zPairs_ != nullptr) {
        zPairs_[2 * index] = zPairs_[2 * from];
        zPairs_[2 * index + 1] = zPairs_[2 * from + 1];
      }
    }
  }
  if (layout_.closedRows || layout_.closedCols) allInside_ = false;
}

FlowTable::View FlowTable::view() const {
  return {directions_,
          cells_,
          grid_.texture.data(),
          grid_.rows,
          grid_.cols,
          width_,
          origin_,
          allInside_,
          nonFinite_,
          margin_,
          layout_.closedRows,
          layout_.closedCols,
          zPairs_,
          grid_.hasRealTexture() ? grid_.realTexture.data() : nullptr};
}

}  // namespace fastlic
