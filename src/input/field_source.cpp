/*
 * Turns declared shapes into grids and provides the simple field sources. allocateGrid builds a
 * RegGrid or throws an InputError explaining why it cannot. FilledGridSource passes on a grid the
 * caller already filled. ArrayFieldSource copies caller-owned spans into a new grid on load. The
 * base fillTexture and ArrayFieldSource's override both check the texture's shape with
 * checkTextureShape before copying it into the picture.
 */
#include "fastlic/input/field_source.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "fastlic/grid/magnitude.h"
#include "fastlic/input/input_error.h"

namespace fastlic {

namespace {

std::string gridText(long long rows, long long cols) {
  return std::to_string(rows) + " x " + std::to_string(cols);
}

std::string gigabytes(double bytes) {
  char text[32];
  // For example, 4e9 bytes prints as "4.0 GB".
  std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  return text;
}

}  // namespace

std::unique_ptr<RegGrid> allocateGrid(GridShape shape, const std::string& subject,
                                      const std::string& what) {
  // The indexing limit is checked first, so the int casts below cannot truncate.
  if (!RegGrid::fits(shape.rows, shape.cols)) {
    const std::string margins = std::to_string(2 * RegGrid::kIndexMargin);
    throw InputError(InputError::Kind::kTooLarge, InputError::Role::kOther, subject,
                     what + " is too large: (rows + " + margins + ") x (cols + " + margins +
                         ") must not exceed " + std::to_string(std::numeric_limits<int>::max()));
  }
  try {
    return std::make_unique<RegGrid>(static_cast<int>(shape.rows), static_cast<int>(shape.cols));
  } catch (const std::bad_alloc&) {
    // Estimated in double so that huge shapes cannot overflow. The estimate is one Vector3D, two
    // ints and one double per cell.
    const double bytes = static_cast<double>(shape.rows) * static_cast<double>(shape.cols) *
                         (sizeof(Vector3D) + 2 * sizeof(int) + sizeof(double));
    // The subject is left empty, since the message names the grid size rather than an input.
    throw InputError(InputError::Kind::kTooLarge, InputError::Role::kOther, "",
                     "not enough memory for a grid of " + gridText(shape.rows, shape.cols) +
                         " cells (" + gigabytes(bytes) + ")");
  }
}

FilledGridSource::FilledGridSource(std::unique_ptr<RegGrid> grid) : grid_(std::move(grid)) {
  // shape_ is cached because grid_ becomes null once load moves it out, and shape() must still
  // answer after that.
  if (!grid_) throw std::invalid_argument("FilledGridSource: no grid");
  shape_ = {grid_->rows, grid_->cols};
}

GridShape FilledGridSource::shape() const { return shape_; }

std::unique_ptr<RegGrid> FilledGridSource::load(double& maxMagnitude) {
  // A second load finds grid_ already moved out and throws.
  if (!grid_) throw std::logic_error("FilledGridSource: the grid was loaded already");
  const double largest = largestMagnitude(*grid_);
  // maxMagnitude only rises: it keeps the larger of its current value and this grid's largest
  // magnitude.
  if (largest > maxMagnitude) maxMagnitude = largest;
  return std::move(grid_);
}

void FieldSource::fillTexture(RegGrid& picture, const RegGrid& field, int grain) {
  // grain is checked before the shapes, so a wrong grain is reported even when the shapes differ
  // too.
  if (grain != 1) {
    throw std::invalid_argument("grain: a grain other than 1 needs a noise seed, not a texture");
  }
  checkTextureShape(picture, field.rows, field.cols);
  // When picture is field, its texture is already in place, and copying it onto itself is skipped.
  if (&picture == &field) return;
  // The shape check above has made picture's rows and cols equal to field's, so the flat copy
  // fills picture's texture exactly.
  std::copy(field.texture.data(), field.texture.data() + field.texture.size(),
            picture.texture.data());
  // The integer texture is always copied, and the real one only when field has one.
  if (field.hasRealTexture()) {
    picture.useRealTexture();
    std::copy(field.realTexture.data(), field.realTexture.data() + field.realTexture.size(),
              picture.realTexture.data());
  }
}

void checkTextureShape(const RegGrid& picture, long long rows, long long cols) {
  if (rows != picture.rows || cols != picture.cols) {
    throw std::invalid_argument("texture: " + gridText(rows, cols) + " values, not the picture's " +
                                gridText(picture.rows, picture.cols));
  }
}

ArrayFieldSource::ArrayFieldSource(int rows, int cols, std::span<const double> vectorPairs,
                                   std::span<const int> texture, GridShape textureShape)
    : rows_(rows),
      cols_(cols),
      textureShape_(textureShape.rows == 0 ? GridShape{rows, cols} : textureShape),
      vectorPairs_(vectorPairs),
      texture_(texture) {
  // A non-positive rows or cols gives 0 cells rather than wrapping in the size_t cast, so such a
  // field is refused below. For example, rows 2 and cols 3 need 12 vector components and 6 texture
  // values.
  const std::size_t cells =
      rows > 0 && cols > 0 ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) : 0;
  const long long textureCells = textureShape_.rows * textureShape_.cols;
  if (cells == 0 || vectorPairs.size() != 2 * cells || textureCells < 1 ||
      texture.size() != static_cast<std::size_t>(textureCells)) {
    throw std::invalid_argument(
        "render: a rows x cols field (each at least 1) needs 2 * rows * cols vector components "
        "and rows * cols texture values");
  }
}

GridShape ArrayFieldSource::shape() const { return {rows_, cols_}; }

std::unique_ptr<RegGrid> ArrayFieldSource::load(double& maxMagnitude) {
  auto grid = std::make_unique<RegGrid>(rows_, cols_);
  const std::size_t cells = grid->vectors.size();
  // A texture on the field's own lattice goes into the grid here; any other leaves the grid's
  // texture zero for fillTexture to copy.
  const bool ownTexture = textureShape_.rows == rows_ && textureShape_.cols == cols_;
  for (std::size_t c = 0; c < cells; ++c) {
    // Cell c takes components 2c and 2c + 1: cell 4 reads vectorPairs_[8] and [9]. z is zero.
    grid->vectors.data()[c] = {vectorPairs_[2 * c], vectorPairs_[2 * c + 1], 0.0};
    if (ownTexture) grid->texture.data()[c] = texture_[c];
  }
  const double largest = largestMagnitude(*grid);
  if (largest > maxMagnitude) maxMagnitude = largest;
  return grid;
}

void ArrayFieldSource::fillTexture(RegGrid& picture, const RegGrid& field, int grain) {
  // Here load has already copied the texture into field, so the base copy serves.
  if (textureShape_.rows == rows_ && textureShape_.cols == cols_) {
    FieldSource::fillTexture(picture, field, grain);
    return;
  }
  if (grain != 1) {
    throw std::invalid_argument("grain: a grain other than 1 needs a noise seed, not a texture");
  }
  checkTextureShape(picture, textureShape_.rows, textureShape_.cols);
  // The constructor made texture_ hold textureShape_'s cells, and checkTextureShape made picture
  // that shape, so the copy fills picture exactly.
  std::copy(texture_.begin(), texture_.end(), picture.texture.data());
}

}  // namespace fastlic
