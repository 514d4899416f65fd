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

// Every libpng call that may fail happens between the setjmp and the return, in a frame that
// holds nothing with a destructor, so the longjmp out of a failing call skips no cleanup.
bool encode(png_structp png, png_infop info, const RegGrid& grid, double maxMagnitude,
            const ColorMap& colors, std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  // libpng refuses pictures over a million pixels wide or high unless told otherwise; every
  // grid fits the format's own limit.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // Smeared noise offers deflate little beyond runs along each filtered row: run-length matching
  // alone comes within a few per cent of the full search's size in a tenth of its time.
  png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(grid.cols), static_cast<png_uint_32>(grid.rows),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int i = 0; i < grid.rows; ++i) {
    colorRow(grid, i, maxMagnitude, colors, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

void writePNG(const RegGrid& grid, std::ostream& out, double maxMagnitude, const ColorMap& colors) {
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(grid.cols));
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
  const bool written = encode(png, info, grid, maxMagnitude, colors, row.data());
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error(destination.message);
}

}  // namespace fastlic
