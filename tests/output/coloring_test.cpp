/*
 * Tests the stage that turns a pass's intensities, together with either vector magnitudes or a
 * supplied scalar, into RGB or RGBA bytes. Two helpers produce the bytes. todaysPixels builds them
 * row by row through colorRow and the fixed magnitude map. pixels goes through resolveColoring and
 * then colorPixels, into a buffer sized by pixelChannels. The tests check that the two paths agree
 * on defaults. They then check masks, NaN and infinite values, how ranges are taken from the data,
 * floor blending, the grey-only mode, scalar placement on a map, refused options and contrast
 * reshaping.
 */
#include "fastlic/output/coloring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fastlic/grid/magnitude.h"
#include "fastlic/input/field_reader.h"
#include "fastlic/output/color_map.h"
#include "fastlic/output/pixel_colors.h"

namespace fastlic {
namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Many colours and intensities, as after a LIC pass.
void fillForColours(RegGrid& grid) {
  for (int i = 0; i < grid.rows; ++i) {
    for (int j = 0; j < grid.cols; ++j) {
      // Components vary with both row and column, so magnitudes differ from cell to cell. The 0.25
      // keeps every intensity off an integer; for example, cell (1, 1) gets (31 + 17) % 256 + 0.25
      // = 48.25.
      grid.vectors[i][j] = {std::sin(0.3 * i + 0.7 * j) * 4.0, std::cos(0.5 * j) * 3.0, 0.0};
      grid.accum[i][j] = static_cast<double>((i * 31 + j * 17) % 256) + 0.25;
    }
  }
}

// Reference bytes from the fixed run: three bytes per cell, filled one row at a time, each row
// scaled by the grid's largest magnitude. In the row offset, std::size_t{1} makes the product
// unsigned before it can overflow int.
std::vector<std::uint8_t> todaysPixels(const RegGrid& grid) {
  std::vector<std::uint8_t> rgb(3 * grid.accum.size());
  const ColorMap colors = magnitudeColorMap();
  for (int i = 0; i < grid.rows; ++i) {
    colorRow(grid, i, largestMagnitude(grid), colors,
             rgb.data() + 3 * std::size_t{1} * i * grid.cols);
  }
  return rgb;
}

// resolveColoring runs first, so a refused option throws before any buffer exists. The buffer
// holds channels × rows × cols bytes, three or four per cell.
std::vector<std::uint8_t> pixels(const ColoringOptions& options, const PictureCells& cells) {
  const Coloring coloring = resolveColoring(options, cells);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(pixelChannels(coloring)) * cells.rows *
                                cells.cols);
  colorPixels(coloring, cells, out.data());
  return out;
}

// Default options must take the classic fast path and reproduce the fixed run byte for byte,
// including at degenerate inputs. The same range written out explicitly must leave that path and
// still give the same colours.
TEST(ColoringTest, DefaultsGiveTheFixedRunsBytesAlsoThroughTheGeneralPath) {
  const struct {
    const char* what;
    int rows, cols;
    // Captureless lambdas convert to this plain function pointer, so the table of cases can be
    // const.
    void (*spoil)(RegGrid&);
  } cases[] = {
      {"sample", 37, 53, [](RegGrid&) {}},
      {"one cell", 1, 1, [](RegGrid&) {}},
      {"all vectors zero", 5, 6,
       [](RegGrid& g) {
         for (int i = 0; i < g.rows; ++i)
           for (int j = 0; j < g.cols; ++j) g.vectors[i][j] = {};
       }},
      {"NaN vectors", 9, 8,
       [](RegGrid& g) {
         g.vectors[1][2] = {kNan, 0.0, 0.0};
       }},
      {"intensities beyond 0..255", 4, 7,
       [](RegGrid& g) {
         g.accum[0][0] = -40.0;
         g.accum[2][5] = 700.0;
         g.accum[3][6] = 127.5;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RegGrid grid(c.rows, c.cols);
    fillForColours(grid);
    c.spoil(grid);
    const PictureCells cells = pictureCells(grid);
    const std::vector<std::uint8_t> today = todaysPixels(grid);
    ColoringOptions defaults;
    EXPECT_TRUE(resolveColoring(defaults, cells).classicMagnitude);
    EXPECT_TRUE(pixels(defaults, cells) == today);
    // The same range spelt out, and a floor of 0 spelt out, take the general loop.
    if (cells.maxMagnitude > 0.0 && std::isfinite(cells.maxMagnitude)) {
      ColoringOptions spelt;
      spelt.vmin = 0.0;
      spelt.vmax = cells.maxMagnitude;
      // Asking for background alpha gives four channels; the loop below strips the alpha bytes and
      // checks they are 255, since nothing is masked.
      spelt.alpha = AlphaMode::kBackground;
      ASSERT_FALSE(resolveColoring(spelt, cells).classicMagnitude);
      const std::vector<std::uint8_t> rgba = pixels(spelt, cells);
      std::vector<std::uint8_t> rgb;
      for (std::size_t k = 0; k < rgba.size(); k += 4) {
        rgb.insert(rgb.end(), rgba.begin() + k, rgba.begin() + k + 3);
        EXPECT_EQ(rgba[k + 3], 255);
      }
      EXPECT_TRUE(rgb == today);
    }
  }
}

TEST(ColoringTest, MaskedAndNaNScalarCellsTakeTheBackgroundAndAreTransparent) {
  RegGrid grid(3, 4);
  fillForColours(grid);
  grid.accum[0][1] = kNan;
  grid.accum[2][3] = kNan;
  // Mask indices are row-major over 4 columns: 1 is cell (0, 1) and 11 is cell (2, 3), the same
  // cells given NaN intensities above.
  std::vector<std::uint8_t> mask(12, 0);
  mask[1] = mask[11] = 1;
  PictureCells cells = pictureCells(grid);
  cells.mask = LicMask::kCells;
  cells.maskCells = mask.data();
  const struct {
    const char* what;
    ColorSource source;
    AlphaMode alpha;
  } cases[] = {
      {"magnitude", ColorSource::kMagnitude, AlphaMode::kNone},
      {"magnitude, alpha", ColorSource::kMagnitude, AlphaMode::kBackground},
      {"scalar, alpha from intensity", ColorSource::kScalar, AlphaMode::kIntensity},
      {"none", ColorSource::kNone, AlphaMode::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ColoringOptions options;
    options.color = c.source;
    options.alpha = c.alpha;
    options.background = {10, 20, 30};
    if (c.source != ColorSource::kNone) options.colormap = "viridis";
    if (c.source == ColorSource::kScalar) {
      options.scalar.assign(12, 5.0);
      // With 4 columns, index 5 is cell (1, 1). A NaN there must count as masked only when the
      // scalar drives the colour.
      options.scalar[5] = kNan;  // cell (1, 1)
      options.scalar[6] = 7.0;
    }
    const std::vector<std::uint8_t> got = pixels(options, cells);
    const int channels = c.alpha == AlphaMode::kNone ? 3 : 4;
    for (int cell = 0; cell < 12; ++cell) {
      // A masked cell must match the background exactly, and an unmasked cell must not.
      const bool masked =
          cell == 1 || cell == 11 || (c.source == ColorSource::kScalar && cell == 5);
      const std::uint8_t* p = got.data() + channels * cell;
      SCOPED_TRACE(testing::Message() << "cell " << cell);
      EXPECT_EQ(masked, p[0] == 10 && p[1] == 20 && p[2] == 30);
      if (masked && channels == 4) {
        EXPECT_EQ(p[3], 0);
      }
      if (!masked && c.alpha == AlphaMode::kBackground) {
        EXPECT_EQ(p[3], 255);
      }
    }
  }
  // In the default path too.
  const std::vector<std::uint8_t> got = pixels({}, cells);
  EXPECT_EQ(got[3], 255);
  EXPECT_EQ(got[33], 255);
  EXPECT_EQ(got[35], 255);
}

// An unmasked cell whose intensity is NaN is not a masked one: its channels are 0, as the fixed
// run writes them, and it keeps its alpha rule; a masked cell is background whatever its
// intensity; and a mask of non-finite vectors is read from the vectors.
TEST(ColoringTest, OnlyTheMaskMakesBackgroundNotANaNIntensity) {
  RegGrid grid(2, 3);
  fillForColours(grid);
  // Cell 0 is unmasked and has a NaN intensity, so all of its channels, including an
  // intensity-driven alpha, must be 0.
  grid.accum[0][0] = kNan;                // unmasked, NaN
  // A NaN component in cell (1, 2), which is row-major index 5, is enough for kNonFinite to mask
  // it.
  grid.vectors[1][2] = {kNan, 1.0, 0.0};  // masked by kNonFinite, intensity finite
  for (const AlphaMode alpha : {AlphaMode::kNone, AlphaMode::kIntensity}) {
    PictureCells cells = pictureCells(grid);
    cells.mask = LicMask::kNonFinite;
    ColoringOptions options;
    options.alpha = alpha;
    options.background = {10, 20, 30};
    const int channels = alpha == AlphaMode::kNone ? 3 : 4;
    const std::vector<std::uint8_t> got = pixels(options, cells);
    for (int k = 0; k < channels; ++k) EXPECT_EQ(got[k], 0) << k;
    // Cell 5 starts 5 × channels bytes in.
    const std::uint8_t* masked = got.data() + 5 * channels;
    EXPECT_EQ(masked[0], 10);
    EXPECT_EQ(masked[1], 20);
    EXPECT_EQ(masked[2], 30);
    if (channels == 4) {
      EXPECT_EQ(masked[3], 0);
    }
  }
}

// A magnitude that overflows (or is infinite) is the strongest: it takes the top of the range,
// and the range is that of the finite magnitudes, so the other cells keep their colours.
TEST(ColoringTest, AnInfiniteMagnitudeTakesTheTopAndLeavesTheRangeToTheOthers) {
  RegGrid grid(5, 6);
  fillForColours(grid);
  // A twin grid with no extreme vectors gives the expected maximum and the colours of the
  // untouched cells.
  RegGrid finite(5, 6);
  fillForColours(finite);
  const std::vector<std::uint8_t> finitePixels = todaysPixels(finite);
  // Cell (2, 3) is index 15 and cell (4, 0) is index 24 in 6 columns. Squaring 1e200 overflows,
  // and the other vector is infinite, so both magnitudes are non-finite.
  grid.vectors[2][3] = {1e200, 0.0, 0.0};
  grid.vectors[4][0] = {0.0, -kInf, 0.0};
  const PictureCells cells = pictureCells(grid);
  // The largest magnitude must ignore both extreme cells.
  EXPECT_EQ(cells.maxMagnitude, pictureCells(finite).maxMagnitude);
  ColoringOptions viridis;
  viridis.colormap = "viridis";
  ColoringOptions logScale;
  logScale.logScale = true;
  for (const ColoringOptions& options : {ColoringOptions{}, viridis, logScale}) {
    SCOPED_TRACE(options.colormap + (options.logScale ? " log" : ""));
    const std::vector<std::uint8_t> got = pixels(options, cells);
    const std::vector<std::uint8_t> reference = pixels(options, pictureCells(finite));
    for (const int c : {15, 24}) {
      // The top colour at the cell's intensity: the finite field's strongest cell, recoloured.
      ColoringOptions top = options;
      // A one-cell grid of magnitude 1 against a range far below 1 lands at the top of the map.
      // The log case needs a positive floor, hence 1e-300 to 2e-300. Copying cell c's intensity
      // makes expected the top colour at that intensity.
      top.vmin = options.logScale ? 1e-300 : 0.0;
      top.vmax = options.logScale ? 2e-300 : 1e-300;
      RegGrid one(1, 1);
      one.vectors[0][0] = {1.0, 0.0, 0.0};
      one.accum[0][0] = grid.accum.data()[c];
      const std::vector<std::uint8_t> expected = pixels(top, pictureCells(one));
      for (int k = 0; k < 3; ++k) EXPECT_EQ(got[3 * c + k], expected[k]) << c;
    }
    // Every other cell must keep exactly the colour it has in the finite twin.
    for (int c = 0; c < 30; ++c) {
      if (c == 15 || c == 24) continue;
      for (int k = 0; k < 3; ++k) ASSERT_EQ(got[3 * c + k], reference[3 * c + k]) << c;
    }
    // On the classic linear map, the 15 cells before the first extreme one must also equal the
    // fixed run's bytes for the finite grid.
    if (!options.logScale && options.colormap == "classic") {
      EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + 45),
                std::vector<std::uint8_t>(finitePixels.begin(), finitePixels.begin() + 45));
    }
  }
}

// Every limit the data gives is taken over the cells the mask keeps: a masked cell's magnitude or
// scalar moves neither end of the range, linear or log.
TEST(ColoringTest, DataLimitsComeFromUnmaskedCellsOnly) {
  RegGrid grid(2, 2);
  grid.vectors[0][0] = {1.0, 0.0, 0.0};
  grid.vectors[0][1] = {2.0, 0.0, 0.0};
  grid.vectors[1][0] = {0.001, 0.0, 0.0};  // masked: the smallest magnitude
  grid.vectors[1][1] = {50.0, 0.0, 0.0};   // masked: the largest
  std::vector<std::uint8_t> mask{0, 0, 1, 1};
  PictureCells cells = pictureCells(grid);
  cells.mask = LicMask::kCells;
  cells.maskCells = mask.data();
  cells.maxMagnitude = 2.0;  // as the run computes it over the unmasked cells
  ColoringOptions log;
  log.logScale = true;
  // The log range runs from log10 of the smallest positive unmasked magnitude (1, giving 0) to
  // log10(2). The masked 0.001 and 50 are ignored.
  ColorRange range = colorRange(log, cells);
  EXPECT_EQ(range.low, std::log10(1.0));
  EXPECT_EQ(range.high, std::log10(2.0));
  ColoringOptions scalar;
  scalar.color = ColorSource::kScalar;
  // The masked cells 2 and 3 hold the extremes -100 and 100, which must not widen the scalar range
  // 3 to 4.
  scalar.scalar = {3.0, 4.0, -100.0, 100.0};
  range = colorRange(scalar, cells);
  EXPECT_EQ(range.low, 3.0);
  EXPECT_EQ(range.high, 4.0);
  scalar.logScale = true;
  scalar.scalar = {3.0, 4.0, 0.5, 100.0};
  range = colorRange(scalar, cells);
  EXPECT_EQ(range.low, std::log10(3.0));
  EXPECT_EQ(range.high, std::log10(4.0));
  // The same limits without the mask: the masked cells' values do count then.
  range = colorRange(scalar, pictureCells(grid));
  EXPECT_EQ(range.low, std::log10(0.5));
  EXPECT_EQ(largestColoringMagnitude(grid, LicMask::kCells, mask), 2.0);
  EXPECT_EQ(largestColoringMagnitude(grid, LicMask::kNone, {}), 50.0);
}

// One cell: magnitude 0 (the classic map's grey 100) at intensity 51 (s = 0.2).
TEST(ColoringTest, TheFloorBlendsFromTheDarkenedToTheFullColour) {
  // Cell 1 has magnitude 1, the largest, at full intensity; byte 5 is its blue channel.
  RegGrid grid(1, 2);
  grid.vectors[0][1] = {1.0, 0.0, 0.0};
  grid.accum[0][0] = 51.0;
  grid.accum[0][1] = 255.0;
  const PictureCells cells = pictureCells(grid);
  const struct {
    double floor;
    int grey;
  } cases[] = {{0.0, 20}, {0.25, 40}, {0.5, 60}, {0.9, 92}, {1.0, 100}};
  for (const auto& c : cases) {
    ColoringOptions options;
    options.floor = c.floor;
    const std::vector<std::uint8_t> got = pixels(options, cells);
    EXPECT_EQ(got[0], c.grey) << c.floor;
    EXPECT_EQ(got[2], c.grey) << c.floor;
    // Full intensity is the full colour whatever the floor (blue at the largest magnitude).
    EXPECT_EQ(got[5], 255) << c.floor;
  }
}

TEST(ColoringTest, NoneIsTheIntensityAsAGreyLevelAndAlphaFollowsIt) {
  RegGrid grid(1, 5);
  const double intensity[] = {0.0, 51.0, 127.25, 255.0, 300.0};
  for (int j = 0; j < 5; ++j) grid.accum[0][j] = intensity[j];
  ColoringOptions options;
  options.color = ColorSource::kNone;
  // Intensity alpha makes four channels per cell, so cell j starts at byte 4j.
  options.alpha = AlphaMode::kIntensity;
  const std::vector<std::uint8_t> got = pixels(options, pictureCells(grid));
  // Intensities are clamped to 0..255 and truncated: 127.25 gives 127 and 300 gives 255.
  const int grey[] = {0, 51, 127, 255, 255};
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(got[4 * j], grey[j]) << j;
    EXPECT_EQ(got[4 * j + 1], grey[j]) << j;
    EXPECT_EQ(got[4 * j + 3], grey[j]) << j;
  }
}

// Expected grey levels pass through channelValue before being compared with the bytes.
std::uint8_t rounded(double v) { return static_cast<std::uint8_t>(channelValue(v)); }

TEST(ColoringTest, AScalarIsPlacedInItsRangeOnTheChosenMap) {
  // Full intensity everywhere, so each pixel is the map's colour itself.
  RegGrid grid(1, 6);
  for (int j = 0; j < 6; ++j) grid.accum[0][j] = 255.0;
  const PictureCells cells = pictureCells(grid);
  ColoringOptions options;
  options.color = ColorSource::kScalar;
  options.colormap = "gray";
  // The infinities sit outside any finite range and must land at the ends. In the data range they
  // are excluded, so the finite minimum is -1 and the maximum is 3.
  options.scalar = {-1.0, 3.0, 1.0, kInf, -kInf, 2.0};
  struct Case {
    const char* what;
    std::optional<double> vmin, vmax;
    bool logScale, centered;
    int expected[6];  // grey levels, -1 for the background
  };
  const Case cases[] = {
      // Finite minimum -1 and maximum 3: x = (v + 1) / 4, table entry trunc(256 x).
      {"data range", {}, {}, false, false, {0, 255, 128, 255, 0, 192}},
      {"vmin and vmax clip", 0.0, 2.0, false, false, {0, 255, 128, 255, 0, 255}},
      // Centred: [-3, 3], x = (v + 3) / 6.
      {"centred", {}, {}, false, true, {85, 255, 170, 255, 0, 213}},
      // log10 over [1, 3]: -1 takes the background; 1 is the bottom, 3 the top.
      {"log", {}, {}, true, false, {-1, 255, 0, 255, -1, 161}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options.vmin = c.vmin;
    options.vmax = c.vmax;
    options.logScale = c.logScale;
    options.centered = c.centered;
    options.background = {1, 2, 3};
    const std::vector<std::uint8_t> got = pixels(options, cells);
    for (int j = 0; j < 6; ++j) {
      SCOPED_TRACE(testing::Message() << "cell " << j);
      // Only the red and blue bytes are checked against the background (1, 2, 3).
      if (c.expected[j] < 0) {
        EXPECT_EQ(got[3 * j], 1);
        EXPECT_EQ(got[3 * j + 2], 3);
      } else {
        EXPECT_EQ(got[3 * j], rounded(c.expected[j]));
      }
    }
  }
}

TEST(ColoringTest, RangesFollowTheDataUnlessGiven) {
  RegGrid grid(2, 2);
  grid.vectors[0][0] = {3.0, 4.0, 0.0};  // 5
  grid.vectors[0][1] = {0.5, 0.0, 0.0};
  grid.vectors[1][1] = {0.0, -2.0, 0.0};
  const PictureCells cells = pictureCells(grid);
  ColoringOptions scalar;
  scalar.color = ColorSource::kScalar;
  // The NaN is skipped, so the linear range is the finite minimum -4 to the maximum 8, and the log
  // range starts at 0.01.
  scalar.scalar = {kNan, -4.0, 0.01, 8.0};
  const struct {
    const char* what;
    ColoringOptions options;
    double low, high;
  } cases[] = {
      {"magnitude: 0 to the largest", {}, 0.0, 5.0},
      {"magnitude, log: smallest positive to largest",
       [] {
         ColoringOptions o;
         o.logScale = true;
         return o;
       }(),
       std::log10(0.5), std::log10(5.0)},
      {"scalar: finite minimum to maximum", scalar, -4.0, 8.0},
      {"scalar, log",
       [&] {
         ColoringOptions o = scalar;
         o.logScale = true;
         return o;
       }(),
       std::log10(0.01), std::log10(8.0)},
      {"scalar, vmax given, centred",
       [&] {
         // Centring takes the larger absolute end of [-4, 2], which is 4, and makes the range
         // symmetric about 0.
         ColoringOptions o = scalar;
         o.vmax = 2.0;
         o.centered = true;
         return o;
       }(),
       -4.0, 4.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ColorRange range = colorRange(c.options, cells);
    EXPECT_EQ(range.low, c.low);
    EXPECT_EQ(range.high, c.high);
  }
}

TEST(ColoringTest, DataThatCannotGiveARangeIsRefusedNamingTheOption) {
  RegGrid grid(2, 2);
  const PictureCells cells = pictureCells(grid);  // every vector zero
  const struct {
    const char* what;
    ColoringOptions options;
    const char* option;
  } cases[] = {
      {"log of zero magnitudes",
       [] {
         ColoringOptions o;
         o.logScale = true;
         return o;
       }(),
       "log"},
      {"log of a scalar with nothing positive",
       [] {
         ColoringOptions o;
         o.color = ColorSource::kScalar;
         o.scalar = {-1.0, 0.0, kNan, -kInf};
         o.logScale = true;
         return o;
       }(),
       "log"},
      {"vmin above the data",
       [] {
         ColoringOptions o;
         o.color = ColorSource::kScalar;
         o.scalar = {1.0, 2.0, 3.0, 4.0};
         o.vmin = 5.0;
         return o;
       }(),
       "vmin"},
      {"vmax below the data",
       [] {
         ColoringOptions o;
         o.color = ColorSource::kScalar;
         o.scalar = {1.0, 2.0, 3.0, 4.0};
         o.vmax = 0.5;
         return o;
       }(),
       "vmax"},
      {"scalar of the wrong shape",
       [] {
         ColoringOptions o;
         o.color = ColorSource::kScalar;
         // A 2 × 2 picture needs four scalars, so three must be refused under the color option.
         o.scalar = {1.0, 2.0, 3.0};
         return o;
       }(),
       "color"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      resolveColoring(c.options, cells);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      // rfind from position 0 can only match at the start, so the message must begin with the
      // option's name and a colon.
      EXPECT_EQ(std::string(error.what()).rfind(std::string(c.option) + ":", 0), 0u)
          << error.what();
    }
  }
}

TEST(ColoringTest, ContrastReshapesTheIntensitiesBeforeTheyDarken) {
  RegGrid grid(1, 5);
  const double intensity[] = {100.0, 110.0, 125.0, 130.0, 140.0};
  for (int j = 0; j < 5; ++j) grid.accum[0][j] = intensity[j];
  ColoringOptions options;
  options.color = ColorSource::kNone;
  options.contrast = Contrast::kStretch;
  // For five sorted intensities, the 25% cut falls at ranks 1 and 3 (counting from 0), which hold
  // 110 and 130. These ends map to 0 and 255.
  options.stretchPercent = 25.0;  // ranks 1 and 3: 110 and 130
  const std::vector<std::uint8_t> stretched = pixels(options, pictureCells(grid));
  const int wantStretched[] = {0, 0, 191, 255, 255};  // (125 - 110) * 255 / 20 = 191.25
  options.contrast = Contrast::kEqualize;
  const std::vector<std::uint8_t> equalized = pixels(options, pictureCells(grid));
  // Equalising gives each cell 255 × (its rank + 1) / 5, so 100 becomes 51 and 140 becomes 255.
  const int wantEqualized[] = {51, 102, 153, 204, 255};
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(stretched[3 * j], wantStretched[j]) << j;
    EXPECT_EQ(equalized[3 * j], wantEqualized[j]) << j;
  }
}

}  // namespace
}  // namespace fastlic
