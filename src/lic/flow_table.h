#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fastlic/grid/check.h"
#include "fastlic/grid/reg_grid.h"
#include "fastlic/grid/run_buffer.h"
#include "fastlic/lic/streamline.h"

namespace fastlic {

/// What the batch kernels look up in a grid, prepared once per pass and indexed by the truncated
/// position, with a margin around the grid where the wrap-around is already applied. A lookup is
/// then a multiply-add and a load instead of two divisions, a square root and a division, and it
/// gives the same bits: the same operations on the same values.
class FlowTable {
 public:
  /// Cells of margin on every side for the fixed picture's streamlines, and the least margin of
  /// every table. The outermost ring is a sink that no real position reaches: every entry there
  /// is outside, and kernels clamp NaN positions into it.
  static constexpr int kMargin = 12;

  /// How the table locates positions: the margin, the boundary rule of each axis, and the cells
  /// left out. With the defaults it is the grid's own locate.
  struct Layout {
    int margin = kMargin;                // at least kMargin; see marginFor and fits
    bool closedRows = false;             // the rows' axis is closed: its margin is outside
    bool closedCols = false;             // likewise the columns'
    const std::uint8_t* mask = nullptr;  // row-major, non-zero = outside; null: none
    bool zPairs = false;                 // also keep each direction's z, for headless fields
  };

  /// The margin that holds every position a streamline of steps steps of length step can reach,
  /// and the sink, or 0 when that is beyond any table (see fits).
  static int marginFor(int steps, double step);

  /// Whether a table of margin around a rows x cols grid is affordable and int-indexable.
  static bool fits(int rows, int cols, int margin);

  /// The table's extent as plain numbers, for the kernels compiled for other instruction sets
  /// (which must not call inline code shared with the rest of the program).
  struct View {
    const double* directions;  // the direction at index n as x, y at [2 n], [2 n + 1]
    const int* cells;          // the row-major grid cell at index n, -1 where locate is outside
    const int* texture;        // the grid's texture, row-major
    int rows;
    int cols;
    int width;   // entries per table row: cols + 2 margins
    int origin;  // the index of truncated position (0, 0)
    bool allInside;
    bool nonFinite;
    int margin;
    bool closedRows;
    bool closedCols;
    const double* zPairs;       // each direction's z twice, at [2 n] and [2 n + 1]; or null
    const double* realTexture;  // when set, read instead of texture
  };

  /// Builds the table of grid, normalising each direction once; threads (at least 1) share the
  /// work. The grid must outlive the table and keep its vectors and texture meanwhile.
  FlowTable(const RegGrid& grid, int threads, const Layout& layout);

  /// The table of the grid's own locate.
  explicit FlowTable(const RegGrid& grid, int threads = 1);

  struct InVectors {};
  /// Builds the table in the memory of grid's vectors where it fits there (fitsInVectors), so that
  /// a call that needs the vectors no more once they are normalised takes no memory for the
  /// table; grid.vectors is then left empty, its memory the table's until the table goes, and the
  /// hit counts, used as scratch meanwhile, are zero again. Elsewhere as the other constructor.
  FlowTable(RegGrid& grid, int threads, const Layout& layout, InVectors);

  /// Whether the table of layout fits the memory of grid's vectors, and its scratch the hit
  /// counts'.
  static bool fitsInVectors(const RegGrid& grid, const Layout& layout);

  /// True when every entry short of the sink ring locates inside the grid (periodic grids of at
  /// least 12 rows and columns, with no mask, at the least margin): then every kernel holds all
  /// its samples.
  bool allInside() const { return allInside_; }

  /// True when some direction is NaN (a NaN or infinite vector): positions may then become NaN
  /// and must be clamped into the sink ring before they index the table.
  bool nonFinite() const { return nonFinite_; }

  int margin() const { return margin_; }
  int width() const { return width_; }
  int height() const { return height_; }

  /// The table index of truncated coordinates, within the margin.
  int indexOf(int tx, int ty) const {
    FASTLIC_DCHECK(tx >= -margin_ && tx < height_ - margin_ && ty >= -margin_ &&
                   ty < width_ - margin_);
    return tx * width_ + ty + origin_;
  }

  /// The normalised (or tiny, unnormalised) direction at index as x, y.
  const double* direction(int index) const {
    return directions_ + 2 * static_cast<std::ptrdiff_t>(index);
  }
  /// The row-major grid cell at index, or -1 where locate says outside.
  int cell(int index) const { return cells_[static_cast<std::ptrdiff_t>(index)]; }

  View view() const;

 private:
  // The dimensions alone, for the public constructors to fill.
  struct Shape {};
  FlowTable(const RegGrid& grid, const Layout& layout, Shape);
  // Takes a block of the table's own and builds the table in it.
  void fillOwnBlock(const RegGrid& grid, int threads, bool withZ);
  std::size_t bytes(bool withZ) const;
  void setBlock(std::byte* block, bool withZ);
  void fill(const RegGrid& grid, int threads);
  void fillRows(const RegGrid& grid, int first, int last, bool& nonFinite, bool& anyZ);
  void fillInVectors(RegGrid& grid);
  void fillMargin(const RegGrid& grid);

  const RegGrid& grid_;
  Layout layout_;
  int margin_;
  int width_;
  int height_;
  int origin_;
  bool allInside_ = true;
  bool nonFinite_ = false;
  // The directions, then the cells, then the z pairs if kept; empty when the table lives in the
  // grid's vectors.
  std::optional<RunBuffer> storage_;
  double* directions_ = nullptr;
  int* cells_ = nullptr;
  double* zPairs_ = nullptr;
};

/// How far a streamline point lies from its seed at most, in cells: each Runge-Kutta sub-step
/// moves at most one step length (a normalised direction has length 1, up to rounding) from the
/// start of its step, and the last step starts kStreamlineSteps - 1 steps out.
inline constexpr double kStreamlineReach = kStreamlineSteps * kStepLength;

// A seed lies half a cell inside the grid, so a point kStreamlineReach from it truncates to at
// most kStreamlineReach + 0.5 cells beyond the edge; one cell more allows for the rounding of
// normalised lengths, and the sink ring is the outermost.
// NOLINTNEXTLINE(bugprone-incorrect-roundings): truncation, as the lookup itself truncates
static_assert(FlowTable::kMargin >= static_cast<int>(kStreamlineReach + 0.5) + 1 + 1,
              "the table margin must hold every position a streamline can reach, and the sink");
static_assert(FlowTable::kMargin <= RegGrid::kIndexMargin, "table indices must fit int");

}  // namespace fastlic
