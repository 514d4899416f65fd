#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fastlic::support {

/// The bytes of a version 1 .npy header with the given dictionary text, padded as NumPy pads it.
std::string npyHeader(const std::string& dictionary);

/// The dictionary NumPy writes for descr, order and shape.
std::string npyDictionary(const std::string& descr, bool fortranOrder,
                          const std::vector<long long>& shape);

/// A whole .npy file of a floating-point descr ("<f4", ">f8", ...). values are in row-major
/// order; the data is written in the order and byte order the header declares, each value
/// converted to the element type.
std::string npyFloatFile(const std::string& descr, bool fortranOrder,
                         const std::vector<long long>& shape, const std::vector<double>& values);

/// The same for an integer descr ("|u1", ">i8", ...); each value is converted to the element
/// type as static_cast does (so -1 becomes the largest unsigned value).
std::string npyIntFile(const std::string& descr, bool fortranOrder,
                       const std::vector<long long>& shape,
                       const std::vector<std::int64_t>& values);

}  // namespace fastlic::support
