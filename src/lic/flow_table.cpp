#include "lic/flow_table.h"

#include <algorithm>
#include <cmath>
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

}  // namespace

FlowTable::FlowTable(const RegGrid& grid, int threads)
    : grid_(grid),
      width_(grid.cols + 2 * kMargin),
      height_(grid.rows + 2 * kMargin),
      origin_(kMargin * width_ + kMargin),
      storage_(cellsOffset(width_, height_) + tableSize(width_, height_) * sizeof(int)),
      directions_(reinterpret_cast<double*>(storage_.data())),
      cells_(reinterpret_cast<int*>(storage_.data() + cellsOffset(width_, height_))) {
  // The grid's own cells first, each normalised once; rows split among the threads. A part no
  // thread could be started for is done here.
  const int parts = std::max(1, std::min(threads, grid.rows / 64));
  std::vector<char> partNonFinite(static_cast<std::size_t>(parts), 0);
  const auto fillPart = [this, &grid, &partNonFinite, parts](int part) {
    bool nonFinite = false;
    fillRows(grid, grid.rows * part / parts, grid.rows * (part + 1) / parts, nonFinite);
    partNonFinite[static_cast<std::size_t>(part)] = nonFinite;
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
  fillMargin(grid);
}

void FlowTable::fillRows(const RegGrid& grid, int first, int last, bool& nonFinite) {
  for (int i = first; i < last; ++i) {
    const Vector3D* vectors = grid.vectors[i];
    const std::size_t row = static_cast<std::size_t>(indexOf(i, 0));
    double* directions = directions_ + 2 * row;
    int* cells = cells_ + row;
    for (int j = 0; j < grid.cols; ++j) {
      const Vector3D& v = vectors[j];
      // A NaN or infinite vector normalises to NaN components; one whose squared length
      // overflows normalises to zero. Finite directions are at most 1 long.
      const Vector3D d = isTiny(v) ? v : normalized(v);
      directions[2 * j] = d.x;
      directions[2 * j + 1] = d.y;
      cells[j] = i * grid.cols + j;
      if (std::isnan(d.x) || std::isnan(d.y)) nonFinite = true;
    }
  }
}

void FlowTable::fillMargin(const RegGrid& grid) {
  // Where each truncated row and column wraps to (-1: outside, as in the sink ring), found once
  // per row and column.
  std::vector<int> rowOf(static_cast<std::size_t>(height_), -1);
  std::vector<int> colOf(static_cast<std::size_t>(width_), -1);
  for (int t = -kMargin + 1; t < grid.rows + kMargin - 1; ++t) {
    const CellLocation at = grid.locateTruncated(t, 0);
    rowOf[static_cast<std::size_t>(t + kMargin)] = at.inside ? at.i : -1;
  }
  for (int t = -kMargin + 1; t < grid.cols + kMargin - 1; ++t) {
    const CellLocation at = grid.locateTruncated(0, t);
    colOf[static_cast<std::size_t>(t + kMargin)] = at.inside ? at.j : -1;
  }
  for (int tx = -kMargin; tx < grid.rows + kMargin; ++tx) {
    const int i = rowOf[static_cast<std::size_t>(tx + kMargin)];
    const bool sinkRow = tx == -kMargin || tx == grid.rows + kMargin - 1;
    for (int ty = -kMargin; ty < grid.cols + kMargin; ++ty) {
      if (tx >= 0 && tx < grid.rows && ty == 0) ty = grid.cols;  // skip the grid's own cells
      const int j = colOf[static_cast<std::size_t>(ty + kMargin)];
      const std::size_t index = static_cast<std::size_t>(indexOf(tx, ty));
      if (i < 0 || j < 0) {
        const bool sink = sinkRow || ty == -kMargin || ty == grid.cols + kMargin - 1;
        if (!sink) allInside_ = false;
        directions_[2 * index] = 0.0;
        directions_[2 * index + 1] = 0.0;
        cells_[index] = -1;
        continue;
      }
      const std::size_t from = static_cast<std::size_t>(indexOf(i, j));
      directions_[2 * index] = directions_[2 * from];
      directions_[2 * index + 1] = directions_[2 * from + 1];
      cells_[index] = cells_[from];
    }
  }
}

FlowTable::View FlowTable::view() const {
  return {directions_, cells_,  grid_.texture.data(), grid_.rows, grid_.cols,
          width_,      origin_, allInside_,           nonFinite_};
}

}  // namespace fastlic
