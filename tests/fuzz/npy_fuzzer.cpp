// Feeds arbitrary bytes as a .npy file through the reader: the header, the check of the declared
// data against what is there, and the copy into a grid, as a vector field or a texture by the
// declared dtype. The data is read twice, straight from the bytes and through the pieces read
// ahead for inputs that cannot be measured (a pipe): both must fail alike or fill the grid with
// the same bits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "fastlic/grid/reg_grid.h"
#include "fastlic/input/npy_reader.h"

namespace {

// The fuzzer's inputs are small, so a grid that passes the data check is small too; this keeps
// a header that the check would let through by mistake from exhausting memory.
constexpr std::int64_t kMaxCells = 1 << 20;

struct Outcome {
  bool failed = false;
  std::string message;
  double maxMagnitude = 0.0;
};

template <typename Read>
Outcome readInto(fastlic::RegGrid& grid, Read read) {
  Outcome outcome;
  try {
    read(grid, outcome.maxMagnitude);
  } catch (const fastlic::NpyError& error) {
    outcome.failed = true;
    outcome.message = error.what();
  }
  return outcome;
}

bool sameBits(const void* a, const void* b, std::size_t bytes) {
  return std::memcmp(a, b, bytes) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream straight(bytes);
  std::istringstream piped(bytes);
  fastlic::NpyHeader header;
  fastlic::NpyGridShape shape;
  try {
    header = fastlic::readNpyHeader(straight);
    if (fastlic::readNpyHeader(piped).shape != header.shape) __builtin_trap();
    shape = header.kind == 'f' ? fastlic::npyVectorShape(header) : fastlic::npyTextureShape(header);
  } catch (const fastlic::NpyError&) {
    return 0;
  }
  // No path: the data cannot be measured ahead and is read into pieces.
  std::unique_ptr<std::istream> pieces;
  try {
    pieces = fastlic::npyDataStream(piped, "", header);
  } catch (const fastlic::NpyError&) {
    // Refused for a shape beyond 64 bits of bytes, or for data shorter than declared.
    std::uint64_t needed = 0;
    try {
      needed = fastlic::npyDataBytes(header);
    } catch (const fastlic::NpyError&) {
      return 0;
    }
    const std::uint64_t held = size - static_cast<std::uint64_t>(straight.tellg());
    if (held >= needed) __builtin_trap();
    return 0;
  }
  if (shape.rows * shape.cols > kMaxCells || !fastlic::RegGrid::fits(shape.rows, shape.cols)) {
    __builtin_trap();  // more cells than the bytes that passed the check can hold
  }
  const int rows = static_cast<int>(shape.rows);
  const int cols = static_cast<int>(shape.cols);
  fastlic::RegGrid fromBytes(rows, cols);
  fastlic::RegGrid fromPieces(rows, cols);
  const bool vectors = header.kind == 'f';
  const auto read = [&](std::istream& in) {
    return [&](fastlic::RegGrid& grid, double& maxMagnitude) {
      if (vectors) {
        fastlic::readNpyVectors(in, header, grid, maxMagnitude);
      } else {
        fastlic::readNpyTexture(in, header, grid);
      }
    };
  };
  const Outcome a = readInto(fromBytes, read(straight));
  const Outcome b = readInto(fromPieces, read(*pieces));
  // The check let the data through, so neither copy may find it short.
  if (a.failed || b.failed) __builtin_trap();
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  if (!sameBits(fromBytes.vectors.data(), fromPieces.vectors.data(),
                cells * sizeof(fastlic::Vector3D)) ||
      !sameBits(fromBytes.texture.data(), fromPieces.texture.data(), cells * sizeof(int)) ||
      !sameBits(&a.maxMagnitude, &b.maxMagnitude, sizeof(double))) {
    __builtin_trap();
  }
  return 0;
}
