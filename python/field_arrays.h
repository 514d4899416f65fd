#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

#include "fastlic/grid/reg_grid.h"

namespace fastlic::python {

/// u and v with NumPy masked arrays replaced by their data, the cells under the mask set to 0
/// (their values are not read), and the masks (boolean arrays of the array's shape) that join the
/// LIC mask. A masked array without a mask (numpy.ma.nomask) is taken as its data alone.
struct UnmaskedField {
  pybind11::object u;
  pybind11::object v;
  std::vector<pybind11::object> masks;
};

/// See UnmaskedField. Needs the interpreter lock.
UnmaskedField unmaskFieldArrays(const pybind11::handle& u, const pybind11::handle& v);

/// Checks u (across the picture, along the columns), v (down, along the rows), texture (None,
/// whole numbers within int range in an integer dtype, or finite floating-point values) and seed
/// (an integer in 0..2^32 - 1), the arguments of fastlic.lic and fastlic.render (masked arrays are
/// refused: unmaskFieldArrays takes u's and v's first), and copies them into a new grid with
/// vectors (v, u, 0) and the given texture (a floating-point one into the grid's realTexture), or
/// fillUniformNoise's noise from seed. Raises TypeError or ValueError saying what was expected,
/// before reading any array value where the dtype or shape is wrong; MemoryError when the grid
/// cannot be had. Needs the interpreter lock, and releases it only while it makes the noise.
std::unique_ptr<RegGrid> readFieldArrays(const pybind11::handle& u, const pybind11::handle& v,
                                         const pybind11::handle& texture,
                                         const pybind11::handle& seed);

/// The Python integer object (an int or anything with __index__) as a long long. Raises TypeError
/// "<expected>; got <type>" when it is not an integer, ValueError when it lies beyond 64 bits, and
/// whatever its __index__ raises.
long long integerArgument(const pybind11::handle& object, const std::string& expected);

/// Raises MemoryError with message. Needs the interpreter lock.
[[noreturn]] void raiseMemoryError(const std::string& message);

}  // namespace fastlic::python
