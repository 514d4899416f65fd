/*
 * Builds whole .npy files in memory for tests. npyDictionary writes the header dictionary,
 * npyHeader adds the magic, the version 1.0 bytes, a little-endian length and padding, and
 * npyFloatFile and npyIntFile append the data. Values arrive row-major: fileOrder lists their
 * indices in the order a C- or Fortran-ordered file stores them, and append writes each converted
 * value, reversing its bytes when the descr's byte order differs from the machine's.
 */
#include "support/npy_file.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace fastlic::support {

namespace {

// The row-major index of each element in the order the file stores them.
std::vector<std::size_t> fileOrder(const std::vector<long long>& shape, bool fortranOrder) {
  // A dimension of 0 gives no elements, and an empty shape gives one element (a scalar).
  std::size_t count = 1;
  for (long long n : shape) count *= static_cast<std::size_t>(n);
  std::vector<std::size_t> order;
  order.reserve(count);
  std::vector<long long> index(shape.size(), 0);
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t rowMajor = 0;
    for (std::size_t d = 0; d < shape.size(); ++d) {
      rowMajor = rowMajor * static_cast<std::size_t>(shape[d]) + static_cast<std::size_t>(index[d]);
    }
    order.push_back(rowMajor);
    // Advance the multi-index, the first index fastest in Fortran order, the last in C order.
    for (std::size_t step = 0; step < shape.size(); ++step) {
      const std::size_t d = fortranOrder ? step : shape.size() - 1 - step;
      if (++index[d] < shape[d]) break;
      index[d] = 0;
    }
  }
  return order;
}

template <typename T>
void append(std::string& out, T value, bool bigEndian) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  if (bigEndian != (std::endian::native == std::endian::big)) {
    for (std::size_t k = 0; k < sizeof(T) / 2; ++k) std::swap(bytes[k], bytes[sizeof(T) - 1 - k]);
  }
  out.append(bytes, sizeof(T));
}

template <typename Value, typename Convert>
std::string npyFile(const std::string& descr, bool fortranOrder,
                    const std::vector<long long>& shape, const std::vector<Value>& values,
                    Convert convert) {
  std::string out = npyHeader(npyDictionary(descr, fortranOrder, shape));
  // Only '>' selects big-endian; any other first character is written little-endian.
  const bool bigEndian = descr[0] == '>';
  // values.at throws std::out_of_range when there are fewer values than the shape holds.
  for (std::size_t k : fileOrder(shape, fortranOrder)) convert(out, values.at(k), bigEndian);
  return out;
}

}  // namespace

std::string npyDictionary(const std::string& descr, bool fortranOrder,
                          const std::vector<long long>& shape) {
  std::string text = "{'descr': '" + descr +
                     "', 'fortran_order': " + (fortranOrder ? "True" : "False") + ", 'shape': (";
  for (std::size_t d = 0; d < shape.size(); ++d) {
    text += std::to_string(shape[d]);
    // A one-dimensional shape keeps the trailing comma of a Python 1-tuple, "(5,)"; two dimensions
    // give "(2, 3)".
    text += (shape.size() == 1 || d + 1 < shape.size()) ? "," : "";
    text += d + 1 < shape.size() ? " " : "";
  }
  return text + "), }";
}

std::string npyHeader(const std::string& dictionary) {
  std::string header = dictionary;
  // NumPy pads with spaces and a newline so that the data starts at a multiple of 64.
  const std::size_t unpadded = 10 + header.size() + 1;
  header.append((64 - unpadded % 64) % 64, ' ');
  header += '\n';
  std::string out = "\x93NUMPY";
  out += '\x01';
  out += '\x00';
  // The header length is stored as a little-endian 16-bit value.
  out += static_cast<char>(header.size() & 0xff);
  out += static_cast<char>(header.size() >> 8);
  return out + header;
}

std::string npyFloatFile(const std::string& descr, bool fortranOrder,
                         const std::vector<long long>& shape, const std::vector<double>& values) {
  // The first character of descr is the byte order and the rest is the type code; "f4" narrows
  // each double to float.
  if (descr.substr(1) == "f4") {
    return npyFile(descr, fortranOrder, shape, values, [](std::string& out, double v, bool big) {
      append(out, static_cast<float>(v), big);
    });
  }
  if (descr.substr(1) == "f8") {
    return npyFile(descr, fortranOrder, shape, values,
                   [](std::string& out, double v, bool big) { append(out, v, big); });
  }
  throw std::invalid_argument("npyFloatFile: " + descr);
}

std::string npyIntFile(const std::string& descr, bool fortranOrder,
                       const std::vector<long long>& shape,
                       const std::vector<std::int64_t>& values) {
  const std::string type = descr.substr(1);
  // as picks the element type from the type of its zero argument.
  const auto as = [&](auto zero) {
    return npyFile(descr, fortranOrder, shape, values,
                   [](std::string& out, std::int64_t v, bool big) {
                     append(out, static_cast<decltype(zero)>(v), big);
                   });
  };
  if (type == "i1") return as(std::int8_t{});
  if (type == "u1") return as(std::uint8_t{});
  if (type == "i2") return as(std::int16_t{});
  if (type == "u2") return as(std::uint16_t{});
  if (type == "i4") return as(std::int32_t{});
  if (type == "u4") return as(std::uint32_t{});
  if (type == "i8") return as(std::int64_t{});
  if (type == "u8") return as(std::uint64_t{});
  throw std::invalid_argument("npyIntFile: " + descr);
}

}  // namespace fastlic::support
