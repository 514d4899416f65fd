// The runner's fields on their own coordinates: the picture render draws, at every thread count
// and instruction set, and bad coordinates or pictures refused naming the flag, nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fastlic/input/field_files.h"
#include "fastlic/input/uniform_noise.h"
#include "fastlic/lic/compute_lic.h"
#include "fastlic/output/render.h"
#include "support/npy_file.h"
#include "support/pictures.h"
#include "support/process.h"

namespace fastlic {
namespace {

const std::string kFastlic = FASTLIC_EXE;
// The field's shape, 20 rows of 30 columns, which x1, y1, x2, y2 and v.npy all follow.
constexpr int kRows = 20;
constexpr int kCols = 30;

// Single quotes keep a path that holds spaces as one shell word in the commands that runIn runs.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Writes one value per line with 17 significant digits, which is enough for each double to read
// back as the same double the in-process render is given.
std::string textOf(const std::vector<double>& values) {
  std::ostringstream out;
  out.precision(17);
  for (const double value : values) out << value << '\n';
  return out.str();
}

// A stretched rectilinear grid (x as text, y as .npy) and a curvilinear one (.npy, 2-D), with a
// field of (u, v) pairs.
struct Inputs {
  // The folder the runner is started in, so the flags name the inputs by bare file name; later
  // tests add their own files to this same folder.
  support::TempDir dir;
  // x1 has 30 values, y1 has 20, x2 and y2 hold 600 each in row-major order, and uv holds 1200, a
  // (u, v) pair per cell with u first.
  std::vector<double> x1, y1, x2, y2, uv;
};

// Built once on the first call and shared by every test in the program, so each test sees the same
// files and values.
const Inputs& inputs() {
  static const std::unique_ptr<Inputs> in = [] {
    auto made = std::make_unique<Inputs>();
    // 0.01 j squared rises ever faster, so the columns are unevenly spaced: j = 10 gives 1.0 and j
    // = 29 gives 8.41.
    for (int j = 0; j < kCols; ++j) made->x1.push_back(0.01 * j * j);
    // The rows run downward, from 2.0 at i = 0 to 0.1 at i = 19.
    for (int i = 0; i < kRows; ++i) made->y1.push_back(2.0 - 0.1 * i);
    for (int i = 0; i < kRows; ++i) {
      for (int j = 0; j < kCols; ++j) {
        // Each row is an arc of radius r, from 0.5 to 2.4, swept through theta from 0 to 3 radians
        // across the columns; i = 0, j = 29 gives x about 0.071 and y about -0.495.
        const double r = 0.5 + 0.1 * i;
        const double theta = 3.0 * j / (kCols - 1);
        made->x2.push_back(r * std::sin(theta));
        made->y2.push_back(r * std::cos(theta));
        // u is pushed before v in each cell, which matches the innermost axis of the {kRows,
        // kCols, 2} shape v.npy is written with.
        made->uv.push_back(std::cos(theta) - 0.2 * i);
        made->uv.push_back(std::sin(0.4 * j));
      }
    }
    support::writeFile(made->dir / "x1.txt", textOf(made->x1));
    support::writeFile(made->dir / "y1.npy",
                       support::npyFloatFile("<f8", false, {kRows}, made->y1));
    support::writeFile(made->dir / "x2.npy",
                       support::npyFloatFile("<f8", false, {kRows, kCols}, made->x2));
    // y2 is written big-endian (">f8") and with the second argument set where the other files
    // clear it, so the runner must read both kinds of .npy file.
    support::writeFile(made->dir / "y2.npy",
                       support::npyFloatFile(">f8", true, {kRows, kCols}, made->y2));
    support::writeFile(made->dir / "v.npy",
                       support::npyFloatFile("<f8", false, {kRows, kCols, 2}, made->uv));
    return made;
  }();
  return *in;
}

// render, run in-process on the same files and settings, gives the expected pixels; the runner
// must reproduce them byte for byte with every kernel this processor offers, on one thread and on
// three.
TEST(CoordinatesCliTest, RunnerDrawsWhatRenderDrawsAtEveryThreadCountAndInstructionSet) {
  const Inputs& in = inputs();
  struct Case {
    const char* name;
    const char* flags;
    bool curvilinear;
    int rows;
    int cols;
    std::optional<Extent> extent;
  };
  // The flag's first number is the rows: "--picture 41x57" is expected as 41 rows of 57 columns, a
  // picture 57 wide and 41 high.
  const Case cases[] = {
      {"stretched", "--x x1.txt --y y1.npy --picture 41x57", false, 41, 57, std::nullopt},
      {"curvilinear, extent", "--x x2.npy --y y2.npy --picture 50x33 --extent -0.2,1.6,-1.4,1.5",
       true, 50, 33, Extent{-0.2, 1.6, -1.4, 1.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderOptions options;
    // The coordinates carry x, y and whether they are curvilinear; the stretched case passes the
    // 1-D arrays x1 and y1.
    options.placement.coordinates = {c.curvilinear ? in.x2 : in.x1, c.curvilinear ? in.y2 : in.y1,
                                     c.curvilinear};
    options.placement.rows = c.rows;
    options.placement.cols = c.cols;
    options.placement.extent = c.extent;
    // The grain and the seed (files.noiseSeed below) match the "--grain 3" and "--noise 8" the
    // runner is given.
    options.grain = 3;
    FieldFiles files;
    files.vectors = (in.dir / "v.npy").string();
    files.noiseSeed = 8;
    FileFieldSource source(files);
    // Three bytes per pixel: 41 by 57 gives 7011 bytes. The comparison below relies on render
    // writing into expected through targets.rgb.
    std::vector<std::uint8_t> expected(3 * static_cast<std::size_t>(c.rows) * c.cols);
    RenderTargets targets;
    targets.rgb = expected;
    render(source, options, targets);

    support::TempDir out;
    // Only the kernels this processor can run, so every --isa name given here is one the runner
    // accepts.
    for (const LicKernelInfo& kernel : availableLicKernels()) {
      for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(testing::Message() << kernel.name << ", " << threads << " threads");
        // Every run writes to the same path, and its picture is decoded before the next run
        // overwrites it.
        const std::string path = (out / "p.png").string();
        const support::ProcessResult run = support::runIn(
            in.dir.path(), quoted(kFastlic) + " --vectors v.npy --noise 8 --grain 3 " + c.flags +
                               " --isa " + kernel.name + " --threads " + threads + " -o " +
                               quoted(path));
        // A failed run leaves no picture to decode, so this stops the current kernel and thread
        // count at once.
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        support::Picture picture;
        std::string message;
        ASSERT_TRUE(support::decodePng(support::readFile(path), picture, message)) << message;
        EXPECT_EQ(picture.width, c.cols);
        EXPECT_EQ(picture.height, c.rows);
        // The whole RGB buffer must be equal, not just the size checked above.
        EXPECT_TRUE(picture.rgb == expected) << "the runner's picture differs from render's";
      }
    }
  }
}

TEST(CoordinatesCliTest, BadCoordinatesAndPicturesEndTheRunNamingTheFlagAndWriteNothing) {
  const Inputs& in = inputs();
  // Three values with a repeat, where the grid has 30 columns.
  support::writeFile(in.dir / "x1bad.txt", "0\n1\n1\n");
  struct Bad {
    const char* flags;
    int status;
    const char* says;
  };
  // Status 2 is for flags refused before any file is read: --x without --y, --picture without
  // coordinates, a zero-sized picture, an extent whose first pair descends or that has three
  // numbers, and grain 0. Status 1 is for files that are read and refused: y1's 20 values given as
  // x, x1's 30 given as y, a 2-D y beside a 1-D x, x1bad and a missing file.
  const Bad bad[] = {
      {"--x x1.txt", 2, "--x: needs --y too"},
      {"--picture 10x10", 2, "--picture:"},
      {"--x x1.txt --y y1.npy --picture 0x4", 2, "--picture:"},
      {"--x x1.txt --y y1.npy --extent 1,0,0,1", 2, "--extent:"},
      {"--x x1.txt --y y1.npy --extent 1,2,3", 2, "--extent:"},
      {"--x x1.txt --y y1.npy --grain 0", 2, "--grain"},
      {"--x x1.txt --y y1.npy --uv", 2, "--uv:"},
      {"--x y1.npy --y x1.txt", 1, "--y x1.txt:"},
      {"--x x1.txt --y x2.npy", 1, "--y x2.npy:"},
      {"--x x1bad.txt --y y1.npy", 1, "--x x1bad.txt:"},
      {"--x missing.txt --y y1.npy", 1, "--x missing.txt:"},
  };
  support::TempDir out;
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.flags);
    const std::string path = (out / "p.png").string();
    const support::ProcessResult run =
        support::runIn(in.dir.path(), quoted(kFastlic) + " --vectors v.npy --noise 1 " + b.flags +
                                          " -o " + quoted(path));
    EXPECT_EQ(run.exitStatus, b.status) << run.err;
    // The message must be prefixed "fastlic: " and then name the flag, plus the file where one is
    // at fault.
    EXPECT_NE(run.err.find(std::string("fastlic: ") + b.says), std::string::npos) << run.err;
    // No partial picture is left behind by a refused run.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // A texture must have the picture's shape; a grain needs a seed.
  const support::ProcessResult texture =
      support::runIn(in.dir.path(), quoted(kFastlic) +
                                        " --vectors v.npy --texture x2.npy --x x1.txt --y y1.npy "
                                        "--picture 5x5 -o " +
                                        quoted((out / "t.png").string()));
  // Only a failing status and a message mentioning the texture are required here.
  EXPECT_NE(texture.exitStatus, 0);
  EXPECT_NE(texture.err.find("texture"), std::string::npos) << texture.err;
  EXPECT_FALSE(std::filesystem::exists(out / "t.png"));
}

TEST(CoordinatesCliTest, APictureOfARegionOutsideTheGridIsAllBackground) {
  const Inputs& in = inputs();
  support::TempDir out;
  const std::string path = (out / "p.png").string();
  // The extent 50 to 60 lies beyond every x (at most 8.41) and every y (0.1 to 2.0), so no pixel
  // falls on the grid.
  const support::ProcessResult run = support::runIn(
      in.dir.path(), quoted(kFastlic) +
                         " --vectors v.npy --noise 1 --x x1.txt --y y1.npy --picture 7x9 "
                         "--extent 50,60,50,60 --background 10,20,30 -o " +
                         quoted(path));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  support::Picture picture;
  std::string message;
  ASSERT_TRUE(support::decodePng(support::readFile(path), picture, message)) << message;
  // 7 rows of 9 columns at three bytes a pixel is 189 bytes.
  ASSERT_EQ(picture.rgb.size(), 3U * 7 * 9);
  for (std::size_t p = 0; p < picture.rgb.size(); p += 3) {
    EXPECT_EQ(picture.rgb[p], 10);
    EXPECT_EQ(picture.rgb[p + 1], 20);
    EXPECT_EQ(picture.rgb[p + 2], 30);
  }
}

}  // namespace
}  // namespace fastlic

namespace fastlic {
namespace {

// The grain reaches every kind of run: a stack's frame is the single run of its field, and an
// animation's frames change with it.
TEST(CoordinatesCliTest, TheGrainReachesStacksAndAnimations) {
  const Inputs& in = inputs();
  // Two copies of the same field, so both frames of the stack draw the same picture as v.npy on
  // its own.
  std::vector<double> stack(in.uv);
  stack.insert(stack.end(), in.uv.begin(), in.uv.end());
  support::writeFile(in.dir / "stack.npy",
                     support::npyFloatFile("<f8", false, {2, kRows, kCols, 2}, stack));
  support::TempDir out;
  // EXPECT rather than ASSERT, so one failed run is reported and the runs after it still happen;
  // every run gets seed 4.
  const auto run = [&](const std::string& flags) {
    const support::ProcessResult result =
        support::runIn(in.dir.path(), quoted(kFastlic) + " --noise 4 " + flags);
    EXPECT_EQ(result.exitStatus, 0) << flags << '\n' << result.err;
  };
  run("--vectors v.npy --grain 3 -o " + quoted((out / "single.png").string()));
  run("--vectors v.npy -o " + quoted((out / "fine.png").string()));
  // The %d in the name is replaced by the frame number; the checks below read frames 0 and 1.
  run("--vectors stack.npy --grain 3 -o " + quoted((out / "s%d.png").string()));
  run("--vectors v.npy --grain 3 --animate 2 -o " + quoted((out / "a%d.png").string()));
  // A stack on coordinates: each frame is the single run of its field there.
  run("--vectors v.npy --x x2.npy --y y2.npy --picture 33x44 --grain 2 -o " +
      quoted((out / "c.png").string()));
  run("--vectors stack.npy --x x2.npy --y y2.npy --picture 33x44 --grain 2 -o " +
      quoted((out / "c%d.png").string()));
  // Frame 1 of the stack on coordinates must equal the single run of the same field on the same
  // coordinates.
  EXPECT_EQ(support::readFile(out / "c1.png"), support::readFile(out / "c.png"));
  // Guards the equality above against both files being empty.
  EXPECT_FALSE(support::readFile(out / "c.png").empty());
  run("--vectors v.npy --animate 2 -o " + quoted((out / "b%d.png").string()));
  const std::string single = support::readFile(out / "single.png");
  // Frame 1 of the grain-3 stack must equal the grain-3 single run byte for byte.
  EXPECT_EQ(support::readFile(out / "s1.png"), single);
  // The same run without --grain must differ, so the grain changes the picture and the equality
  // above is no accident.
  EXPECT_NE(single, support::readFile(out / "fine.png"));
  // Frame 0 of an animation with grain 3 must differ from frame 0 without it, so the grain reaches
  // animations as well.
  EXPECT_NE(support::readFile(out / "a0.png"), support::readFile(out / "b0.png"));
}

}  // namespace
}  // namespace fastlic

namespace fastlic {
namespace {

// A texture file on coordinates has the picture's shape: the seed's noise written out draws the
// picture the seed draws.
TEST(CoordinatesCliTest, ATextureFileOfThePicturesShapeIsThePicturesNoise) {
  const Inputs& in = inputs();
  // The noise grid has the picture's 23 by 31 shape, and seed 12 matches the "--noise 12" run.
  RegGrid noise(23, 31);
  fillUniformNoise(noise, 12);
  // 713 texture values (23 times 31), widened to 64-bit integers for both writers below.
  std::vector<std::int64_t> values(noise.texture.data(),
                                   noise.texture.data() + noise.texture.size());
  // Stored as little-endian 32-bit integers ("<i4").
  support::writeFile(in.dir / "t23x31.npy", support::npyIntFile("<i4", false, {23, 31}, values));
  std::ostringstream text;
  for (const std::int64_t value : values) text << value << '\n';
  support::writeFile(in.dir / "t23x31.txt", text.str());
  support::TempDir out;
  const std::string common =
      quoted(kFastlic) + " --vectors v.npy --x x2.npy --y y2.npy --picture 23x31 ";
  const std::pair<const char*, const char*> runs[] = {{"--noise 12", "noise.png"},
                                                      {"--texture t23x31.npy", "npy.png"},
                                                      {"--texture t23x31.txt", "txt.png"}};
  // ASSERT stops at the first failing run, as the comparisons below need all three pictures.
  for (const auto& [texture, name] : runs) {
    const support::ProcessResult run =
        support::runIn(in.dir.path(), common + texture + " -o " + quoted((out / name).string()));
    ASSERT_EQ(run.exitStatus, 0) << texture << '\n' << run.err;
  }
  const std::string seeded = support::readFile(out / "noise.png");
  EXPECT_EQ(support::readFile(out / "npy.png"), seeded);
  EXPECT_EQ(support::readFile(out / "txt.png"), seeded);
  // Guards the two equalities above against three empty reads.
  EXPECT_FALSE(seeded.empty());
}

}  // namespace
}  // namespace fastlic
