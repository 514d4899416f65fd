#include "output/ppm_writer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "grid/field_reader.h"
#include "output/pixel_colors.h"

namespace fastlic {

namespace {

// At most "255 255 255\n".
constexpr std::size_t kPixelChars = 12;

// The decimal text of every channel value, so a channel is one copy.
struct ChannelText {
  char digits[4];
  int length;
};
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
  std::memcpy(at, text.digits, sizeof text.digits);
  at += text.length;
  *at++ = separator;
  return at;
}

// fillRow(i, rgb) gives the 3 * cols channel values of row i.
template <typename FillRow>
void writePlainPixels(int rows, int cols, std::ostream& out, FillRow fillRow) {
  out << "P3\t" << cols << '\t' << rows << "\t255\n";

  // Pixels are formatted a row at a time into a small buffer that is written whenever it fills,
  // so the picture never has to be held in memory whole.
  constexpr std::size_t kBufferSize = 1 << 15;
  char buffer[kBufferSize];
  char* at = buffer;
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(cols));
  for (int i = 0; i < rows; ++i) {
    fillRow(i, rgb.data());
    for (std::size_t c = 0; c < rgb.size(); c += 3) {
      at = appendChannel(at, rgb[c], ' ');
      at = appendChannel(at, rgb[c + 1], ' ');
      at = appendChannel(at, rgb[c + 2], '\n');
      if (buffer + kBufferSize - at < static_cast<std::ptrdiff_t>(kPixelChars)) {
        out.write(buffer, at - buffer);
        at = buffer;
      }
    }
  }
  out.write(buffer, at - buffer);
}

}  // namespace

void writePPM(const RegGrid& grid, std::ostream& out, double maxMagnitude, const ColorMap& colors) {
  writePlainPixels(grid.rows, grid.cols, out,
                   [&](int i, std::uint8_t* rgb) { colorRow(grid, i, maxMagnitude, colors, rgb); });
}

void writePPM(const PictureCells& cells, const Coloring& coloring, std::ostream& out) {
  if (pixelChannels(coloring) != 3) {
    throw std::invalid_argument("alpha: a PPM picture has no alpha channel; write a PNG");
  }
  writePlainPixels(cells.rows, cells.cols, out,
                   [&](int i, std::uint8_t* rgb) { colorPixelRow(coloring, cells, i, rgb); });
}

void writePPM(const RegGrid& grid, std::ostream& out) {
  writePPM(grid, out, MaxMagnitude, MagnitudeColors);
}

}  // namespace fastlic
