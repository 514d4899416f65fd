#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fastlic/grid/reg_grid.h"

namespace fastlic {

/// A NumPy .npy file that cannot be used: bad magic, an unsupported version or dtype, a shape
/// that does not fit its use, a malformed header or data that ends early. what() says which, in
/// one line, without the file's name.
class NpyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// What the header of a .npy file declares about its array.
struct NpyHeader {
  int majorVersion = 1;
  /// The dtype as written, such as "<f8".
  std::string descr;
  /// 'f' floating point, 'i' signed or 'u' unsigned integer, 'b' bool; other kinds are refused
  /// when read.
  char kind = 'f';
  /// Bytes per element.
  int itemSize = 8;
  bool bigEndian = false;
  /// Whether the first index varies fastest in the data (column-major) rather than the last.
  bool fortranOrder = false;
  std::vector<std::int64_t> shape;
};

/// A grid size taken from an array's shape.
struct NpyGridShape {
  std::int64_t rows = 0;
  std::int64_t cols = 0;
};

/// Whether the next byte of in is the first byte of the .npy magic. Consumes nothing.
bool startsLikeNpy(std::istream& in);

/// Reads the magic, the version and the header dictionary, leaving in at the first byte of the
/// data. Accepts versions 1 to 3 and the dtypes f4, f8, i1-i8, u1-u8 in either byte order and b1.
/// Throws NpyError.
NpyHeader readNpyHeader(std::istream& in);

/// The grid size of a vector field: the header must declare float32 or float64 with shape
/// (rows, cols, 2), rows and cols at least 1. Throws NpyError otherwise.
NpyGridShape npyVectorShape(const NpyHeader& header);

/// The grid size of a texture: the header must declare an integer or floating-point dtype with
/// shape (rows, cols), rows and cols at least 1. Throws NpyError otherwise.
NpyGridShape npyTextureShape(const NpyHeader& header);

/// The grid size of a scalar per cell: the header must declare a float or integer dtype with
/// shape (rows, cols), rows and cols at least 1. Throws NpyError otherwise.
NpyGridShape npyScalarShape(const NpyHeader& header);

/// The shape as NumPy prints it, such as "(256, 256, 2)".
std::string npyShapeText(const std::vector<std::int64_t>& shape);

/// Copies the data of a vector field (in positioned by readNpyHeader) into grid's vectors:
/// [i, j, 0] becomes vectors[i][j].x (along the rows), [i, j, 1] its y, z stays 0. Raises
/// maxMagnitude to each larger sqrt(x*x + y*y), as reading the same values from text would. The
/// data is read in chunks of at most 1 MiB, whatever its order. Throws NpyError when the data
/// ends early and std::invalid_argument when header does not describe grid's shape.
void readNpyVectors(std::istream& in, const NpyHeader& header, RegGrid& grid, double& maxMagnitude);

/// Copies the data of a texture into grid, as readNpyVectors does: integers into the texture
/// plane, values beyond the int range saturating to its limits; floating-point values, as doubles,
/// into the realTexture plane, which the grid is given. Throws as readNpyVectors, and NpyError
/// naming the first cell whose floating-point value is not finite.
void readNpyTexture(std::istream& in, const NpyHeader& header, RegGrid& grid);

/// The data of a scalar per cell (npyScalarShape), row-major, each element converted to the nearest
/// double. Throws NpyError when the data ends early.
std::vector<double> readNpyScalars(std::istream& in, const NpyHeader& header);

/// Every element of a 1-D or 2-D array (in positioned by readNpyHeader) as a double, in row-major
/// order, whatever the file's order: integers converted as static_cast does, bools as 0 and 1.
/// Throws NpyError for other shapes and when the data ends early.
std::vector<double> readNpyValues(std::istream& in, const NpyHeader& header);

/// The bytes of data header declares: its elements times their size. Throws NpyError when that
/// does not fit 64 bits.
std::uint64_t npyDataBytes(const NpyHeader& header);

/// Makes sure that the data header declares is there before anything is allocated for it, so
/// that a small file claiming a huge array fails at once rather than after the grid's memory is
/// taken. in is the stream readNpyHeader read from, opened on path. A regular file's size is
/// compared with the declared data, and the stream returned reads from in. Anything else (a pipe,
/// a FIFO, a device) cannot be measured in advance: its data is read now, in pieces of 1 MiB as
/// it arrives, so that memory grows only with the bytes received and an input that ends early
/// fails when it ends; the stream returned reads that copy, giving each piece back once read.
/// Throws NpyError ("truncated data: ...", as readNpyVectors) and std::bad_alloc.
std::unique_ptr<std::istream> npyDataStream(std::istream& in, const std::filesystem::path& path,
                                            const NpyHeader& header);

}  // namespace fastlic
