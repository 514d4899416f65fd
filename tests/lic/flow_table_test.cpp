#include "fastlic/lic/flow_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace fastlic {
namespace {

std::uint64_t bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// A grid whose vectors differ from cell to cell, some tiny, some of overflowing length.
RegGrid patternGrid(int rows, int cols) {
  RegGrid grid(rows, cols);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      const double scale = (i + j) % 5 == 0 ? 1e-7 : ((i * j) % 7 == 3 ? 1e200 : 1.0);
      grid.vectors[i][j] = {scale * (i - 2.5), scale * (j * 0.75 - 1), 0.0};
    }
  }
  return grid;
}

// Every entry a streamline can reach is the grid's own lookup: the located cell and its direction
// normalised as the tracer does it, or outside with no direction. The outermost ring is outside.
TEST(FlowTableTest, EntriesAreTheGridsLookupAndTheOuterRingIsOutside) {
  const int shapes[][2] = {{1, 1}, {2, 3}, {10, 10}, {11, 12}, {12, 12}, {30, 17}};
  const int m = FlowTable::kMargin;
  for (const auto& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape[0] << 'x' << shape[1]);
    const RegGrid grid = patternGrid(shape[0], shape[1]);
    const FlowTable table(grid);
    bool allInside = true;
    for (int tx = -m; tx < grid.rows + m; ++tx) {
      for (int ty = -m; ty < grid.cols + m; ++ty) {
        const int index = table.indexOf(tx, ty);
        const bool ring =
            tx == -m || ty == -m || tx == grid.rows + m - 1 || ty == grid.cols + m - 1;
        const CellLocation at = grid.locateTruncated(tx, ty);
        Vector3D expected{};
        int cell = -1;
        if (at.inside && !ring) {
          const Vector3D& v = grid.vectors[at.i][at.j];
          expected = isTiny(v) ? v : normalized(v);
          cell = at.i * grid.cols + at.j;
        }
        if (!at.inside && !ring) allInside = false;
        ASSERT_EQ(table.cell(index), cell) << tx << ',' << ty;
        ASSERT_EQ(bits(table.direction(index)[0]), bits(expected.x)) << tx << ',' << ty;
        ASSERT_EQ(bits(table.direction(index)[1]), bits(expected.y)) << tx << ',' << ty;
      }
    }
    EXPECT_EQ(table.allInside(), allInside);
  }
}

TEST(FlowTableTest, OnlyNaNAndInfiniteVectorsMakeTheFieldNonFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Vector3D vector;
    bool nonFinite;
  };
  const Case cases[] = {{"overflowing square", {1e200, 1e200, 0}, false},
                        {"tiny", {1e-300, 0, 0}, false},
                        {"nan", {nan, 0, 0}, true},
                        {"infinite", {0, -inf, 0}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegGrid grid = patternGrid(40, 70);
    grid.vectors[39][69] = c.vector;
    EXPECT_EQ(FlowTable(grid, 3).nonFinite(), c.nonFinite);
  }
}

// The rows may be built on several threads; the table is the same.
TEST(FlowTableTest, ThreadsBuildTheSameTable) {
  const RegGrid grid = patternGrid(300, 40);
  const FlowTable one(grid, 1);
  const FlowTable three(grid, 3);
  for (int index = 0; index < one.width() * one.height(); ++index) {
    ASSERT_EQ(one.cell(index), three.cell(index));
    ASSERT_EQ(bits(one.direction(index)[0]), bits(three.direction(index)[0]));
    ASSERT_EQ(bits(one.direction(index)[1]), bits(three.direction(index)[1]));
  }
}

// The table built over the vectors is the one built beside them, with and without cells left
// out, on shapes where it fits there; where it does not, it is built beside them all the same.
TEST(FlowTableTest, ATableInTheVectorsMemoryIsTheTableBesideThem) {
  const struct {
    int rows, cols;
    bool masked;
    bool fits;
  } shapes[] = {{400, 400, false, true},
                {401, 399, true, true},
                {256, 256, false, true},
                {300, 200, false, false},
                {300, 30, false, false}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.rows << 'x' << shape.cols);
    const RegGrid beside = patternGrid(shape.rows, shape.cols);
    RegGrid over = patternGrid(shape.rows, shape.cols);
    std::vector<std::uint8_t> mask(beside.vectors.size(), 0);
    for (std::size_t c = 0; c < mask.size(); c += 37) mask[c] = 1;
    FlowTable::Layout layout;
    if (shape.masked) layout.mask = mask.data();
    EXPECT_EQ(FlowTable::fitsInVectors(over, layout), shape.fits);
    const FlowTable expected(beside, 1, layout);
    const FlowTable table(over, 1, layout, FlowTable::InVectors{});
    EXPECT_EQ(over.vectors.data() == nullptr, shape.fits);
    EXPECT_EQ(table.nonFinite(), expected.nonFinite());
    EXPECT_EQ(table.allInside(), expected.allInside());
    for (int index = 0; index < expected.width() * expected.height(); ++index) {
      ASSERT_EQ(table.cell(index), expected.cell(index)) << index;
      ASSERT_EQ(bits(table.direction(index)[0]), bits(expected.direction(index)[0])) << index;
      ASSERT_EQ(bits(table.direction(index)[1]), bits(expected.direction(index)[1])) << index;
    }
    for (std::size_t c = 0; c < over.hits.size(); ++c) ASSERT_EQ(over.hits.data()[c], 0) << c;
  }
}

}  // namespace
}  // namespace fastlic
