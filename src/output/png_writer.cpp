#include "output/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/intensity_contrast.h"
#include "output/pixel_colors.h"

namespace fastlic {

namespace {

// What libpng's callbacks need; plain data, since libpng leaves a failing call by longjmp.
struct Destination {
  std::ostream* out;
  char message[256];
};

void recordMessage(Destination& destination, const char* message) {
  std::strncpy(destination.message, message != nullptr ? message : "unknown error",
               sizeof destination.message - 1);
  destination.message[sizeof destination.message - 1] = '\0';
}

void onError(png_structp png, png_const_charp message) {
  recordMessage(*static_cast<Destination*>(png_get_error_ptr(png)), message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void writeBytes(png_structp png, png_bytep data, std::size_t length) {
  auto& destination = *static_cast<Destination*>(png_get_io_ptr(png));
  destination.out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  if (!*destination.out) png_error(png, "the picture could not be written");
}

void flushBytes(png_structp png) {
  auto& destination = *static_cast<Destination*>(png_get_io_ptr(png));
  destination.out->flush();
  if (!*destination.out) png_error(png, "the picture could not be written");
}

// What a picture is written from: its format and a way to fill each row.
struct PngLayout {
  int width;
  int height;
  int colorType;
  int bitDepth;
  std::size_t rowBytes;
  void (*fillRow)(const void* source, int i, std::uint8_t* row);
  const void* source;
};

// Every libpng call that may fail happens between the setjmp and the return, in a frame that
// holds nothing with a destructor, so the longjmp out of a failing call skips no cleanup.
bool encode(png_structp png, png_infop info, const PngLayout& layout, std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  // libpng refuses pictures over a million pixels wide or high unless told otherwise; every
  // grid fits the format's own limit.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // Smeared noise offers deflate little beyond runs along each filtered row: run-length matching
  // alone comes within a few per cent of the full search's size in a tenth of its time.
  png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
               static_cast<png_uint_32>(layout.height), layout.bitDepth, layout.colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int i = 0; i < layout.height; ++i) {
    layout.fillRow(layout.source, i, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

void writeLayout(const PngLayout& layout, std::ostream& out) {
  std::vector<std::uint8_t> row(layout.rowBytes);
  Destination destination{&out, {}};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &destination, onError, onWarning);
  if (png == nullptr) throw std::bad_alloc();
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw std::bad_alloc();
  }
  png_set_write_fn(png, &destination, writeBytes, flushBytes);
  const bool written = encode(png, info, layout, row.data());
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error(destination.message);
}

struct MagnitudeSource {
  const RegGrid* grid;
  double maxMagnitude;
  const ColorMap* colors;
};

void fillMagnitudeRow(const void* source, int i, std::uint8_t* row) {
  const auto& s = *static_cast<const MagnitudeSource*>(source);
  colorRow(*s.grid, i, s.maxMagnitude, *s.colors, row);
}

struct ColoringSource {
  const PictureCells* cells;
  const Coloring* coloring;
};

void fillColoringRow(const void* source, int i, std::uint8_t* row) {
  const auto& s = *static_cast<const ColoringSource*>(source);
  colorPixelRow(*s.coloring, *s.cells, i, row);
}

void fillGray16Row(const void* source, int i, std::uint8_t* row) {
  const auto& cells = *static_cast<const PictureCells*>(source);
  const double* intensity =
      cells.intensity + static_cast<std::size_t>(i) * static_cast<std::size_t>(cells.cols);
  for (int j = 0; j < cells.cols; ++j) {
    // PNG samples are big-endian.
    const int level = intensityLevel(intensity[j]);
    *row++ = static_cast<std::uint8_t>(level >> 8);
    *row++ = static_cast<std::uint8_t>(level & 0xff);
  }
}

}  // namespace

void writePNG(const RegGrid& grid, std::ostream& out, double maxMagnitude, const ColorMap& colors) {
  const MagnitudeSource source{&grid, maxMagnitude, &colors};
  writeLayout({grid.cols, grid.rows, PNG_COLOR_TYPE_RGB, 8, 3 * static_cast<std::size_t>(grid.cols),
               fillMagnitudeRow, &source},
              out);
}

void writePNG(const PictureCells& cells, const Coloring& coloring, std::ostream& out) {
  const ColoringSource source{&cells, &coloring};
  const int channels = pixelChannels(coloring);
  writeLayout({cells.cols, cells.rows, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, 8,
               static_cast<std::size_t>(channels) * static_cast<std::size_t>(cells.cols),
               fillColoringRow, &source},
              out);
}

void writeGray16PNG(const PictureCells& cells, std::ostream& out) {
  writeLayout({cells.cols, cells.rows, PNG_COLOR_TYPE_GRAY, 16,
               2 * static_cast<std::size_t>(cells.cols), fillGray16Row, &cells},
              out);
}

}  // namespace fastlic
