#include "output/png_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "output/color_map.h"
#include "output/pixel_colors.h"
#include "support/pictures.h"

namespace fastlic {
namespace {

// A grid whose pixels take many colours and intensities, as after a LIC pass.
void fillForColours(RegGrid& grid) {
  for (int i = 0; i < grid.rows; ++i) {
    for (int j = 0; j < grid.cols; ++j) {
      grid.vectors[i][j] = {std::sin(0.3 * i + 0.7 * j) * 4.0, std::cos(0.5 * j) * 3.0, 0.0};
      grid.accum[i][j] = static_cast<double>((i * 31 + j * 17) % 256) + 0.25;
    }
  }
}

support::Picture expectedPicture(const RegGrid& grid, double maxMagnitude, const ColorMap& colors) {
  support::Picture picture;
  picture.width = grid.cols;
  picture.height = grid.rows;
  picture.rgb.resize(3 * static_cast<std::size_t>(grid.rows) * grid.cols);
  for (int i = 0; i < grid.rows; ++i) {
    colorRow(grid, i, maxMagnitude, colors,
             picture.rgb.data() + 3 * static_cast<std::size_t>(i) * grid.cols);
  }
  return picture;
}

TEST(PngWriterTest, DecodesToThePixelsOfEveryPictureFormat) {
  struct Shape {
    int rows, cols;
  };
  // libpng refuses more than a million pixels across or down unless told otherwise.
  const Shape shapes[] = {{1, 1}, {1, 5}, {5, 1}, {13, 7}, {256, 256}, {1, 1100000}, {1100000, 1}};
  const ColorMap colors = magnitudeColorMap();
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.rows << " x " << shape.cols);
    RegGrid grid(shape.rows, shape.cols);
    fillForColours(grid);
    const double maxMagnitude = 4.5;
    std::ostringstream out;
    writePNG(grid, out, maxMagnitude, colors);
    support::Picture decoded;
    std::string message;
    ASSERT_TRUE(support::decodePng(out.str(), decoded, message)) << message;
    const support::Picture expected = expectedPicture(grid, maxMagnitude, colors);
    EXPECT_EQ(decoded.width, expected.width);
    EXPECT_EQ(decoded.height, expected.height);
    EXPECT_TRUE(decoded.rgb == expected.rgb) << "the decoded pixels differ";
  }
}

// Takes limit bytes, then refuses every further write.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::size_t limit) : limit_(limit) {}
  std::size_t taken() const { return taken_; }

 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override {
    const auto room = static_cast<std::streamsize>(limit_ - taken_);
    const std::streamsize accepted = count < room ? count : room;
    taken_ += static_cast<std::size_t>(accepted);
    return accepted;
  }
  int_type overflow(int_type c) override {
    if (taken_ == limit_) return traits_type::eof();
    ++taken_;
    return traits_type::not_eof(c);
  }

 private:
  std::size_t limit_;
  std::size_t taken_ = 0;
};

TEST(PngWriterTest, AWriteThatFailsAnywhereIsReportedAndReleasesEverything) {
  RegGrid grid(64, 48);
  fillForColours(grid);
  const ColorMap colors = magnitudeColorMap();
  std::ostringstream whole;
  writePNG(grid, whole, 4.5, colors);
  const std::size_t size = whole.str().size();
  // In the signature, the header chunk, the pixel data and the closing chunk.
  for (std::size_t limit : {std::size_t{0}, std::size_t{5}, std::size_t{20}, size / 2, size - 1}) {
    SCOPED_TRACE(testing::Message() << "fails after " << limit << " of " << size << " bytes");
    FailingBuffer buffer(limit);
    std::ostream out(&buffer);
    try {
      writePNG(grid, out, 4.5, colors);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "the picture could not be written");
    }
    EXPECT_EQ(buffer.taken(), limit);
  }
}

}  // namespace
}  // namespace fastlic
