/*
 * Encodes a picture as PNG through libpng, sending the bytes to a std::ostream through custom
 * write and flush callbacks. libpng reports a failure by longjmp: onError records the message in
 * the Destination, then jumps back to the setjmp in writeHeader, writeOneRow or writeEnd. That
 * helper returns false, and the member that called it throws WriteError with the recorded message
 * and errno. Calls must go begin, then one writeRow per row from the top, then finish. The free
 * functions drive a PngWriter over a grid or over picture cells.
 */
#include "fastlic/output/png_writer.h"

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

#include "fastlic/output/intensity_contrast.h"
#include "fastlic/output/pixel_colors.h"

namespace fastlic {

namespace {

// What libpng's callbacks need; plain data, since libpng leaves a failing call by longjmp.
struct Destination {
  std::ostream* out = nullptr;
  // A fixed array rather than a string, so that nothing here needs a destructor that a longjmp
  // could skip.
  char message[256] = {};
  int error = 0;  // errno of a failed write
};

// Truncates a long message to 255 characters and always terminates it. A null message is recorded
// as "unknown error".
void recordMessage(Destination& destination, const char* message) {
  std::strncpy(destination.message, message != nullptr ? message : "unknown error",
               sizeof destination.message - 1);
  destination.message[sizeof destination.message - 1] = '\0';
}

void onError(png_structp png, png_const_charp message) {
  recordMessage(*static_cast<Destination*>(png_get_error_ptr(png)), message);
  // Does not return. Control resumes at the setjmp of whichever helper made the failing call.
  png_longjmp(png, 1);
}

// Warnings are dropped and never fail a picture.
void onWarning(png_structp, png_const_charp) {}

void writeBytes(png_structp png, png_bytep data, std::size_t length) {
  auto& destination = *static_cast<Destination*>(png_get_io_ptr(png));
  // errno is cleared first, so the value kept after a failed write comes from this write. It stays
  // 0 when the stream sets no errno.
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

// Owns the libpng structures, which the destructor releases. It also holds the grey-row buffer,
// which is sized only in kGray16 mode.
struct PngWriter::State {
  Destination destination;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<std::uint8_t> row;  // a 16-bit grey row as written
};

namespace {

// Builds the exception from the message and errno that the callbacks recorded.
[[noreturn]] void fail(const PngWriter::State& state) {
  throw WriteError(state.destination.message, state.destination.error);
}

// Every libpng call that may fail happens between a setjmp and the return, in a frame that holds
// nothing with a destructor, so the longjmp out of a failing call skips no cleanup.
bool writeHeader(PngWriter::State& state, int rows, int cols, int colorType, int bitDepth) {
  png_structp png = state.png;
  // setjmp returns nonzero only when a later libpng call has failed and jumped back here.
  if (setjmp(png_jmpbuf(png))) return false;
  // libpng refuses pictures over a million pixels wide or high unless told otherwise; every
  // grid fits the format's own limit.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // Smeared noise offers deflate little beyond runs along each filtered row: run-length matching
  // alone comes within a few per cent of the full search's size in a tenth of its time.
  png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, state.info, static_cast<png_uint_32>(cols), static_cast<png_uint_32>(rows),
               bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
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

PngWriter::PngWriter(std::ostream& out, Samples samples) : state_(new State{}), samples_(samples) {
  state_->destination.out = &out;
  state_->png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state_->destination, onError, onWarning);
  // The info struct is only created once the write struct exists.
  if (state_->png != nullptr) state_->info = png_create_info_struct(state_->png);
  if (state_->png == nullptr || state_->info == nullptr) {
    png_destroy_write_struct(&state_->png, nullptr);
    // The destructor does not run for a constructor that throws, so State is freed here.
    delete state_;
    throw std::bad_alloc();
  }
  png_set_write_fn(state_->png, &state_->destination, writeBytes, flushBytes);
}

PngWriter::~PngWriter() {
  png_destroy_write_struct(&state_->png, &state_->info);
  delete state_;
}

void PngWriter::begin(int rows, int cols, int channels) {
  if (channels != 3 && channels != 4) {
    throw std::invalid_argument("PngWriter: pixels of 3 or 4 channels only");
  }
  channels_ = channels;
  bool written = false;
  if (samples_ == Samples::kGray16) {
    // Two bytes per cell. writeRow takes the column count from this size.
    state_->row.resize(2 * static_cast<std::size_t>(cols));
    written = writeHeader(*state_, rows, cols, PNG_COLOR_TYPE_GRAY, 16);
  } else {
    written = writeHeader(*state_, rows, cols,
                          channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, 8);
  }
  // Also reached when the stream fails while libpng writes the header bytes.
  if (!written) fail(*state_);
}

void PngWriter::writeRow(const PictureRow& row) {
  const std::uint8_t* samples = row.pixels;
  // In grey mode the row's pixels are ignored and only its intensities are encoded. A level of 300
  // becomes the bytes 0x01 and 0x2c.
  if (samples_ == Samples::kGray16) {
    std::uint8_t* at = state_->row.data();
    const std::size_t cols = state_->row.size() / 2;
    for (std::size_t j = 0; j < cols; ++j) {
      // PNG samples are big-endian.
      const int level = intensityLevel(row.intensity[j]);
      *at++ = static_cast<std::uint8_t>(level >> 8);
      *at++ = static_cast<std::uint8_t>(level & 0xff);
    }
    samples = state_->row.data();
  } else if (row.channels != channels_) {
    throw std::invalid_argument("PngWriter: a row of another channel count");
  }
  // If encoding or the stream fails, the reason recorded by the callbacks is thrown here.
  if (!writeOneRow(*state_, samples)) fail(*state_);
}

void PngWriter::finish() {
  if (!writeEnd(*state_)) fail(*state_);
}

void writePNG(const RegGrid& grid, std::ostream& out, double maxMagnitude, const ColorMap& colors) {
  // One reused row buffer, so only one row of pixels is held at a time.
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(grid.cols));
  PngWriter writer(out);
  writer.begin(grid.rows, grid.cols, 3);
  for (int i = 0; i < grid.rows; ++i) {
    colorRow(grid, i, maxMagnitude, colors, rgb.data());
    writer.writeRow({i, rgb.data(), 3, grid.accum[i]});
  }
  writer.finish();
}

namespace {

void writeCells(PngWriter& writer, const PictureCells& cells, const Coloring* coloring) {
  // With no coloring (grey mode), the zero-filled pixel buffer is passed along untouched, and only
  // the intensities are read.
  const int channels = coloring != nullptr ? pixelChannels(*coloring) : 3;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(channels) * cells.cols);
  writer.begin(cells.rows, cells.cols, channels);
  for (int i = 0; i < cells.rows; ++i) {
    if (coloring != nullptr) colorPixelRow(*coloring, cells, i, pixels.data());
    // Intensities are stored row-major, so row i starts at i * cols.
    writer.writeRow(
        {i, pixels.data(), channels, cells.intensity + static_cast<std::size_t>(i) * cells.cols});
  }
  writer.finish();
}

}  // namespace

void writePNG(const PictureCells& cells, const Coloring& coloring, std::ostream& out) {
  PngWriter writer(out);
  writeCells(writer, cells, &coloring);
}

void writeGray16PNG(const PictureCells& cells, std::ostream& out) {
  PngWriter writer(out, PngWriter::Samples::kGray16);
  writeCells(writer, cells, nullptr);
}

}  // namespace fastlic
