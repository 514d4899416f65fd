// The runner's convolution flags: each combination draws what render draws with the same
// LicParameters set directly, and each bad value ends the run with the option named and nothing
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "fastlic/input/field_files.h"
#include "fastlic/output/render.h"
#include "support/npy_file.h"
#include "support/pictures.h"
#include "support/process.h"

namespace fastlic {
namespace {

namespace fs = std::filesystem;
// Checks the runner's convolution flags against the library on a 30 x 44 field that Inputs writes
// once into a shared folder. TuningAgreementTest applies each case's set to LicParameters and
// renders in-process into an RGB buffer. It then runs the executable with the matching flags,
// writes a PNG and a PPM, decodes both, and requires the same pixels. TuningBadValueTest runs each
// bad value and checks the exit status, the start of the first error line, and an output folder
// left empty. Two further tests cover a mask over every cell and a non-finite float texture value.
const std::string kFastlic = FASTLIC_EXE;
constexpr int kRows = 30;
constexpr int kCols = 44;
constexpr int kCells = kRows * kCols;
// Seven weights give a half-length of (7 - 1) / 2 = 3, which is the half-length the weights cases
// set and the disagreement message names.
const std::vector<double> kWeights = {0.5, 2.0, 3.0, 4.0, 3.0, 2.0, 0.25};

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Uses %.17g so that the text files hold the exact doubles kept in realTexture, letting the text
// texture case match the values in memory.
std::string decimalText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A coastline: land beyond a wavy line, and an island.
bool land(int i, int j) {
  return j > 28 + 5 * std::sin(i / 4.0) || (i - 8) * (i - 8) + (j - 10) * (j - 10) < 12;
}

// The field, its textures and the kernel and mask files, in one folder for every test.
struct Inputs {
  support::TempDir dir;
  // Holds one value per cell in row-major order: 1 on land and 0 elsewhere.
  std::vector<std::uint8_t> mask;
  // Holds the values that tf.npy and tf.txt carry, which the agreement test copies into the grid
  // directly.
  std::vector<double> realTexture;

  Inputs() {
    std::vector<double> pairs;
    std::vector<std::int64_t> texture;
    std::string realText;
    std::string maskText;
    // A fixed seed with a linear congruential step makes every construction write the same
    // textures.
    std::uint32_t noise = 12345;
    for (int i = 0; i < kRows; ++i) {
      for (int j = 0; j < kCols; ++j) {
        const double di = (i + 0.5) / kRows - 0.45;
        const double dj = (j + 0.5) / kCols - 0.6;
        pairs.push_back(dj + 0.2 * std::cos(5.0 * di));
        pairs.push_back(-di + 0.3 * std::sin(7.0 * dj));
        noise = noise * 1103515245u + 12345u;
        texture.push_back((noise >> 16) % 256);
        // (noise >> 8) % 100000 runs from 0 to 99999, so the values run from -17 to about 302.49.
        realTexture.push_back(static_cast<double>((noise >> 8) % 100000) / 313.0 - 17.0);
        realText += decimalText(realTexture.back()) + '\n';
        mask.push_back(land(i, j) ? 1 : 0);
        // The text mask writes 3 on land, while mask holds 1. The mask_text case expects both to
        // mask the same cells.
        maskText += land(i, j) ? "3 " : "0 ";
      }
    }
    // Sets the x component of cell (5, 7), at index 2 * 227 = 454, which --mask nan picks up. Cell
    // (20, 30) gets an infinite y component.
    pairs[2 * (5 * kCols + 7)] = std::nan("");  // for --mask nan
    pairs[2 * (20 * kCols + 30) + 1] = INFINITY;
    write("v.npy", support::npyFloatFile("<f8", false, {kRows, kCols, 2}, pairs));
    write("t.npy", support::npyIntFile("<i4", false, {kRows, kCols}, texture));
    // Unlike t.npy, written with the flag set to true, the same way stack_fortran.npy is. The
    // float texture cases still expect the row-major values of realTexture.
    write("tf.npy", support::npyFloatFile("<f8", true, {kRows, kCols}, realTexture));
    write("tf.txt", realText);
    std::string weightsText;
    for (const double w : kWeights) weightsText += decimalText(w) + ' ';
    write("w.txt", weightsText);
    // A big-endian, one-dimensional file holding the same seven weights as w.txt.
    write("w.npy", support::npyFloatFile(">f8", false, {7}, kWeights));
    write("m.txt", maskText);
    std::vector<std::int64_t> maskValues(mask.begin(), mask.end());
    write("m.npy", support::npyIntFile("|u1", false, {kRows, kCols}, maskValues));
    // Holds the mask's values with rows and columns swapped (44, 30), for mask_wrong_shape.
    write("m_shape.npy", support::npyIntFile("|u1", false, {kCols, kRows}, maskValues));
    write("m_float.npy",
          support::npyFloatFile("<f4", false, {kRows, kCols}, std::vector<double>(kCells, 0.0)));
    write("m_short.txt", "0 1 0\n");
    // Holds 1319 zeros run together as a single number, then x. The x is therefore value 2 in
    // mask_word's message.
    write("m_word.txt", std::string(kCells - 1, '0') + " x");
    write("w_even.txt", "1 2 2 1");
    write("w_one.txt", "1");
    write("w_negative.txt", "1 2 -1");
    write("w_zero_middle.txt", "1 0 1");
    write("w_nan.txt", "1 nan 1");
    write("w_word.txt", "1 two 1");
    write("w_2d.npy", support::npyFloatFile("<f8", false, {3, 3}, std::vector<double>(9, 1.0)));
  }

  void write(const std::string& name, const std::string& bytes) {
    support::writeFile(dir / name, bytes);
  }
};

// Built on the first call and never freed, so the folder and its files last for every test. A
// function-local static is initialised only once.
const Inputs& inputs() {
  static const Inputs* shared = new Inputs();  // kept to the end: tests run in any order
  return *shared;
}

// flags go to the runner; set applies the same settings to LicParameters, starting from
// RenderOptions' defaults.
struct AgreementCase {
  std::string name;
  std::string flags;
  std::string texture;  // t.npy, tf.npy or tf.txt (with --float-texture among the flags)
  std::function<void(LicParameters&)> set;
};

// In tent_cols_closed_by_axis, --boundary-rows periodic after --boundary closed leaves the rows at
// the default, so set changes only the columns. The weights cases set halfLength to 3 because the
// seven weights imply it. tf.npy needs no --float-texture flag, while tf.txt does.
std::vector<AgreementCase> agreementCases() {
  return {
      {"defaults", "", "t.npy", [](LicParameters&) {}},
      {"short_sparse", "--half-length 3 --centres 0 --threshold 1 --step 0.8", "t.npy",
       [](LicParameters& p) {
         p.halfLength = 3;
         p.centres = 0;
         p.threshold = 1;
         p.step = 0.8;
       }},
      {"long_box_closed", "--half-length 30 --boundary closed", "t.npy",
       [](LicParameters& p) {
         p.halfLength = 30;
         p.rowBoundary = p.colBoundary = LicBoundary::kClosed;
       }},
      {"tent_cols_closed_by_axis", "--kernel tent --boundary closed --boundary-rows periodic",
       "t.npy",
       [](LicParameters& p) {
         p.kernel = LicKernelShape::kTent;
         p.colBoundary = LicBoundary::kClosed;
       }},
      {"parabola_rows_closed_headless", "--kernel parabola --boundary-rows closed --headless",
       "t.npy",
       [](LicParameters& p) {
         p.kernel = LicKernelShape::kParabola;
         p.rowBoundary = LicBoundary::kClosed;
         p.headless = true;
       }},
      {"weights_text_iterations", "--kernel w.txt --iterations 3", "t.npy",
       [](LicParameters& p) {
         p.kernel = LicKernelShape::kWeights;
         p.weights = kWeights;
         p.halfLength = 3;
         p.iterations = 3;
       }},
      {"weights_npy_agreeing_length", "--half-length 3 --kernel w.npy", "t.npy",
       [](LicParameters& p) {
         p.kernel = LicKernelShape::kWeights;
         p.weights = kWeights;
         p.halfLength = 3;
       }},
      {"mask_text", "--mask m.txt", "t.npy",
       [](LicParameters& p) {
         p.mask = LicMask::kCells;
         p.maskCells = inputs().mask;
       }},
      {"mask_npy_tent_headless", "--mask m.npy --kernel tent --headless", "t.npy",
       [](LicParameters& p) {
         p.mask = LicMask::kCells;
         p.maskCells = inputs().mask;
         p.kernel = LicKernelShape::kTent;
         p.headless = true;
       }},
      {"mask_nan_closed", "--mask nan --boundary closed", "t.npy",
       [](LicParameters& p) {
         p.mask = LicMask::kNonFinite;
         p.rowBoundary = p.colBoundary = LicBoundary::kClosed;
       }},
      {"float_texture_npy", "--step 0.3", "tf.npy", [](LicParameters& p) { p.step = 0.3; }},
      {"float_texture_text", "--float-texture --step 0.3", "tf.txt",
       [](LicParameters& p) { p.step = 0.3; }},
  };
}

class TuningAgreementTest : public ::testing::TestWithParam<AgreementCase> {};

// The runner's PNG and PPM hold the pixels of render called with the parameters set directly,
// the float textures read from the values in memory.
TEST_P(TuningAgreementTest, RunnerDrawsWhatRenderDraws) {
  const AgreementCase& c = GetParam();
  const Inputs& in = inputs();
  RenderOptions options;
  c.set(options.lic);
  FieldFiles files;
  files.vectors = (in.dir / "v.npy").string();
  files.texture = (in.dir / "t.npy").string();
  FileFieldSource field(files);
  double ignored = 0.0;
  // Loads the vectors and the integer texture from the same files the runner reads. load's double
  // result is not used here.
  std::unique_ptr<RegGrid> grid = field.load(ignored);
  // For float texture cases, switches the grid to a real texture holding the in-memory values,
  // rather than values read back from a file.
  if (c.texture != "t.npy") {
    grid->useRealTexture();
    std::copy(in.realTexture.begin(), in.realTexture.end(), grid->realTexture.data());
  }
  FilledGridSource source(std::move(grid));
  // Three bytes for each cell, which render fills through targets.rgb.
  std::vector<std::uint8_t> expected(3 * kCells);
  RenderTargets targets;
  targets.rgb = expected;
  render(source, options, targets);

  support::TempDir out;
  // Both formats are written into a separate TempDir, so the shared input folder never gains
  // files.
  for (const char* extension : {"png", "ppm"}) {
    SCOPED_TRACE(extension);
    const std::string path = (out / (std::string("p.") + extension)).string();
    const support::ProcessResult run =
        support::runIn(in.dir.path(), quoted(kFastlic) + " --vectors v.npy --texture " + c.texture +
                                          " " + c.flags + " -o " + quoted(path));
    ASSERT_EQ(run.exitStatus, 0) << c.flags << '\n' << run.err;
    support::Picture picture;
    std::string message;
    if (std::string(extension) == "png") {
      ASSERT_TRUE(support::decodePng(support::readFile(path), picture, message)) << message;
    } else {
      ASSERT_TRUE(support::parsePlainPpm(support::readFile(path), picture));
    }
    EXPECT_EQ(picture.width, kCols);
    EXPECT_EQ(picture.height, kRows);
    EXPECT_TRUE(picture.rgb == expected) << "the runner's picture differs from render's";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TuningAgreementTest, ::testing::ValuesIn(agreementCases()),
                         [](const ::testing::TestParamInfo<AgreementCase>& info) {
                           return info.param.name;
                         });

// A mask that leaves out every cell is a picture of background, not an error.
TEST(TuningCliTest, AMaskOfEveryCellDrawsOnlyBackground) {
  const Inputs& in = inputs();
  support::TempDir out;
  std::string everyCell;
  for (int k = 0; k < kCells; ++k) everyCell += "1 ";
  support::writeFile(out / "all.txt", everyCell);
  const support::ProcessResult run =
      support::runIn(in.dir.path(), quoted(kFastlic) + " --vectors v.npy --noise 4 --mask " +
                                        quoted((out / "all.txt").string()) + " -o " +
                                        quoted((out / "all.ppm").string()));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  support::Picture picture;
  ASSERT_TRUE(support::parsePlainPpm(support::readFile(out / "all.ppm"), picture));
  ASSERT_EQ(picture.rgb.size(), 3u * kCells);
  for (const std::uint8_t channel : picture.rgb) ASSERT_EQ(channel, 255);
}

struct BadCase {
  std::string name;
  std::string flags;
  int status;
  std::string message;  // the start of the first line, after "fastlic: "
};

// Status 2 covers option values and the half-length disagreement. Status 1 covers the contents of
// the named files. Weight numbers count from 0 (weight 2 of 1 2 -1 is -1), while value numbers
// count from 1 (value 2 of 1 two 1 is two). Twenty digits exceed every integer type and still give
// the range message.
std::vector<BadCase> badCases() {
  const std::string range = "half-length must be 1 to 1000";
  return {
      {"half_length_zero", "--half-length 0", 2, "--half-length: " + range},
      {"half_length_too_long", "--half-length 1001", 2, "--half-length: " + range},
      {"half_length_negative", "--half-length -4", 2, "--half-length: " + range},
      {"half_length_beyond_int", "--half-length 99999999999999999999", 2,
       "--half-length: " + range},
      {"half_length_word", "--half-length ten", 2, "--half-length: 'ten' is not a whole number"},
      {"centres_negative", "--centres -1", 2, "--centres: centres must be 0 to 1000"},
      {"threshold_zero", "--threshold 0", 2, "--threshold: threshold must be 1 to 1000000"},
      {"step_nan", "--step nan", 2, "--step: step must be finite, above 0 and at most 1e6"},
      {"step_zero", "--step 0", 2, "--step: step must be finite, above 0 and at most 1e6"},
      {"step_negative", "--step -0.5", 2, "--step: step must be finite, above 0 and at most 1e6"},
      {"step_too_long", "--step 2e6", 2, "--step: step must be finite, above 0 and at most 1e6"},
      {"step_word", "--step half", 2, "--step: 'half' is not a number"},
      {"kernel_unknown", "--kernel gauss", 2,
       "--kernel: 'gauss' is neither box, tent, parabola nor a file of weights"},
      {"boundary_unknown", "--boundary open", 2, "--boundary: 'open' is not periodic or closed"},
      {"boundary_cols_unknown", "--boundary-cols wrap", 2,
       "--boundary-cols: 'wrap' is not periodic or closed"},
      {"iterations_zero", "--iterations 0", 2, "--iterations: iterations must be 1 to 100"},
      {"iterations_many", "--iterations 101", 2, "--iterations: iterations must be 1 to 100"},
      {"kernel_disagrees_with_half_length", "--half-length 5 --kernel w.txt", 2,
       "--half-length 5 disagrees with --kernel w.txt: its 7 weights make half-length 3"},
      {"float_texture_with_noise", "--float-texture", 2, "--float-texture: it reads a text"},
      {"kernel_even", "--kernel w_even.txt", 1,
       "w_even.txt: kernel weights must be an odd number of weights, at least 3; got 4"},
      {"kernel_one_weight", "--kernel w_one.txt", 1,
       "w_one.txt: kernel weights must be an odd number of weights, at least 3; got 1"},
      {"kernel_negative", "--kernel w_negative.txt", 1,
       "w_negative.txt: kernel weights must be finite and non-negative; weight 2 is not"},
      {"kernel_zero_middle", "--kernel w_zero_middle.txt", 1,
       "w_zero_middle.txt: kernel weights: the middle weight must be positive"},
      {"kernel_nan", "--kernel w_nan.txt", 1,
       "w_nan.txt: kernel weights must be finite and non-negative; weight 1 is not"},
      {"kernel_word", "--kernel w_word.txt", 1,
       "w_word.txt: value 2, 'two', is not a decimal number"},
      {"kernel_2d", "--kernel w_2d.npy", 1, "w_2d.npy: shape (3, 3) is not 1-D, (weights,)"},
      {"mask_wrong_shape", "--mask m_shape.npy", 1,
       "m_shape.npy: shape (44, 30) differs from the grid's (30, 44)"},
      {"mask_float", "--mask m_float.npy", 1,
       "m_float.npy: dtype '<f4' cannot hold a mask: it must be bool or an integer type"},
      {"mask_too_short", "--mask m_short.txt", 1,
       "m_short.txt: holds 3 values; a mask holds one per cell, 30 x 44 = 1320"},
      {"mask_word", "--mask m_word.txt", 1, "m_word.txt: value 2, 'x', is not an integer"},
      {"mask_missing", "--mask nothing.txt", 1,
       "nothing.txt: cannot open: No such file or directory"},
  };
}

class TuningBadValueTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(TuningBadValueTest, EndsWithTheOptionNamedAndWritesNothing) {
  const BadCase& c = GetParam();
  support::TempDir out;
  // Only the float_texture_with_noise case gives --noise 1 instead of the integer texture, because
  // its message concerns --float-texture without a texture file.
  const std::string texture =
      c.name == "float_texture_with_noise" ? "--noise 1" : "--texture t.npy";
  const support::ProcessResult run =
      support::runIn(inputs().dir.path(), quoted(kFastlic) + " --vectors v.npy " + texture + " " +
                                              c.flags + " -o " + quoted((out / "p.png").string()));
  EXPECT_EQ(run.exitStatus, c.status) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string firstLine = run.err.substr(0, run.err.find('\n') + 1);
  // rfind from position 0 equal to 0 means the first line starts with the message.
  EXPECT_EQ(firstLine.rfind("fastlic: " + c.message, 0), 0u) << run.err;
  // Failures with status 1 must print exactly one line. Extra lines after a status 2 message are
  // not checked.
  if (c.status == 1) {
    EXPECT_EQ(run.err, firstLine) << "more than one line";
  }
  EXPECT_TRUE(fs::is_empty(out.path())) << "a file was written";
}

INSTANTIATE_TEST_SUITE_P(Cases, TuningBadValueTest, ::testing::ValuesIn(badCases()),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           return info.param.name;
                         });

// A float texture's value that is not finite is refused, naming the file and the cell.
TEST(TuningCliTest, ANonFiniteFloatTextureValueIsABadValue) {
  support::TempDir out;
  const Inputs& in = inputs();
  std::string text;
  // The nan sits at index kCols + 2, which is row 1, column 2, and -inf sits at row 3, column 4.
  // Both are named that way in the messages.
  for (int k = 0; k < kCells; ++k) text += k == kCols + 2 ? "nan " : "1.25 ";
  support::writeFile(out / "t_nan.txt", text);
  std::vector<double> values(kCells, 0.5);
  values[3 * kCols + 4] = -INFINITY;
  support::writeFile(out / "t_inf.npy",
                     support::npyFloatFile("<f4", false, {kRows, kCols}, values));
  for (const auto& [texture, flag, cell] :
       {std::tuple{"t_nan.txt", " --float-texture", "[1, 2] is nan"},
        std::tuple{"t_inf.npy", "", "[3, 4] is -inf"}}) {
    const std::string path = (out / texture).string();
    const support::ProcessResult run = support::runIn(
        in.dir.path(), quoted(kFastlic) + " --vectors v.npy --texture " + quoted(path) + flag +
                           " -o " + quoted((out / "p.png").string()));
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    // The whole of standard error must be this one line, with the path as it was given on the
    // command line.
    EXPECT_EQ(run.err, "fastlic: " + path + ": texture value " + cell +
                           ": a texture's values must be finite\n");
    EXPECT_FALSE(fs::exists(out / "p.png"));
  }
}

}  // namespace
}  // namespace fastlic
