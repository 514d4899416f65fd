/*
 * Tests the text PPM writer: its header, its pixel order, how intensity scales the magnitude
 * colour, and how channels are rounded. The fixed path reads the process-wide MaxMagnitude and
 * colour map, so the fixture sets them up and resets MaxMagnitude around each test. The coloured
 * path must give the same text under default options, and must refuse alpha before writing
 * anything.
 */
#include "fastlic/output/ppm_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <stdexcept>

#include "fastlic/input/field_reader.h"
#include "fastlic/output/color_map.h"
#include "fastlic/output/coloring.h"
#include "fastlic/output/pixel_colors.h"

namespace fastlic {
namespace {

class PpmWriterTest : public ::testing::Test {
 protected:
  // setupColorMap fills the process-wide colour map that the fixed writer reads, and MaxMagnitude
  // is reset so a value left by an earlier test does not leak in.
  void SetUp() override {
    setupColorMap();
    MaxMagnitude = 0.0;
  }
  void TearDown() override { MaxMagnitude = 0.0; }

  static std::string written(const RegGrid& grid) {
    std::ostringstream out;
    writePPM(grid, out);
    return out.str();
  }
};

TEST_F(PpmWriterTest, HeaderIsTabSeparatedWidthThenHeight) {
  const RegGrid square(256, 256);
  // Width comes first, so the 2-row, 3-column grid writes 3 and then 2.
  EXPECT_EQ(written(square).substr(0, 15), "P3\t256\t256\t255\n");
  const RegGrid wide(2, 3);
  EXPECT_EQ(written(wide).substr(0, 11), "P3\t3\t2\t255\n");
}

TEST_F(PpmWriterTest, PixelsRunRowByRowAndAreDarkenedByIntensity) {
  RegGrid grid(2, 3);
  MaxMagnitude = 4.0;
  // Row 0: zero vector at full, half and no intensity; row 1: magnitudes 1, 2 and 3 of 4.
  grid.accum[0][0] = 255.0;
  grid.accum[0][1] = 127.5;
  grid.accum[0][2] = 0.0;
  grid.vectors[0][2] = {3, 0, 0};
  grid.vectors[1][0] = {1, 0, 0};
  grid.vectors[1][1] = {0, -2, 0};
  grid.vectors[1][2] = {0, 3, 0};
  grid.accum[1][0] = 255.0;
  grid.accum[1][1] = 127.5;
  grid.accum[1][2] = 51.0;
  // One pixel per line, row 0 first. Each channel is the colour at the cell's magnitude ratio,
  // scaled by intensity / 255. Grey 100 at intensity 127.5 gives 50, and the colour at ratio 3/4
  // gives 0 0 51 at intensity 51.
  EXPECT_EQ(written(grid),
            "P3\t3\t2\t255\n"
            "100 100 100\n"
            "50 50 50\n"
            "0 0 0\n"
            "150 0 0\n"
            "128 0 0\n"  // 127.5 rounds away from zero
            "0 0 51\n");
}

TEST_F(PpmWriterTest, ChannelsAreRoundedAndClampedAndNaNIsZero) {
  struct Case {
    double v;
    int channel;
  };
  // Rounding is half away from zero, values outside 0..255 clamp, NaN gives 0, and infinities
  // clamp to their end: 254.5 gives 255 and -0.6 gives 0.
  const Case cases[] = {{0.0, 0},
                        {0.49, 0},
                        {0.5, 1},
                        {1.5, 2},
                        {254.5, 255},
                        {254.49, 254},
                        {255.0, 255},
                        {300.7, 255},
                        {-3.0, 0},
                        {-0.6, 0},
                        {std::numeric_limits<double>::quiet_NaN(), 0},
                        {std::numeric_limits<double>::infinity(), 255},
                        {-std::numeric_limits<double>::infinity(), 0}};
  for (const Case& c : cases) EXPECT_EQ(channelValue(c.v), c.channel) << c.v;
}

TEST_F(PpmWriterTest, UndefinedMagnitudesAreColouredAsZero) {
  RegGrid grid(1, 2);
  grid.accum[0][0] = 255.0;
  grid.accum[0][1] = 1020.0;  // texture beyond 255 pushes channels past the top: 400 each
  MaxMagnitude = 0.0;         // an all-zero field: 0 / 0
  // An undefined ratio takes the colour of magnitude zero, grey 100, and the cell with intensity
  // 1020 clamps to 255 in each channel.
  EXPECT_EQ(written(grid), "P3\t2\t1\t255\n100 100 100\n255 255 255\n");

  grid.vectors[0][0] = {std::numeric_limits<double>::infinity(), 0, 0};
  grid.vectors[0][1] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
  MaxMagnitude = std::numeric_limits<double>::infinity();
  // Infinite and NaN vectors over an infinite largest magnitude give undefined ratios too, and the
  // text is unchanged.
  EXPECT_EQ(written(grid), "P3\t2\t1\t255\n100 100 100\n255 255 255\n");
}

TEST_F(PpmWriterTest, ColouredPicturesWriteTheirPixelsAndRefuseAlphaBeforeWriting) {
  RegGrid grid(3, 5);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 5; ++j) {
      grid.vectors[i][j] = {0.5 * i, 0.25 * j, 0.0};
      grid.accum[i][j] = 17.0 * (i + j) + 0.5;
    }
  }
  const PictureCells cells = pictureCells(grid);
  std::ostringstream before;
  // The fixed writer is given the cells' largest magnitude and the magnitude colour map, and must
  // write the same text as the default coloured path.
  writePPM(grid, before, cells.maxMagnitude, magnitudeColorMap());
  const ColoringOptions defaults;
  std::ostringstream now;
  writePPM(cells, resolveColoring(defaults, cells), now);
  EXPECT_EQ(now.str(), before.str());

  ColoringOptions withAlpha;
  withAlpha.alpha = AlphaMode::kBackground;
  std::ostringstream refused;
  // PPM has no alpha channel, so a colouring with alpha is refused with invalid_argument.
  EXPECT_THROW(writePPM(cells, resolveColoring(withAlpha, cells), refused), std::invalid_argument);
  // The refusal comes before any header byte reaches the stream.
  EXPECT_TRUE(refused.str().empty());
}

}  // namespace
}  // namespace fastlic
