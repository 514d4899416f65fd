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

  /// Fills picture's texture for a field that load gave as field: the noise of the source's seed
  /// at grain (1 to 64) on picture's lattice, or the source's texture when it has picture's shape.
  /// picture may be field itself. This default has no seed: it copies field's texture (integer or
  /// real) when the shapes agree and grain is 1. Throws std::invalid_argument naming grain (a
  /// grain with a texture) or texture (a texture of another shape than the picture's).
  virtual void fillTexture(RegGrid& picture, const RegGrid& field, int grain);
};

/// Throws std::invalid_argument ("texture: R x C values, not the picture's P x Q") unless a
/// texture of rows x cols fits picture.
void checkTextureShape(const RegGrid& picture, long long rows, long long cols);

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
/// (each size at least 1), or a texture of textureShape when it is given (a picture's own lattice;
/// load then leaves the field's texture zero and fillTexture copies it). The spans must outlive
/// the source.
class ArrayFieldSource : public FieldSource {
 public:
  ArrayFieldSource(int rows, int cols, std::span<const double> vectorPairs,
                   std::span<const int> texture, GridShape textureShape = {});
  GridShape shape() const override;
  std::unique_ptr<RegGrid> load(double& maxMagnitude) override;
  void fillTexture(RegGrid& picture, const RegGrid& field, int grain) override;

 private:
  int rows_;
  int cols_;
  GridShape textureShape_;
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
