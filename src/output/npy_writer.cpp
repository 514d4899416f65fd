/*
 * Writes intensities as a NumPy .npy file one row at a time through the PictureWriter calls. begin
 * writes the header and sizes a buffer for one row of cols doubles. Each writeRow puts that row's
 * doubles into the buffer in little-endian order and writes it, and finish flushes the stream.
 * writeIntensityNpy makes those calls in that order over all of a picture's rows.
 */
#include "fastlic/output/npy_writer.h"

#include <bit>
#include <cerrno>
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
  // Eight bytes of magic and version, then the two-byte header length.
  const std::size_t prefix = 10;
  std::size_t total = prefix + dictionary.size() + 1;
  // For example, a 70-character dictionary gives a total of 81, which is padded up to 128, so
  // headerLength is 118.
  total += (kHeaderAlignment - total % kHeaderAlignment) % kHeaderAlignment;
  const std::size_t headerLength = total - prefix;
  std::string header("\x93NUMPY\x01\x00", 8);
  // The length goes into version 1.0's two-byte field, low byte first.
  header += static_cast<char>(headerLength & 0xff);
  header += static_cast<char>(headerLength >> 8);
  header += dictionary;
  header.append(total - header.size() - 1, ' ');
  header += '\n';
  return header;
}

void check(const std::ostream& out) {
  if (!out) throw WriteError("the intensities could not be written", errno);
}

}  // namespace

void NpyIntensityWriter::begin(int rows, int cols, int /*channels*/) {
  cols_ = cols;
  row_.resize(8 * static_cast<std::size_t>(cols));
  const std::string header = npyHeader(rows, cols);
  // errno is cleared so that a failure reports the error from this write, not one left by an
  // earlier call.
  errno = 0;
  out_.write(header.data(), static_cast<std::streamsize>(header.size()));
  check(out_);
}

void NpyIntensityWriter::writeRow(const PictureRow& row) {
  const double* intensity = row.intensity;
  if constexpr (std::endian::native == std::endian::little) {
    // On a little-endian host the doubles' bytes are already in the file's order and are copied as
    // they are.
    std::memcpy(row_.data(), intensity, row_.size());
  } else {
    for (std::size_t j = 0; j < static_cast<std::size_t>(cols_); ++j) {
      const auto bits = std::bit_cast<std::uint64_t>(intensity[j]);
      // Byte b of the file is bits b*8 to b*8+7 of the double's pattern, which gives little-endian
      // order on any host.
      for (std::size_t b = 0; b < 8; ++b) row_[8 * j + b] = static_cast<char>(bits >> (8 * b));
    }
  }
  errno = 0;
  out_.write(row_.data(), static_cast<std::streamsize>(row_.size()));
  check(out_);
}

void NpyIntensityWriter::finish() {
  errno = 0;
  out_.flush();
  check(out_);
}

void writeIntensityNpy(const PictureCells& cells, std::ostream& out) {
  NpyIntensityWriter writer(out);
  writer.begin(cells.rows, cells.cols, 1);
  for (int i = 0; i < cells.rows; ++i) {
    // A row here carries only intensities: no pixel bytes (nullptr and 0), and begin ignores the
    // channel count of 1.
    writer.writeRow({i, nullptr, 0, cells.intensity + static_cast<std::size_t>(i) * cells.cols});
  }
  writer.finish();
}

}  // namespace fastlic
