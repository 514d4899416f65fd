#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fastlic::support {

/// A picture as width, height and row-major red, green, blue bytes.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  bool operator==(const Picture&) const = default;
};

/// The picture a PNG file's bytes hold, decoded by libpng to 8-bit RGB; false with message set
/// when libpng cannot decode it.
bool decodePng(const std::string& bytes, Picture& picture, std::string& message);

/// A PNG's samples exactly as stored: its colour type, bit depth and rows, 16-bit samples
/// big-endian, no conversion.
struct PngSamples {
  int width = 0;
  int height = 0;
  int colorType = 0;
  int bitDepth = 0;
  std::vector<std::uint8_t> bytes;
};

/// The samples a PNG file's bytes hold; false with message set when libpng cannot decode it.
bool decodePngSamples(const std::string& bytes, PngSamples& samples, std::string& message);

/// The picture of a plain PPM text ("P3", width, height, 255, then the values); false when the
/// text is not one.
bool parsePlainPpm(const std::string& text, Picture& picture);

}  // namespace fastlic::support
