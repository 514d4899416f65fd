// --animate through the real runner: each frame's PNG is the engine's picture with that frame's
// weights, and a run that cannot animate is refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fastlic/lic/animation.h"
#include "fastlic/output/render.h"
#include "support/npy_file.h"
#include "support/pictures.h"
#include "support/process.h"

namespace fastlic {
namespace {

namespace fs = std::filesystem;
const std::string kFastlic = FASTLIC_EXE;
// A shape that is not square, so a swap of rows and columns shows up in the width and height
// checks.
constexpr int kRows = 23;
constexpr int kCols = 34;

class AnimationCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kRows; ++i) {
      for (int j = 0; j < kCols; ++j) {
        // The second component is i - 11.25, never 0 for a whole i, so no cell's vector is zero;
        // cell (0, 0), for one, gets (16.5, -11.25).
        pairs.push_back(16.5 - j + 0.2 * i);
        pairs.push_back(i - 11.25);
        // Each cell takes its row-major index times 37, modulo 256, so values stay in 0 to 255:
        // cell 1 gives 37, cell 7 gives 259 % 256 = 3.
        texture.push_back((i * kCols + j) * 37 % 256);
      }
    }
    // npyIntFile takes 64-bit values, so the texture is widened into a copy.
    std::vector<std::int64_t> cells(texture.begin(), texture.end());
    support::writeFile(dir / "v.npy",
                       support::npyFloatFile("<f8", false, {kRows, kCols, 2}, pairs));
    support::writeFile(dir / "t.npy", support::npyIntFile("<i4", false, {kRows, kCols}, cells));
    // Two identical frames of the field, written with a leading frame axis as a {2, rows, cols, 2}
    // stack.
    std::vector<double> stack = pairs;
    stack.insert(stack.end(), pairs.begin(), pairs.end());
    support::writeFile(dir / "stack.npy",
                       support::npyFloatFile("<f8", false, {2, kRows, kCols, 2}, stack));
    // A colour scalar with no positive value, for a log scale.
    std::string scalar;
    // Cells cycle through 0, -1, -2, -3, -4, so the smallest value is -4, the number the --vmax -9
    // refusal below quotes.
    for (int c = 0; c < kRows * kCols; ++c) scalar += std::to_string(-(c % 5)) + "\n";
    support::writeFile(dir / "nonpositive.txt", scalar);
    // Frames are written under a/, which the refusal test expects to find still empty.
    fs::create_directory(dir / "a");
  }

  support::ProcessResult run(const std::string& args) const {
    // Runs in the temporary folder so the relative file names in args resolve there; the
    // executable's path is quoted to stay one word.
    return support::runIn(dir.path(), "'" + kFastlic + "' " + args);
  }

  support::TempDir dir;
  std::vector<double> pairs;
  std::vector<int> texture;
};

TEST_F(AnimationCliTest, EveryFrameIsTheEnginesPictureWithItsWeights) {
  constexpr int kFrames = 5;
  const support::ProcessResult result =
      run("--vectors v.npy --texture t.npy --animate 5 --ripple-period 4 --half-length 8 "
          "--threads 2 -o a/%03d.png");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<support::Picture> decoded;
  for (int t = 0; t < kFrames; ++t) {
    SCOPED_TRACE(t);
    // The name is built as "a/00" plus t, which matches %03d only while t is below 10.
    const fs::path name = dir / ("a/00" + std::to_string(t) + ".png");
    support::Picture picture;
    std::string message;
    ASSERT_TRUE(support::decodePng(support::readFile(name), picture, message)) << message;
    RenderOptions options;
    options.lic.halfLength = 8;
    // The expected parameters go through the same steps the flags ask for: half-length 8, then
    // frame t of kFrames with ripple period 4; --threads is left out since execution options never
    // change a pixel.
    options.lic = animationFrameParameters(options.lic, t, kFrames, 4);
    const Rendering expected = render(kRows, kCols, pairs, texture, options);
    EXPECT_EQ(picture.width, kCols);
    EXPECT_EQ(picture.height, kRows);
    EXPECT_EQ(picture.rgb, expected.rgb);
    // Every frame must differ from all earlier ones, so a frame that ignored its weights would
    // fail here.
    for (const support::Picture& earlier : decoded) EXPECT_NE(picture.rgb, earlier.rgb);
    decoded.push_back(picture);
  }
  // Exactly kFrames files: frame numbers run 0 to 4.
  EXPECT_FALSE(fs::exists(dir / "a/005.png"));
}

TEST_F(AnimationCliTest, RunsThatCannotAnimateAreRefusedAndWriteNothing) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"--animate 0 -o a/%d.png", "fastlic: --animate: frames must be 2 to 1000\n"},
      {"--animate 1 -o a/%d.png", "fastlic: --animate: frames must be 2 to 1000\n"},
      {"--animate x -o a/%d.png", "fastlic: --animate: 'x' is not a whole number\n"},
      {"--animate 4", "fastlic: --output: --animate writes one file per frame"},
      {"--animate 4 -o -", "fastlic: --output: --animate writes one file per frame"},
      {"--animate 4 -o a/x.png", "no integer conversion for the frame number"},
      {"--animate 4 --kernel box -o a/%d.png",
       "fastlic: --kernel: --animate sets the weights of every frame itself\n"},
      {"--animate 4 --ripple-period 1001 -o a/%d.png",
       "fastlic: --ripple-period: ripple period must be 2 to 1000\n"},
      {"--ripple-period 4 -o a/x.png", "fastlic: --ripple-period: it shapes the frames"},
      // Every frame colours the same field and scalar, so their range is known before the first.
      {"--animate 3 --vmin 1e9 -o a/%d.png",
       "fastlic: --vmin: 1000000000 lies above the data's largest value"},
      {"--animate 3 --vmax -1 --log -o a/%d.png",
       "fastlic: --vmax: -1 must be above 0 on a log scale\n"},
      {"--animate 3 --color nonpositive.txt --log -o a/%d.png",
       "fastlic: --log: the scalar holds no positive finite value to take the logarithm of\n"},
      {"--animate 3 --color nonpositive.txt --vmax -9 -o a/%d.png",
       "fastlic: --vmax: -9 lies below the data's smallest value -4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const support::ProcessResult result =
        run(std::string("--vectors v.npy --texture t.npy ") + c.args);
    // Refused options end the run with status 2.
    EXPECT_EQ(result.exitStatus, 2);
    // A substring match, since some expected messages stop short of the full line the runner
    // prints.
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Checked for every case, including those whose colour range needs the field's data, so those
    // checks too must run before the first frame.
    EXPECT_TRUE(fs::is_empty(dir / "a"));
  }
}

// A stack is a time series: one frame out for each frame in, the streaks moving on a phase a
// frame (the frames' bits are checked against the module's in the Python tests).
TEST_F(AnimationCliTest, AStackIsAnimatedFrameByFrame) {
  // The stack holds 2 frames, and the run writes one picture per stack frame: 0.png and 1.png
  // exist, with no 2.png, even though --animate asks for 3.
  const support::ProcessResult stack = run("--vectors stack.npy --noise 1 --animate 3 -o a/%d.png");
  EXPECT_EQ(stack.exitStatus, 0) << stack.err;
  EXPECT_TRUE(fs::exists(dir / "a/0.png"));
  EXPECT_TRUE(fs::exists(dir / "a/1.png"));
  EXPECT_FALSE(fs::exists(dir / "a/2.png"));
}

}  // namespace
}  // namespace fastlic
