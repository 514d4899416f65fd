#include "fastlic/grid/reg_grid.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "fastlic/grid/run_buffer.h"

namespace fastlic {

void RunBufferRelease::operator()(RunBuffer* buffer) const { delete buffer; }

struct RegGrid::Storage {
  RunBuffer block;
  std::size_t vectors, hits, texture, accum;
};

RegGrid* CurrentGrid = nullptr;

namespace {

int checkedSize(int size, const char* what) {
  if (size < 1) throw std::invalid_argument(std::string("grid ") + what + " must be at least 1");
  return size;
}

long long withMargins(long long size) { return size + 2LL * RegGrid::kIndexMargin; }

// Zeroed storage for the planes: all-zero bytes are 0, 0.0 and the zero vector. The part from
// lazyFrom on (the accumulators, which a call that has a result array of its own never uses) is not
// mapped until it is used.
RunBuffer zeroedStorage(std::size_t bytes, std::size_t lazyFrom) {
  RunBuffer storage(bytes, lazyFrom);
  if (!storage.zeroed()) std::memset(storage.data(), 0, lazyFrom);
  return storage;
}

// The remainder of (t + size) / size as truncating division gives it, computed in 64 bits so that
// a t near the int limits cannot overflow.
long long wrapIndex(int t, int size) { return (static_cast<long long>(t) + size) % size; }

}  // namespace

bool RegGrid::fits(long long rowCount, long long colCount) {
  constexpr long long kMaxIndexable = std::numeric_limits<int>::max();
  // Each size is bounded before the margins are added, so nothing here can overflow.
  const auto sizeFits = [](long long size) {
    return size >= 1 && size <= kMaxIndexable - 2LL * kIndexMargin;
  };
  if (!sizeFits(rowCount) || !sizeFits(colCount)) return false;
  return withMargins(rowCount) * withMargins(colCount) <= kMaxIndexable;
}

RegGrid::Storage RegGrid::allocate(int rowCount, int colCount) {
  checkedSize(rowCount, "rows");
  checkedSize(colCount, "columns");
  if (!fits(rowCount, colCount)) {
    throw std::length_error("a grid of " + std::to_string(rowCount) + " x " +
                            std::to_string(colCount) + " cells is too large to index");
  }
  const std::size_t cells = static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(colCount);
  const std::size_t vectors = 0;
  const std::size_t hits = alignedOffset(vectors + cells * sizeof(Vector3D));
  const std::size_t texture = alignedOffset(hits + cells * sizeof(int));
  const std::size_t accum = lazyOffset(texture + cells * sizeof(int));
  return {zeroedStorage(accum + cells * sizeof(double), accum), vectors, hits, texture, accum};
}

RegGrid::RegGrid(int rowCount, int colCount)
    : RegGrid(rowCount, colCount, allocate(rowCount, colCount)) {}

RegGrid::RegGrid(int rowCount, int colCount, Storage storage)
    : rows(rowCount),
      cols(colCount),
      vectors(reinterpret_cast<Vector3D*>(storage.block.data() + storage.vectors), rows, cols),
      hits(reinterpret_cast<int*>(storage.block.data() + storage.hits), rows, cols),
      texture(reinterpret_cast<int*>(storage.block.data() + storage.texture), rows, cols),
      accum(reinterpret_cast<double*>(storage.block.data() + storage.accum), rows, cols),
      storage_(new RunBuffer(std::move(storage.block))) {}

bool truncateToInt(double x, int& truncated) {
  // Written so that NaN fails both comparisons.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
  truncated = static_cast<int>(x);
  return true;
}

CellLocation RegGrid::locate(const Point3D& p) const {
  int tx = 0;
  int ty = 0;
  if (!truncateToInt(p.x, tx) || !truncateToInt(p.y, ty)) return {};
  return locateTruncated(tx, ty);
}

CellLocation RegGrid::locateTruncated(int tx, int ty) const {
  const long long i = wrapIndex(tx, rows);
  const long long j = wrapIndex(ty, cols);
  const bool inside = i >= 0 && i < rows && j >= 0 && j < cols;
  return {inside, static_cast<int>(i), static_cast<int>(j)};
}

bool RegGrid::contains(const Point3D& p) const { return locate(p).inside; }

Vector3D RegGrid::sampleVector(const Point3D& p) const {
  const CellLocation at = locate(p);
  return at.inside ? vectors[at.i][at.j] : Vector3D{};
}

double RegGrid::sampleTexture(const Point3D& p) const {
  const CellLocation at = locate(p);
  if (!at.inside) return 0.0;
  return hasRealTexture() ? realTexture[at.i][at.j] : static_cast<double>(texture[at.i][at.j]);
}

void RegGrid::useRealTexture() {
  if (hasRealTexture()) return;
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  realTextureStorage_.reset(new RunBuffer(cells * sizeof(double)));
  auto* values = reinterpret_cast<double*>(realTextureStorage_->data());
  const int* integers = texture.data();
  for (std::size_t c = 0; c < cells; ++c) values[c] = static_cast<double>(integers[c]);
  realTexture = Plane<double>(values, rows, cols);
}

}  // namespace fastlic
