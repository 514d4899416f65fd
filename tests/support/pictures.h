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

/// The picture of a plain PPM text ("P3", width, height, 255, then the values); false when the
/// text is not one.
bool parsePlainPpm(const std::string& text, Picture& picture);

}  // namespace fastlic::support
