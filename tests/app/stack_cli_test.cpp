// Stacks of frames through the real runner: every frame's file holds the bytes the runner writes
// for that frame alone, and a stack that cannot be rendered leaves nothing partial behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/sample/sample_fields.h"
#include "support/npy_file.h"
#include "support/process.h"

namespace fastlic {
namespace {

namespace fs = std::filesystem;
// Runs the fastlic executable (its path comes from FASTLIC_EXE) on stacks of vector frames inside
// a temporary folder that StackCliTest::SetUp fills. The folder holds each frame as its own file,
// the same frames stacked, files with faults, a mask, a colour scalar, and an earlier picture
// where frame 1 would be written. The agreement test runs each stack, then runs each frame alone
// and compares the two files byte for byte. Both the agreement and error tests compare names()
// before and after a run, so any leftover or missing file shows up. The slow test reads the
// progress bar through a pseudo-terminal made by script.
const std::string kFastlic = FASTLIC_EXE;

// Three frames of a 37 x 53 grid, which is 1961 cells per frame and 3922 doubles per vector frame.
constexpr long long kFrames = 3;
constexpr long long kRows = 37;
constexpr long long kCols = 53;
// These bytes sit where frame 1 of a %04d.png or %d.ppm pattern would go. Runs that succeed must
// replace them, and runs that fail must leave them as they are.
const std::string kEarlier = "an earlier picture\n";

// Wraps a path in single quotes so that the command text handed to the shell keeps it as one word.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// A different flow in each frame, and a different texture.
std::vector<double> frameVectors(long long k) {
  const SampleFlow flows[] = {SampleFlow::kMix, SampleFlow::kVortex, SampleFlow::kSaddle};
  std::vector<double> values;
  for (long long i = 0; i < kRows; ++i) {
    for (long long j = 0; j < kCols; ++j) {
      const Vector3D v = sampleFlowVector(flows[k % 3], static_cast<int>(i), static_cast<int>(j),
                                          static_cast<int>(kRows), static_cast<int>(kCols));
      values.push_back(v.x * (1.0 + 0.5 * static_cast<double>(k)));
      values.push_back(v.y);
    }
  }
  return values;
}

// Each cell gets a value from 0 to 255 that depends on its index and the frame. For example, cell
// 1 of frame 0 gets 7919 % 256 = 239.
std::vector<std::int64_t> frameTexture(long long k) {
  std::vector<std::int64_t> values;
  for (long long cell = 0; cell < kRows * kCols; ++cell) {
    values.push_back((cell * 7919 + k * 104729) % 256);
  }
  return values;
}

// A folder with the stacks, each frame alone, and an earlier picture where frame 1 will go.
class StackCliTest : public ::testing::Test {
 protected:
  // Each stack file is built by appending the per-frame vectors in frame order, so frame k of a
  // stack holds exactly the values of v{k}.npy or f{k}.npy.
  void SetUp() override {
    std::vector<double> vectors;
    std::vector<double> floats;
    std::vector<std::int64_t> textures;
    for (long long k = 0; k < kFrames; ++k) {
      const std::vector<double> v = frameVectors(k);
      const std::vector<std::int64_t> t = frameTexture(k);
      vectors.insert(vectors.end(), v.begin(), v.end());
      textures.insert(textures.end(), t.begin(), t.end());
      std::vector<double> f = v;
      // Rounds each value through float so that f{k}.npy and stack_f4be.npy hold the same float32
      // values, which the float32 case compares.
      for (double& value : f) value = static_cast<float>(value);
      floats.insert(floats.end(), f.begin(), f.end());
      const std::string n = std::to_string(k);
      write("v" + n + ".npy", support::npyFloatFile("<f8", false, {kRows, kCols, 2}, v));
      write("f" + n + ".npy", support::npyFloatFile("<f4", false, {kRows, kCols, 2}, f));
      write("t" + n + ".npy", support::npyIntFile("|u1", false, {kRows, kCols}, t));
    }
    write("stack.npy", support::npyFloatFile("<f8", false, {kFrames, kRows, kCols, 2}, vectors));
    write("stack_f4be.npy",
          support::npyFloatFile(">f4", false, {kFrames, kRows, kCols, 2}, floats));
    write("textures.npy", support::npyIntFile("<i4", false, {kFrames, kRows, kCols}, textures));
    // Holds two texture frames for three vector frames, for the missing_texture_frames case.
    write("t_missing_frame.npy",
          support::npyIntFile("<i4", false, {kFrames - 1, kRows, kCols},
                              std::vector<std::int64_t>((kFrames - 1) * kRows * kCols, 1)));
    // One column short of the vector grid, for the texture_grid_differs case.
    write("t_other_grid.npy",
          support::npyIntFile("|u1", false, {kRows, kCols - 1},
                              std::vector<std::int64_t>(kRows * (kCols - 1), 1)));
    // Holds the same values as stack.npy, written with the flag set to true. The fortran_order
    // case expects this file to be refused.
    write("stack_fortran.npy",
          support::npyFloatFile("<f8", true, {kFrames, kRows, kCols, 2}, vectors));
    // A mask and a colour scalar for every frame alike.
    std::string mask;
    std::string scalar;
    // The same mask and scalar are used for every frame. The mask is 1 where c % 7 == 3. The
    // scalar is c % 11 - 4.5, which runs from -4.5 to 5.5; that is why the --vmin 7 case reports
    // 5.5 as the largest value.
    for (long long c = 0; c < kRows * kCols; ++c) {
      mask += c % 7 == 3 ? "1\n" : "0\n";
      scalar += std::to_string(static_cast<double>(c % 11) - 4.5) + "\n";
    }
    write("mask.txt", mask);
    write("scalar.txt", scalar);
    std::string nonpositive;
    // Alternates 0 and -1, so there is no positive value for --log to use.
    for (long long c = 0; c < kRows * kCols; ++c) nonpositive += c % 2 == 0 ? "0\n" : "-1\n";
    write("nonpositive.txt", nonpositive);
    // Frame 1 without a positive magnitude: a log scale fails there and only there.
    std::vector<double> zeroFrame1 = vectors;
    // Each frame holds 2 * kRows * kCols doubles, so frame 1 covers indices 3922 up to, but not
    // including, 7844. Setting them to zero leaves frames 0 and 2 unchanged.
    std::fill(zeroFrame1.begin() + 2 * kRows * kCols, zeroFrame1.begin() + 4 * kRows * kCols, 0.0);
    write("stack_zero1.npy",
          support::npyFloatFile("<f8", false, {kFrames, kRows, kCols, 2}, zeroFrame1));
    // frames/0001.png is frame 1's name under %04d.png, and frames/1.ppm is its name under %d.ppm.
    fs::create_directory(dir / "frames");
    write("frames/0001.png", kEarlier);
    write("frames/1.ppm", kEarlier);
  }

  void write(const std::string& name, const std::string& bytes) {
    support::writeFile(dir / name, bytes);
  }

  // Runs in the folder so that relative names in args resolve there. Returns the exit status,
  // standard output and standard error.
  support::ProcessResult run(const std::string& args) const {
    return support::runIn(dir.path(), quoted(kFastlic) + " " + args);
  }

  // Lists every file and folder below dir, including frames itself, as paths relative to dir.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      found.insert(fs::relative(entry.path(), dir.path()).string());
    }
    return found;
  }

  support::TempDir dir;
};

// The largest magnitude of every frame, as float64 or as float32 holds the values, written in
// full: the top of a movie's colour range.
std::string movieTop(bool asFloat32) {
  double top = 0.0;
  for (long long k = 0; k < kFrames; ++k) {
    const std::vector<double> v = frameVectors(k);
    for (std::size_t c = 0; c < v.size(); c += 2) {
      const double x = asFloat32 ? static_cast<float>(v[c]) : v[c];
      const double y = asFloat32 ? static_cast<float>(v[c + 1]) : v[c + 1];
      top = std::max(top, std::sqrt(x * x + y * y));
    }
  }
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", top);
  return text;
}

// Frame k of a stack is the picture of frame k alone with the movie's colour range given as
// --vmin and --vmax (with --range frame, with its own).
TEST_F(StackCliTest, EveryFrameIsTheRunnersPictureOfThatFrameAlone) {
  // In the alone and frameName fields, each {} stands for the frame number.
  struct Case {
    const char* name;
    std::string stack;      // the stack's options, before -o
    std::string alone;      // frame {}'s options alone
    std::string pattern;    // -o
    std::string frameName;  // the file of frame {}
  };
  // Gives each frame run alone the movie's colour range, so that a frame colours the same way as
  // inside the stack.
  const std::string top = " --vmin 0 --vmax " + movieTop(false);
  // In frames/%%%02d.png, %% is a literal percent sign, so frame 0 goes to frames/%00.png, which
  // is what frames/%0{}.png gives. The float32 case gives t0.npy as a single texture for every
  // frame. The each_frame_its_own_range case passes no --vmin or --vmax because each frame uses
  // its own range. The first case overwrites frames/0001.png.
  const Case cases[] = {
      {"per_frame_texture_png", "--vectors stack.npy --texture textures.npy",
       "--vectors v{}.npy --texture t{}.npy" + top, "frames/%04d.png", "frames/000{}.png"},
      {"float32_big_endian_shared_texture_ppm", "--vectors stack_f4be.npy --texture t0.npy",
       "--vectors f{}.npy --texture t0.npy --vmin 0 --vmax " + movieTop(true), "frames/%d.ppm",
       "frames/{}.ppm"},
      {"noise_threads_and_size",
       "--vectors stack.npy --noise 5 --threads 2 --size 37x53 --isa portable",
       "--vectors v{}.npy --noise 5" + top, "frames/%%%02d.png", "frames/%0{}.png"},
      {"each_frame_its_own_range", "--vectors stack.npy --noise 5 --range frame",
       "--vectors v{}.npy --noise 5", "frames/r%d.png", "frames/r{}.png"},
      // One scalar and one mask for every frame: the movie's range is each frame's.
      {"mask_and_colour_files",
       "--vectors stack.npy --noise 5 --mask mask.txt --color scalar.txt --cmap coolwarm",
       "--vectors v{}.npy --noise 5 --mask mask.txt --color scalar.txt --cmap coolwarm",
       "frames/m%d.png", "frames/m{}.png"},
      {"intensities_npy", "--vectors stack.npy --noise 5 --kernel tent",
       "--vectors v{}.npy --noise 5 --kernel tent", "frames/i%d.npy", "frames/i{}.npy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Listed anew for each case because files from earlier cases stay in the folder.
    const std::set<std::string> before = names();
    const support::ProcessResult stack = run(c.stack + " -o '" + c.pattern + "'");
    ASSERT_EQ(stack.exitStatus, 0) << stack.err;
    EXPECT_EQ(stack.out, "");
    EXPECT_EQ(stack.err, "");
    // Expected names are the earlier listing plus each frame's file. Inserting a name that already
    // exists, such as frames/0001.png, leaves the set unchanged.
    std::set<std::string> expectedNames = before;
    for (long long k = 0; k < kFrames; ++k) {
      // Built by appending: GCC 12 warns falsely (-Wrestrict) about std::string::replace here.
      const auto with = [k](const std::string& text) {
        std::string result;
        for (std::size_t at = 0; at < text.size(); ++at) {
          // Replaces each {} with k. For example, frames/m{}.png becomes frames/m2.png for k = 2.
          if (text.compare(at, 2, "{}") == 0) {
            result += std::to_string(k);
            ++at;
          } else {
            result += text[at];
          }
        }
        return result;
      };
      const std::string name = with(c.frameName);
      expectedNames.insert(name);
      // The last four characters give the extension: .png, .ppm or .npy. This lets the lone run
      // write the same format.
      const std::string extension = name.substr(name.size() - 4);
      const support::ProcessResult alone = run(with(c.alone) + " -o alone" + extension);
      ASSERT_EQ(alone.exitStatus, 0) << alone.err;
      EXPECT_TRUE(support::readFile(dir / name) == support::readFile(dir / ("alone" + extension)))
          << name << " differs from the picture of frame " << k << " alone";
      // Removed so that the final listing holds only the stack's files.
      fs::remove(dir / ("alone" + extension));
    }
    // Nothing else is left: no temporary file, no frame beyond the stack.
    EXPECT_EQ(names(), expectedNames);
  }
  // The frames' largest magnitudes differ, so a frame below the movie's top is coloured
  // otherwise in the movie than on its own.
  int differing = 0;
  // Frames %0k.png and rk.png come from the same vectors and --noise 5. They differ in range (the
  // movie's or the frame's own) and also in the threads, size and isa flags given to the first.
  for (const char* k : {"0", "1", "2"}) {
    differing += support::readFile(dir / ("frames/%0" + std::string(k) + ".png")) !=
                 support::readFile(dir / ("frames/r" + std::string(k) + ".png"));
  }
  EXPECT_GE(differing, 1);
}

// For every case, the run must end with the expected status, print nothing on standard output, and
// leave the listing and the earlier picture unchanged.
TEST_F(StackCliTest, UnusableStacksAndPatternsEndBeforeAnyFrameIsWritten) {
  struct Case {
    const char* name;
    std::string args;  // after the program's path, or a whole shell command with {} for it
    int status;
    std::string message;  // the first line of standard error, after "fastlic: "
  };
  // Appended to the messages of the pattern cases.
  const std::string stackOf = " (stack.npy is a stack of frames)";
  // Cases with status 2 fail on options or on the colour range, which the one shared scalar fixes
  // before any frame. Cases with status 1 fail on the files themselves. In through_a_pipe, the
  // stack arrives on /dev/stdin through cat.
  const Case cases[] = {
      {"pattern_without_conversion", "--vectors stack.npy --noise 1 -o frames/x.png", 2,
       "--output: 'frames/x.png': no integer conversion for the frame number, such as "
       "frames/%04d.png" +
           stackOf},
      {"pattern_with_a_string_conversion", "--vectors stack.npy --noise 1 -o 'frames/%s.png'", 2,
       "--output: 'frames/%s.png': '%s' is not taken; a frame pattern takes one integer "
       "conversion (%d, %i or %u, with an optional 0 flag and width, such as %04d) and %% for a "
       "percent sign" +
           stackOf},
      {"two_conversions", "--vectors stack.npy --noise 1 -o 'frames/%d_%d.png'", 2,
       "--output: 'frames/%d_%d.png': more than one conversion; a frame pattern takes one integer "
       "conversion (%d, %i or %u, with an optional 0 flag and width, such as %04d) and %% for a "
       "percent sign, once" +
           stackOf},
      {"standard_output", "--vectors stack.npy --noise 1", 2,
       "--output: stack.npy is a stack of frames, written one file per frame: give -o a pattern "
       "with the frame number, such as frames/%04d.png"},
      {"missing_texture_frames",
       "--vectors stack.npy --texture t_missing_frame.npy -o 'frames/%04d.png'", 1,
       "t_missing_frame.npy: shape (2, 37, 53) holds 2 texture frames for the 3 frames of "
       "stack.npy (3, 37, 53, 2)"},
      {"texture_grid_differs", "--vectors stack.npy --texture t_other_grid.npy -o 'frames/%d.png'",
       1,
       "t_other_grid.npy: shape (37, 52) differs from the frames' grid, (3, 37, 53, 2) in "
       "stack.npy"},
      {"fortran_order", "--vectors stack_fortran.npy --noise 1 -o 'frames/%d.png'", 1,
       "stack_fortran.npy: a stack in Fortran order cannot be read a frame at a time (its frames "
       "are interleaved through the whole file): save it in C order, numpy.save(path, "
       "numpy.ascontiguousarray(stack))"},
      {"size_differs", "--vectors stack.npy --noise 1 --size 53x37 -o 'frames/%d.png'", 1,
       "stack.npy: shape (3, 37, 53, 2) differs from --size 53x37"},
      {"through_a_pipe", "cat stack.npy | {} --vectors /dev/stdin --noise 1 -o 'frames/%d.png'", 1,
       "/dev/stdin: shape (3, 37, 53, 2) is not (rows, cols, 2); a stack of frames (frames, "
       "rows, cols, 2) is read from a regular file, not a pipe or a device"},
      // One colour scalar for every frame: its range is known before the first.
      {"scalar_log_without_positive_values",
       "--vectors stack.npy --noise 1 --color nonpositive.txt --log -o 'frames/%d.png'", 2,
       "--log: the scalar holds no positive finite value to take the logarithm of"},
      {"scalar_vmin_above_the_values",
       "--vectors stack.npy --noise 1 --color scalar.txt --vmin 7 -o 'frames/%d.png'", 2,
       "--vmin: 7 lies above the data's largest value 5.5"},
      {"log_with_a_non_positive_vmin",
       "--vectors stack.npy --noise 1 --log --vmin 0 -o 'frames/%d.png'", 2,
       "--vmin: 0 must be above 0 on a log scale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::set<std::string> before = names();
    support::ProcessResult result;
    // A case whose args hold {} is run as a whole shell command, with the quoted executable put in
    // place of the {}.
    if (const auto at = c.args.find("{}"); at != std::string::npos) {
      std::string command = c.args;
      command.replace(at, 2, quoted(kFastlic));
      result = support::runIn(dir.path(), command);
    } else {
      result = run(c.args);
    }
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out, "");
    // If standard error has no newline, find returns npos and substr keeps the whole text.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "fastlic: " + c.message);
    EXPECT_EQ(names(), before);
    EXPECT_EQ(support::readFile(dir / "frames/0001.png"), kEarlier);
  }
}

// Frame 0 is written to out0/x.png, and frame 1 fails because out1 does not exist. The test checks
// that frame 2's out2 stays empty, showing it was never started.
TEST_F(StackCliTest, AFailedFrameKeepsTheCompleteFramesBeforeItAndStartsNoMore) {
  // Frame 1's folder does not exist, so its file cannot be created; frame 0's can.
  fs::create_directory(dir / "out0");
  fs::create_directory(dir / "out2");
  const support::ProcessResult result =
      run("--vectors stack.npy --texture textures.npy -o 'out%d/x.png'");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "fastlic: out1/x.png: cannot create a file in out1: No such file or directory\n"
            "fastlic: frame 1 of 3 (counting from 0) failed and the later ones were not started; "
            "frame 0 was written, complete: out0/x.png\n");
  const support::ProcessResult alone = run("--vectors v0.npy --texture t0.npy -o alone.png");
  ASSERT_EQ(alone.exitStatus, 0) << alone.err;
  // Frame 0's file must equal the file that a run of frame 0 alone writes.
  EXPECT_TRUE(support::readFile(dir / "out0/x.png") == support::readFile(dir / "alone.png"));
  EXPECT_TRUE(fs::is_empty(dir / "out2"));
}

// Exits with status 1, unlike the scalar --log case, which exits with 2. Here the magnitudes only
// fail once frame 1 is read, after frame 0 is already written.
TEST_F(StackCliTest, ARangeAFramesDataCannotGiveNamesTheFrameAndTheOption) {
  const support::ProcessResult result =
      run("--vectors stack_zero1.npy --noise 1 --log -o 'frames/%d.png'");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "fastlic: frame 1: --log: the magnitudes hold no positive finite value to take the "
            "logarithm of\n"
            "fastlic: frame 1 of 3 (counting from 0) failed and the later ones were not started; "
            "frame 0 was written, complete: frames/0.png\n");
  EXPECT_TRUE(fs::exists(dir / "frames/0.png"));
  EXPECT_FALSE(fs::exists(dir / "frames/2.png"));
}

// 16 frames of 512 x 512: as many cells as the grid from which a single run draws a bar.
TEST(SlowProgressBarTest, AStackHasOneBarThatCountsItsFrames) {
  if (support::runIn(".", "command -v script").exitStatus != 0) {
    GTEST_SKIP() << "script (util-linux) is needed to give the runner a terminal";
  }
  support::TempDir dir;
  constexpr long long kSide = 512;
  std::vector<double> pairs(static_cast<std::size_t>(16 * kSide * kSide * 2), 0.0);
  for (std::size_t k = 0; k < pairs.size(); k += 2) pairs[k] = 1.0;
  std::string file =
      support::npyHeader(support::npyDictionary("<f8", false, {16, kSide, kSide, 2}));
  file.append(reinterpret_cast<const char*>(pairs.data()), pairs.size() * sizeof(double));
  support::writeFile(dir / "stack.npy", file);
  // Running under script -qec gives the runner a pseudo-terminal. Its output reaches run.out, and
  // the transcript goes to /dev/null.
  const support::ProcessResult run =
      support::runIn(dir.path(), "script -qec \"" + quoted(kFastlic) +
                                     " --vectors stack.npy --noise 1 -o 'f%02d.ppm'\" /dev/null");
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  // One bar from 0 % to 100 %, never going back when a frame starts.
  std::vector<int> shown;
  // Reads the three characters before each % as the shown value; stoi skips a leading space, so "
  // 25" becomes 25.
  for (std::size_t at = run.out.find('%'); at != std::string::npos;
       at = run.out.find('%', at + 1)) {
    shown.push_back(std::stoi(run.out.substr(at - 3, 3)));
  }
  ASSERT_FALSE(shown.empty()) << run.out;
  EXPECT_EQ(shown.front(), 0);
  EXPECT_EQ(shown.back(), 100);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << run.out;
  // Exactly one 100 shows that there is one bar for the whole stack, not one per frame.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 100), 1) << run.out;
  // Frame by frame: the bar passes each frame's share on its way.
  for (const int quarter : {25, 50, 75}) {
    EXPECT_NE(std::find(shown.begin(), shown.end(), quarter), shown.end()) << run.out;
  }
  // The terminal turns the final newline into \r\n.
  EXPECT_TRUE(run.out.ends_with("] 100%\r\n")) << run.out;
  // Frame 15 is the last one, and %02d names it f15.ppm.
  EXPECT_TRUE(fs::exists(dir / "f15.ppm"));
}

}  // namespace
}  // namespace fastlic
