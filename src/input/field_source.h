#pragma once

#include <memory>
#include <span>
#include <string>

#include "fastlic/grid/reg_grid.h"

namespace fastlic {

/// A grid's size as the inputs declare it, before any grid is built; it may be beyond what can be
/// built.
struct GridShape {
  long long rows = 0;
  long long cols = 0;
};

/// Where a run's field and texture come from. A run asks for the grid once.
class FieldSource {
 public:
  virtual ~FieldSource() = default;

  /// The grid's size.
  virtual GridShape shape() const = 0;

  /// A new grid of shape() with every cell's vector and texture value filled, hits and accum
  /// zero. Raises maxMagnitude to the field's largest magnitude, as reading it from a file would.
  /// Throws InputError when the inputs cannot be read or the grid cannot be had.
  virtual std::unique_ptr<RegGrid> load(double& maxMagnitude) = 0;

  /// Lines for the user about inputs that were usable but not what they should be (a text file
  /// with fewer values than cells), each ending in a newline; empty when there is nothing to say.
  /// Complete once load has returned.
  virtual std::string warnings() const { return {}; }
};

/// A grid that the caller has already filled (vectors and texture; hits and accum zero).
class FilledGridSource : public FieldSource {
 public:
  explicit FilledGridSource(std::unique_ptr<RegGrid> grid);
  GridShape shape() const override;
  std::unique_ptr<RegGrid> load(double& maxMagnitude) override;

 private:
  std::unique_ptr<RegGrid> grid_;
  GridShape shape_;
};

/// A rows x cols field given as row-major (x, y) pairs (x along the rows, as the first number of
/// a pair in a vector file) and a row-major texture, copied into the grid when it is loaded.
/// Throws std::invalid_argument when the spans do not hold 2 * rows * cols and rows * cols values
/// (each size at least 1). The spans must outlive the source.
class ArrayFieldSource : public FieldSource {
 public:
  ArrayFieldSource(int rows, int cols, std::span<const double> vectorPairs,
                   std::span<const int> texture);
  GridShape shape() const override;
  std::unique_ptr<RegGrid> load(double& maxMagnitude) override;

 private:
  int rows_;
  int cols_;
  std::span<const double> vectorPairs_;
  std::span<const int> texture_;
};

/// A grid of shape's cells, or InputError (kTooLarge) saying why there is none: the size cannot be
/// indexed ("<subject>: <what> is too large: ..."), or the memory cannot be had ("not enough
/// memory for a grid of R x C cells (N GB)"). subject names where the size came from, what how it
/// was given ("the grid", "shape (R, C, 2)").
std::unique_ptr<RegGrid> allocateGrid(GridShape shape, const std::string& subject,
                                      const std::string& what);

}  // namespace fastlic
