// The runner's colouring flags against the library: for every combination in the table, the file
// the runner writes holds exactly the pixels (or intensities) fastlic::render gives for the same
// field and the ColoringOptions the flags stand for.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/sample/sample_fields.h"
#include "fastlic/output/intensity_contrast.h"
#include "fastlic/output/render.h"
#include "support/npy_file.h"
#include "support/pictures.h"
#include "support/process.h"

namespace fastlic {
namespace {

const std::string kFastlic = FASTLIC_EXE;
// A field that is not square, so width and height checks catch a swap of rows and columns.
constexpr int kRows = 37;
constexpr int kCols = 53;

// Single quotes keep a path with spaces as one word on the command line.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// A field, a texture, a scalar with NaN cells and values of both signs, and a colour map file.
struct Inputs {
  // Holds the input files; the runner runs here, so the flags name them by relative path.
  support::TempDir dir;
  std::vector<double> pairs;
  std::vector<int> texture;
  std::vector<double> scalar;
  std::vector<double> wholeScalar;  // as an int16 .npy holds it
  // The same three points map.txt spells out below, for the user-map case.
  std::vector<ColorPoint> mapPoints{{0, 0, 40}, {255, 128.5, 0}, {255, 255, 255}};

  Inputs() {
    // A fixed seed, so the texture is the same on every run.
    std::mt19937 noise(5);
    std::vector<std::int64_t> textureValues;
    std::string scalarText;
    for (int i = 0; i < kRows; ++i) {
      for (int j = 0; j < kCols; ++j) {
        const Vector3D v = sampleFlowVector(SampleFlow::kMix, i, j, kRows, kCols);
        pairs.push_back(v.x);
        pairs.push_back(v.y);
        texture.push_back(static_cast<int>(noise() % 256));
        textureValues.push_back(texture.back());
        // Values run from -900 to 1960 - 900 = 1060, all within int16.
        wholeScalar.push_back(i * kCols + j - 900);
        // Rows 10 to 15 and columns 20 to 29: 60 NaN cells.
        const bool hole = i >= 10 && i < 16 && j >= 20 && j < 30;
        // j - 20.5 is never 0 for a whole j, and the sine changes sign over the rows, so the
        // scalar holds both signs.
        scalar.push_back(hole ? std::nan("") : std::sin(0.2 * i) * (j - 20.5));
        char text[32];
        // 17 significant digits bring every double back exactly, so q.txt holds the same values as
        // q.npy.
        std::snprintf(text, sizeof text, "%.17g\n", scalar.back());
        scalarText += text;
      }
    }
    support::writeFile(dir / "v.npy",
                       support::npyFloatFile("<f8", false, {kRows, kCols, 2}, pairs));
    support::writeFile(dir / "t.npy",
                       support::npyIntFile("<i4", true, {kRows, kCols}, textureValues));
    // The same scalar as q.npy, big-endian doubles, for the .npy reading path.
    support::writeFile(dir / "q.npy", support::npyFloatFile(">f8", true, {kRows, kCols}, scalar));
    support::writeFile(dir / "q.txt", scalarText);
    std::vector<std::int64_t> whole(wholeScalar.begin(), wholeScalar.end());
    // The whole-number scalar as big-endian int16.
    support::writeFile(dir / "qi.npy", support::npyIntFile(">i2", true, {kRows, kCols}, whole));
    // A comment line, a fractional component, a blank line and a tab, to exercise the map file's
    // reading.
    support::writeFile(dir / "map.txt",
                       "# dark blue, orange, white\n0 0 40\n255 128.5 0\n\n255\t255 255\n");
  }
};

const Inputs& inputs() {
  // Built on first use and never destroyed, so every case reads the same files and the same
  // values.
  static const Inputs* shared = new Inputs();
  return *shared;
}

struct Case {
  std::string name;
  std::string flags;
  std::string output;  // out.png, out.ppm or out.npy
  std::function<void(ColoringOptions&)> options;
  // True when the file holds 16-bit grey levels rather than colour pixels.
  bool gray16 = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
  // Shared by the scalar cases: colour by the floating scalar that q.npy and q.txt hold.
  const auto scalar = [](ColoringOptions& o) {
    o.color = ColorSource::kScalar;
    o.scalar = inputs().scalar;
  };
  // Each entry pairs runner flags with the ColoringOptions they stand for; the library's picture
  // from those options is the expected file.
  return {
      {"defaults_png", "", "out.png", [](ColoringOptions&) {}},
      {"defaults_spelt_out_ppm",
       "--color magnitude --cmap classic --contrast none --floor 0 --background 255,255,255",
       "out.ppm", [](ColoringOptions&) {}},
      {"magnitude_viridis_range", "--cmap viridis --vmin 0.1 --vmax 0.8", "out.png",
       [](ColoringOptions& o) {
         o.colormap = "viridis";
         o.vmin = 0.1;
         o.vmax = 0.8;
       }},
      {"magnitude_log_magma_r", "--cmap magma_r --log", "out.ppm",
       [](ColoringOptions& o) {
         o.colormap = "magma_r";
         o.logScale = true;
       }},
      {"none_equalize", "--color none --contrast equalize", "out.png",
       [](ColoringOptions& o) {
         o.color = ColorSource::kNone;
         o.contrast = Contrast::kEqualize;
       }},
      {"scalar_npy_centered_rdbu_alpha", "--color q.npy --cmap RdBu --centered --alpha", "out.png",
       [&](ColoringOptions& o) {
         scalar(o);
         o.colormap = "RdBu";
         o.centered = true;
         o.alpha = AlphaMode::kBackground;
       }},
      {"scalar_text_log_background", "--color q.txt --log --cmap gray --background 0,128,255",
       "out.ppm",
       [&](ColoringOptions& o) {
         scalar(o);
         o.logScale = true;
         o.colormap = "gray";
         o.background = {0, 128, 255};
       }},
      {"scalar_user_map_stretch_floor",
       "--color q.npy --cmap map.txt --contrast stretch:5 --floor 0.25 --vmin -3", "out.png",
       [&](ColoringOptions& o) {
         scalar(o);
         o.colormapPoints = inputs().mapPoints;
         o.contrast = Contrast::kStretch;
         o.stretchPercent = 5;
         o.floor = 0.25;
         o.vmin = -3;
       }},
      {"alpha_intensity_stretch_default", "--alpha intensity --contrast stretch --cmap cividis",
       "out.png",
       [](ColoringOptions& o) {
         o.alpha = AlphaMode::kIntensity;
         o.contrast = Contrast::kStretch;
         o.colormap = "cividis";
       }},
      {"scalar_int16_npy_magma", "--color qi.npy --cmap magma", "out.ppm",
       [](ColoringOptions& o) {
         o.color = ColorSource::kScalar;
         o.scalar = inputs().wholeScalar;
         o.colormap = "magma";
       }},
      {"gray16", "--gray16", "out.png", [](ColoringOptions&) {}, true},
      {"npy_intensities", "", "out.npy", [](ColoringOptions&) {}},
  };
}

class RunnerColoringTest : public ::testing::TestWithParam<Case> {};

TEST_P(RunnerColoringTest, WritesTheLibrarysPixels) {
  const Case& c = GetParam();
  const Inputs& in = inputs();
  support::TempDir out;
  const std::string path = (out / c.output).string();
  // Run in the inputs' folder, where the flags' files are.
  const support::ProcessResult run =
      support::runIn(in.dir.path(), quoted(kFastlic) + " --vectors v.npy --texture t.npy " +
                                        c.flags + " -o " + quoted(path));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // Only the colouring is set from the case; the LIC parameters stay at their defaults, as the
  // runner's are without LIC flags.
  RenderOptions options;
  c.options(options.coloring);
  const Rendering expected = render(kRows, kCols, in.pairs, in.texture, options);
  const std::string bytes = support::readFile(path);

  // An .npy output holds the intensities as doubles after its header; the tail is compared byte
  // for byte with the library's in-memory doubles.
  if (c.output.ends_with(".npy")) {
    std::vector<char> data(expected.intensity.size() * sizeof(double));
    std::memcpy(data.data(), expected.intensity.data(), data.size());
    ASSERT_GE(bytes.size(), data.size());
    EXPECT_EQ(bytes.substr(bytes.size() - data.size()), std::string(data.begin(), data.end()));
    // Everything before the data must be a 128-byte header.
    EXPECT_EQ(bytes.size() - data.size(), 128u) << "a header of 128 bytes";
    return;
  }
  if (c.output.ends_with(".ppm")) {
    support::Picture picture;
    ASSERT_TRUE(support::parsePlainPpm(bytes, picture));
    EXPECT_EQ(picture.width, kCols);
    EXPECT_EQ(picture.height, kRows);
    EXPECT_EQ(picture.rgb, expected.rgb);
    return;
  }
  support::PngSamples samples;
  std::string message;
  ASSERT_TRUE(support::decodePngSamples(bytes, samples, message)) << message;
  EXPECT_EQ(samples.width, kCols);
  EXPECT_EQ(samples.height, kRows);
  if (c.gray16) {
    // PNG colour type 0 is greyscale, here with 16-bit samples.
    EXPECT_EQ(samples.colorType, 0);
    EXPECT_EQ(samples.bitDepth, 16);
    std::vector<std::uint8_t> levels;
    for (const double intensity : expected.intensity) {
      // Each intensity's 16-bit level, stored high byte first, as PNG stores 16-bit samples.
      const int level = intensityLevel(intensity);
      levels.push_back(static_cast<std::uint8_t>(level >> 8));
      levels.push_back(static_cast<std::uint8_t>(level & 0xFF));
    }
    EXPECT_EQ(samples.bytes, levels);
    return;
  }
  EXPECT_EQ(samples.bitDepth, 8);
  // PNG colour type 6 is RGBA and type 2 is RGB, so the channel count must match the library's.
  EXPECT_EQ(samples.colorType, expected.channels == 4 ? 6 : 2);
  EXPECT_EQ(samples.bytes, expected.rgb);
}

// Tests are named after their cases so a failure shows which flag combination broke.
INSTANTIATE_TEST_SUITE_P(Cases, RunnerColoringTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace fastlic
