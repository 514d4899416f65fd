/*
 * Decodes test pictures: PNG bytes through libpng reading from memory, and plain PPM text through
 * a string stream. The two PNG decoders share one pattern. A Source holds the bytes, the read
 * position and the last error text; libpng's read callback pulls from it, and its error callback
 * stores the message and longjmps back to the setjmp in the decode helper, which then returns
 * false. The caller destroys the libpng structures either way and copies the message out only on
 * failure.
 */
#include "support/pictures.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace fastlic::support {

namespace {

struct Source {
  const std::string* bytes;
  std::size_t at;
  char message[256];
};

// Stores libpng's message and jumps back to the decode helper's setjmp, so it never returns to
// libpng.
void onError(png_structp png, png_const_charp message) {
  auto* source = static_cast<Source*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings are ignored so that they never fail a decode.
void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  // A read past the end raises a libpng error; at never exceeds size, so the subtraction cannot
  // wrap.
  if (source->bytes->size() - source->at < length) png_error(png, "the PNG ends early");
  std::memcpy(data, source->bytes->data() + source->at, length);
  source->at += length;
}

// Only plain locals between the setjmp and a longjmp out of libpng.
bool decodeInto(png_structp png, png_infop info, Picture* picture) {
  // setjmp returns nonzero when onError jumps back here, and decoding then reports failure.
  if (setjmp(png_jmpbuf(png))) return false;
  // Pictures beyond a million pixels across or down are refused unless allowed.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colorType = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  // The header must say 8-bit RGB already: a conversion here would hide a wrong format.
  if (depth != 8 || colorType != PNG_COLOR_TYPE_RGB || interlace != PNG_INTERLACE_NONE) {
    png_error(png, "the PNG is not 8-bit RGB without interlacing");
  }
  picture->width = static_cast<int>(width);
  picture->height = static_cast<int>(height);
  // Each pixel takes three bytes, and each row is read straight into its row-major place.
  picture->rgb.resize(3 * static_cast<std::size_t>(width) * height);
  for (png_uint_32 i = 0; i < height; ++i) {
    png_read_row(png, picture->rgb.data() + 3 * static_cast<std::size_t>(width) * i, nullptr);
  }
  // Reads the chunks after the image data, so errors there also make the decode fail.
  png_read_end(png, nullptr);
  return true;
}

// Unlike decodeInto, accepts any bit depth and colour type and keeps the rows exactly as stored,
// png_get_rowbytes bytes each; only interlaced images are refused.
bool decodeSamplesInto(png_structp png, png_infop info, PngSamples* samples) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &samples->bitDepth, &samples->colorType, &interlace,
               nullptr, nullptr);
  if (interlace != PNG_INTERLACE_NONE) png_error(png, "the PNG is interlaced");
  samples->width = static_cast<int>(width);
  samples->height = static_cast<int>(height);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  samples->bytes.resize(rowBytes * height);
  for (png_uint_32 i = 0; i < height; ++i) {
    png_read_row(png, samples->bytes.data() + rowBytes * i, nullptr);
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool decodePngSamples(const std::string& bytes, PngSamples& samples, std::string& message) {
  Source source{&bytes, 0, {}};
  // The same Source is the error pointer here and the io pointer below, which is how both
  // callbacks reach it.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onError, onWarning);
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &source, readBytes);
  const bool decoded = decodeSamplesInto(png, info, &samples);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!decoded) message = source.message;
  return decoded;
}

bool decodePng(const std::string& bytes, Picture& picture, std::string& message) {
  Source source{&bytes, 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onError, onWarning);
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &source, readBytes);
  const bool decoded = decodeInto(png, info, &picture);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!decoded) message = source.message;
  return decoded;
}

// The header is four whitespace-separated tokens; a maximum other than 255 or a width or height
// below 1 rejects the text.
bool parsePlainPpm(const std::string& text, Picture& picture) {
  std::istringstream in(text);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic >> picture.width >> picture.height >> maxValue) || magic != "P3" ||
      maxValue != 255 || picture.width < 1 || picture.height < 1) {
    return false;
  }
  const std::size_t count = 3 * static_cast<std::size_t>(picture.width) * picture.height;
  picture.rgb.clear();
  picture.rgb.reserve(count);
  int value = 0;
  // Reads until extraction fails, rejecting any value outside 0..255.
  while (in >> value) {
    if (value < 0 || value > 255) return false;
    picture.rgb.push_back(static_cast<std::uint8_t>(value));
  }
  // eof is set only when every token parsed, so a stray word such as a "#" comment gives false; a
  // 2 × 1 picture needs exactly 6 values.
  return in.eof() && picture.rgb.size() == count;
}

}  // namespace fastlic::support
