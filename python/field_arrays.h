#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "grid/reg_grid.h"

namespace fastlic::python {

/// Checks u (across the picture, along the columns), v (down, along the rows), texture (None or
/// whole numbers within int range) and seed (an integer in 0..2^32 - 1), the arguments of
/// fastlic.lic and fastlic.render (masked arrays are refused, since their mask would be lost), and
/// copies them into a new grid with vectors (v, u, 0) and the given texture, or fillUniformNoise's
/// noise from seed. Raises TypeError or ValueError saying what was expected, before reading any
/// array value where the dtype or shape is wrong; MemoryError when the grid cannot be had. Needs
/// the interpreter lock, and releases it only while it makes the noise.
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
