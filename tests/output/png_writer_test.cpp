/*
 * Tests the PNG writers by decoding their output with libpng through the test support code. Each
 * result is compared with the pixel routines the writers use: colorRow for the fixed run's RGB
 * path, colorPixels for the coloured RGB or RGBA path, and 16-bit levels for the grey path.
 * Streams that stop accepting bytes at chosen points check that every failure is reported with one
 * runtime_error message. One case checks that default options reproduce the fixed run's file byte
 * for byte.
 */
#include "fastlic/output/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "fastlic/grid/magnitude.h"
#include "fastlic/input/field_reader.h"
#include "fastlic/output/color_map.h"
#include "fastlic/output/coloring.h"
#include "fastlic/output/pixel_colors.h"
#include "support/pictures.h"

namespace fastlic {
namespace {

// A grid whose pixels take many colours and intensities, as after a LIC pass.
void fillForColours(RegGrid& grid) {
  for (int i = 0; i < grid.rows; ++i) {
    for (int j = 0; j < grid.cols; ++j) {
      // Both the direction and the size of the vectors vary over the grid; the third component
      // stays zero.
      grid.vectors[i][j] = {std::sin(0.3 * i + 0.7 * j) * 4.0, std::cos(0.5 * j) * 3.0, 0.0};
      // % 256 keeps intensities within 0..255, and the added 0.25 keeps them off whole numbers so
      // that rounding is exercised.
      grid.accum[i][j] = static_cast<double>((i * 31 + j * 17) % 256) + 0.25;
    }
  }
}

// Builds the expected picture row by row with colorRow, three bytes per pixel and 3 * cols bytes
// per row.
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
    // A fixed largest magnitude is passed rather than one computed from the grid, and the expected
    // picture uses the same value.
    const double maxMagnitude = 4.5;
    std::ostringstream out;
    writePNG(grid, out, maxMagnitude, colors);
    support::Picture decoded;
    std::string message;
    ASSERT_TRUE(support::decodePng(out.str(), decoded, message)) << message;
    const support::Picture expected = expectedPicture(grid, maxMagnitude, colors);
    EXPECT_EQ(decoded.width, expected.width);
    EXPECT_EQ(decoded.height, expected.height);
    // == inside EXPECT_TRUE reports a mismatch without printing millions of bytes.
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
    // taken_ never passes limit_, so this subtraction never wraps.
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
  // The whole size is measured first on an unlimited stream, so the failure points can be placed
  // relative to it.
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
      // Every failure point gives this same message, wherever in the file the stream refused.
      EXPECT_EQ(std::string(error.what()), "the picture could not be written");
    }
    // The buffer took exactly limit bytes, so the writer kept writing up to the point of refusal.
    EXPECT_EQ(buffer.taken(), limit);
  }
}

TEST(PngWriterTest, ColouredPicturesCarryTheirPixelsAndTheirAlpha) {
  RegGrid grid(13, 7);
  fillForColours(grid);
  // One NaN intensity puts a masked cell among the compared pixels.
  grid.accum[2][3] = std::nan("");
  const PictureCells cells = pictureCells(grid);
  const struct {
    const char* what;
    AlphaMode alpha;
    ColorSource source;
    int colorType;
  } cases[] = {
      {"default", AlphaMode::kNone, ColorSource::kMagnitude, PNG_COLOR_TYPE_RGB},
      {"alpha", AlphaMode::kBackground, ColorSource::kMagnitude, PNG_COLOR_TYPE_RGBA},
      {"alpha from intensity", AlphaMode::kIntensity, ColorSource::kNone, PNG_COLOR_TYPE_RGBA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ColoringOptions options;
    options.alpha = c.alpha;
    options.color = c.source;
    // The options decide the channel count: no alpha gives RGB, and a background or intensity
    // alpha gives RGBA, as the expected colorType shows.
    const Coloring coloring = resolveColoring(options, cells);
    std::ostringstream out;
    writePNG(cells, coloring, out);
    support::PngSamples decoded;
    std::string message;
    ASSERT_TRUE(support::decodePngSamples(out.str(), decoded, message)) << message;
    EXPECT_EQ(decoded.colorType, c.colorType);
    EXPECT_EQ(decoded.bitDepth, 8);
    EXPECT_EQ(decoded.width, 7);
    EXPECT_EQ(decoded.height, 13);
    // pixelChannels gives 3 or 4 bytes per pixel over the 13 x 7 grid.
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(pixelChannels(coloring)) * 13 * 7);
    colorPixels(coloring, cells, expected.data());
    EXPECT_TRUE(decoded.bytes == expected) << "the decoded samples differ";
  }
  // Without a masked cell the default options write the fixed run's file byte for byte.
  grid.accum[2][3] = 1.0;
  std::ostringstream before;
  // The fixed run's writer gets the grid's own largest magnitude and the magnitude colour map,
  // which the default options must resolve to.
  writePNG(grid, before, largestMagnitude(grid), magnitudeColorMap());
  std::ostringstream now;
  const ColoringOptions defaults;
  writePNG(pictureCells(grid), resolveColoring(defaults, pictureCells(grid)), now);
  EXPECT_TRUE(now.str() == before.str());
}

TEST(PngWriterTest, TheGreyPictureHoldsEachIntensityAsA16BitLevel) {
  RegGrid grid(2, 4);
  const double intensity[] = {0.0, 255.0, 1.0, std::nan(""), 127.5, -5.0, 1000.0, 100.25};
  // Each level is round(intensity * 257), clamped: 100.25 * 257 = 25764.25 gives 25764, -5 gives
  // 0, 1000 gives 65535 and NaN gives 0.
  const int level[] = {0, 65535, 257, 0, 32768, 0, 65535, 25764};
  // Cells are filled row-major: c / 4 is the row and c % 4 the column of the 2 x 4 grid.
  for (int c = 0; c < 8; ++c) grid.accum[c / 4][c % 4] = intensity[c];
  std::ostringstream out;
  writeGray16PNG(pictureCells(grid), out);
  support::PngSamples decoded;
  std::string message;
  ASSERT_TRUE(support::decodePngSamples(out.str(), decoded, message)) << message;
  EXPECT_EQ(decoded.colorType, PNG_COLOR_TYPE_GRAY);
  EXPECT_EQ(decoded.bitDepth, 16);
  // The 8 samples take two bytes each.
  ASSERT_EQ(decoded.bytes.size(), 16u);
  for (int c = 0; c < 8; ++c) {
    // PNG stores 16-bit samples with the high byte first.
    EXPECT_EQ(decoded.bytes[2 * c] * 256 + decoded.bytes[2 * c + 1], level[c]) << intensity[c];
  }
}

TEST(PngWriterTest, WritesOfTheNewFormatsThatFailAreReported) {
  RegGrid grid(64, 48);
  fillForColours(grid);
  const PictureCells cells = pictureCells(grid);
  ColoringOptions options;
  options.alpha = AlphaMode::kBackground;
  const Coloring coloring = resolveColoring(options, cells);
  for (const bool grey : {false, true}) {
    // Each of the two writers is made to fail in the signature, in the header chunk, and past 300
    // bytes.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{20}, std::size_t{300}}) {
      SCOPED_TRACE(testing::Message() << (grey ? "grey" : "RGBA") << ", fails after " << limit);
      FailingBuffer buffer(limit);
      std::ostream out(&buffer);
      try {
        if (grey) {
          writeGray16PNG(cells, out);
        } else {
          writePNG(cells, coloring, out);
        }
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "the picture could not be written");
      }
    }
  }
}

}  // namespace
}  // namespace fastlic
