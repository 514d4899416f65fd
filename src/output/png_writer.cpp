#include "output/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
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
  std::ostream* out = nullptr;
  char message[256] = {};
  int error = 0;  // errno of a failed write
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
  errno = 0;
  destination.out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  if (!*destination.out) {
    destination.error = errno;
    png_error(png, "the picture could not be written");
  }
}

void flushBytes(png_structp png) {
  auto& destination = *static_cast<Destination*>(png_get_io_ptr(png));
  errno = 0;
  destination.out->flush();
  if (!*destination.out) {
    destination.error = errno;
    png_error(png, "the picture could not be written");
  }
}

}  // namespace

struct PngWriter::State {
  Destination destination;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

namespace {

[[noreturn]] void fail(const PngWriter::State& state) {
  throw WriteError(state.destination.message, state.destination.error);
}

// Every libpng call that may fail happens between a setjmp and the return, in a frame that holds
// nothing with a destructor, so the longjmp out of a failing call skips no cleanup.
bool writeHeader(PngWriter::State& state, int rows, int cols) {
  png_structp png = state.png;
  if (setjmp(png_jmpbuf(png))) return false;
  // libpng refuses pictures over a million pixels wide or high unless told otherwise; every
  // grid fits the format's own limit.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // Smeared noise offers deflate little beyond runs along each filtered row: run-length matching
  // alone comes within a few per cent of the full search's size in a tenth of its time.
  png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, state.info, static_cast<png_uint_32>(cols), static_cast<png_uint_32>(rows), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, state.info);
  return true;
}

bool writeOneRow(PngWriter::State& state, const std::uint8_t* pixels) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_write_row(state.png, pixels);
  return true;
}

bool writeEnd(PngWriter::State& state) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_write_end(state.png, state.info);
  return true;
}

}  // namespace

PngWriter::PngWriter(std::ostream& out) : state_(new State{}) {
  state_->destination.out = &out;
  state_->png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state_->destination, onError, onWarning);
  if (state_->png != nullptr) state_->info = png_create_info_struct(state_->png);
  if (state_->png == nullptr || state_->info == nullptr) {
    png_destroy_write_struct(&state_->png, nullptr);
    delete state_;
    throw std::bad_alloc();
  }
  png_set_write_fn(state_->png, &state_->destination, writeBytes, flushBytes);
}

PngWriter::~PngWriter() {
  png_destroy_write_struct(&state_->png, &state_->info);
  delete state_;
}

void PngWriter::begin(int rows, int cols) {
  if (!writeHeader(*state_, rows, cols)) fail(*state_);
}

void PngWriter::writeRow(const PictureRow& row) {
  if (row.channels != 3) throw std::invalid_argument("PngWriter: rows of 3 channels only");
  if (!writeOneRow(*state_, row.pixels)) fail(*state_);
}

void PngWriter::finish() {
  if (!writeEnd(*state_)) fail(*state_);
}

void writePNG(const RegGrid& grid, std::ostream& out, double maxMagnitude, const ColorMap& colors) {
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(grid.cols));
  PngWriter writer(out);
  writer.begin(grid.rows, grid.cols);
  for (int i = 0; i < grid.rows; ++i) {
    colorRow(grid, i, maxMagnitude, colors, rgb.data());
    writer.writeRow({i, rgb.data(), 3, grid.accum[i]});
  }
  writer.finish();
}

}  // namespace fastlic
