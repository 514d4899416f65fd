#include "output/npy_writer.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace fastlic {

namespace {

constexpr std::size_t kHeaderAlignment = 64;

// Magic, version 1.0, little-endian header length, then the dictionary padded with spaces and
// ended by a newline so that the data starts at a multiple of 64 bytes.
std::string npyHeader(int rows, int cols) {
  const std::string dictionary = "{'descr': '<f8', 'fortran_order': False, 'shape': (" +
                                 std::to_string(rows) + ", " + std::to_string(cols) + "), }";
  const std::size_t prefix = 10;
  std::size_t total = prefix + dictionary.size() + 1;
  total += (kHeaderAlignment - total % kHeaderAlignment) % kHeaderAlignment;
  const std::size_t headerLength = total - prefix;
  std::string header("\x93NUMPY\x01\x00", 8);
  header += static_cast<char>(headerLength & 0xff);
  header += static_cast<char>(headerLength >> 8);
  header += dictionary;
  header.append(total - header.size() - 1, ' ');
  header += '\n';
  return header;
}

void check(const std::ostream& out) {
  if (!out) throw std::runtime_error("the intensities could not be written");
}

}  // namespace

void writeIntensityNpy(const PictureCells& cells, std::ostream& out) {
  const std::string header = npyHeader(cells.rows, cells.cols);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  check(out);
  const std::size_t cols = static_cast<std::size_t>(cells.cols);
  std::vector<char> row(8 * cols);
  for (int i = 0; i < cells.rows; ++i) {
    const double* intensity = cells.intensity + static_cast<std::size_t>(i) * cols;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(row.data(), intensity, row.size());
    } else {
      for (std::size_t j = 0; j < cols; ++j) {
        const auto bits = std::bit_cast<std::uint64_t>(intensity[j]);
        for (std::size_t b = 0; b < 8; ++b) row[8 * j + b] = static_cast<char>(bits >> (8 * b));
      }
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
    check(out);
  }
  out.flush();
  check(out);
}

}  // namespace fastlic
