/*
 * Writes a plain-text PPM picture. begin sends the header straight to the stream. writeRow turns
 * each pixel into decimal text inside a fixed 32 KiB buffer, and flushBuffer writes that buffer
 * whenever it is nearly full. finish writes what is left and flushes the stream. Channel values
 * are formatted by copying precomputed digit strings. The writePPM helpers drive a PpmWriter over
 * a whole grid or set of cells, and leave write failures to show in the stream's state.
 */
#include "fastlic/output/ppm_writer.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "fastlic/input/field_reader.h"
#include "fastlic/output/picture_writer.h"
#include "fastlic/output/pixel_colors.h"

namespace fastlic {

namespace {

// At most "255 255 255\n".
constexpr std::size_t kPixelChars = 12;

// The decimal text of every channel value, so a channel is one copy.
struct ChannelText {
  // Unused slots stay zero from the table's value-initialisation.
  char digits[4];
  int length;
};
// Built at compile time: 205 gives "205" with length 3, 42 gives "42" with length 2, and 7 gives
// "7" with length 1.
constexpr auto kChannelTexts = [] {
  std::array<ChannelText, 256> texts{};
  for (int v = 0; v < 256; ++v) {
    ChannelText& t = texts[static_cast<std::size_t>(v)];
    if (v >= 100) t.digits[t.length++] = static_cast<char>('0' + v / 100);
    if (v >= 10) t.digits[t.length++] = static_cast<char>('0' + v / 10 % 10);
    t.digits[t.length++] = static_cast<char>('0' + v % 10);
  }
  return texts;
}();

char* appendChannel(char* at, std::uint8_t value, char separator) {
  const ChannelText& text = kChannelTexts[value];
  // Always copies all four bytes and then advances by the real length. The extra bytes are
  // overwritten by the separator and the text that follows, or lie past the used end.
  std::memcpy(at, text.digits, sizeof text.digits);
  at += text.length;
  *at++ = separator;
  return at;
}

}  // namespace

// Pixels are formatted into a small buffer that is written whenever it fills, so the picture
// never has to be held in memory whole.
constexpr std::size_t kBufferSize = 1 << 15;

PpmWriter::PpmWriter(std::ostream& out) : out_(out), buffer_(kBufferSize) {}

// No pixels are buffered before begin, so writing the header directly to the stream keeps it ahead
// of them.
void PpmWriter::begin(int rows, int cols, int channels) {
  if (channels != 3) {
    throw std::invalid_argument("alpha: a PPM picture has no alpha channel; write a PNG");
  }
  cols_ = cols;
  used_ = 0;
  out_ << "P3\t" << cols << '\t' << rows << "\t255\n";
}

void PpmWriter::writeRow(const PictureRow& row) {
  char* const buffer = buffer_.data();
  char* at = buffer + used_;
  const std::uint8_t* pixel = row.pixels;
  // The pointer steps by the row's own channel count, but only the first three bytes of each pixel
  // are written.
  for (int j = 0; j < cols_; ++j, pixel += row.channels) {
    at = appendChannel(at, pixel[0], ' ');
    at = appendChannel(at, pixel[1], ' ');
    at = appendChannel(at, pixel[2], '\n');
    // Flushes as soon as fewer than 12 bytes remain, so the next pixel's longest text, including
    // the over-copy, always fits.
    if (buffer + kBufferSize - at < static_cast<std::ptrdiff_t>(kPixelChars)) {
      used_ = static_cast<std::size_t>(at - buffer);
      flushBuffer();
      at = buffer;
    }
  }
  used_ = static_cast<std::size_t>(at - buffer);
}

void PpmWriter::flushBuffer() {
  errno = 0;
  out_.write(buffer_.data(), static_cast<std::streamsize>(used_));
  // The buffer is emptied even when the write fails, so its text is dropped rather than written
  // again.
  used_ = 0;
  if (!out_) throw WriteError("the picture could not be written", errno);
}

void PpmWriter::finish() {
  // The buffered tail must be written out before the stream is flushed.
  flushBuffer();
  errno = 0;
  out_.flush();
  if (!out_) throw WriteError("the picture could not be written", errno);
}

void writePPM(const RegGrid& grid, std::ostream& out, double maxMagnitude, const ColorMap& colors) {
  PpmWriter writer(out);
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(grid.cols));
  // WriteError is swallowed, and the stream stays in its failed state for the caller to check.
  try {
    writer.begin(grid.rows, grid.cols, 3);
    for (int i = 0; i < grid.rows; ++i) {
      colorRow(grid, i, maxMagnitude, colors, rgb.data());
      writer.writeRow({i, rgb.data(), 3, grid.accum[i]});
    }
    writer.finish();
  } catch (const WriteError&) {
    // The stream's state tells the caller.
  }
}

void writePPM(const PictureCells& cells, const Coloring& coloring, std::ostream& out) {
  PpmWriter writer(out);
  // Outside the try block, so the std::invalid_argument for an alpha coloring reaches the caller
  // before anything is written.
  writer.begin(cells.rows, cells.cols, pixelChannels(coloring));
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(cells.cols));
  try {
    for (int i = 0; i < cells.rows; ++i) {
      colorPixelRow(coloring, cells, i, rgb.data());
      writer.writeRow(
          {i, rgb.data(), 3, cells.intensity + static_cast<std::size_t>(i) * cells.cols});
    }
    writer.finish();
  } catch (const WriteError&) {
    // The stream's state tells the caller.
  }
}

void writePPM(const RegGrid& grid, std::ostream& out) {
  // Colours with the process-wide MaxMagnitude and MagnitudeColors.
  writePPM(grid, out, MaxMagnitude, MagnitudeColors);
}

}  // namespace fastlic
