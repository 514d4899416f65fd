// A stack of frames read a frame at a time: each frame's grid is the one a single field holding
// that frame's values gives, whatever the texture's form, and stacks that cannot be used are
// refused with the reason before anything is rendered.
#include "fastlic/input/field_stack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fastlic/input/field_files.h"
#include "fastlic/input/input_error.h"
#include "support/npy_file.h"
#include "support/process.h"

namespace fastlic {
namespace {

// The frame dimensions. Rows and columns differ, so a swapped size such as 7x5 is told apart from
// 5x7.
constexpr long long kFrames = 3;
constexpr long long kRows = 5;
constexpr long long kCols = 7;
constexpr long long kCells = kRows * kCols;

// Values that differ in every frame, cell and component, with fractions float32 keeps exactly.
double vectorValue(long long k, long long cell, int component) {
  // For component 0 the value is cell % 11 + 0.25k, and for component 1 it is the negation of that
  // plus 0.125. For frame 1, cell 12 this gives 1.25 and -1.125. Quarters and eighths of small
  // numbers survive float32 unchanged.
  return (component == 0 ? 1.0 : -1.0) * (static_cast<double>(cell % 11) + 0.25 * k) +
         0.125 * component;
}

// Each value lies in 0..255, and frame k shifts every cell by 101k before the modulo, so frame 0,
// cell 0 holds 0 and frame 1, cell 0 holds 101.
std::int64_t textureValue(long long k, long long cell) { return (cell * 37 + k * 101) % 256; }

// The x and y of each cell sit next to each other, cell after cell in row-major order, matching a
// (rows, cols, 2) C-order array.
std::vector<double> frameVectors(long long k) {
  std::vector<double> values;
  for (long long cell = 0; cell < kCells; ++cell) {
    for (int c = 0; c < 2; ++c) values.push_back(vectorValue(k, cell, c));
  }
  return values;
}

std::vector<std::int64_t> frameTexture(long long k) {
  std::vector<std::int64_t> values;
  for (long long cell = 0; cell < kCells; ++cell) values.push_back(textureValue(k, cell));
  return values;
}

// Frames are appended in order 0, 1, ... so frame k fills the kth slice of a C-order (frames, ...)
// array.
template <typename T>
std::vector<T> joined(long long frames, std::vector<T> (*frame)(long long)) {
  std::vector<T> all;
  for (long long k = 0; k < frames; ++k) {
    const std::vector<T> one = frame(k);
    all.insert(all.end(), one.begin(), one.end());
  }
  return all;
}

// The inputs of the cases: stacks, and every frame alone as the single-field reader takes it.
class FieldStackTest : public ::testing::Test {
 protected:
  // SetUp writes the stacks as little-endian float64 and big-endian float32, a big-endian int16
  // texture stack, and frame 0's texture shared as a Fortran-order int64 array and as text. It
  // also writes a three-value text texture and each frame as its own vector and texture file.
  void SetUp() override {
    // Characters 1 and 2 of the descr give the file names stackf8.npy and stackf4.npy.
    for (const char* descr : {"<f8", ">f4"}) {
      write(std::string("stack") + descr[1] + descr[2] + ".npy",
            support::npyFloatFile(descr, false, {kFrames, kRows, kCols, 2},
                                  joined(kFrames, frameVectors)));
    }
    write("textures.npy", support::npyIntFile(">i2", false, {kFrames, kRows, kCols},
                                              joined(kFrames, frameTexture)));
    write("shared.npy", support::npyIntFile("<i8", true, {kRows, kCols}, frameTexture(0)));
    std::string text;
    for (const std::int64_t value : frameTexture(0)) text += std::to_string(value) + ' ';
    write("shared.txt", text);
    write("short.txt", "5 6 7");
    for (long long k = 0; k < kFrames; ++k) {
      const std::string n = std::to_string(k);
      write("frame" + n + ".npy",
            support::npyFloatFile("<f8", false, {kRows, kCols, 2}, frameVectors(k)));
      write("texture" + n + ".npy",
            support::npyIntFile("<i4", false, {kRows, kCols}, frameTexture(k)));
    }
  }

  // Names are relative to the test's temporary directory.
  void write(const std::string& name, const std::string& bytes) {
    support::writeFile(dir / name, bytes);
  }

  // An empty texture name selects a noise texture with seed 17. Because a single frame built
  // through files gets the same seed, the noise case compares like with like.
  FieldFiles files(const std::string& vectors, const std::string& texture) const {
    FieldFiles f;
    f.vectors = (dir / vectors).string();
    f.texture = texture.empty() ? std::string() : (dir / texture).string();
    if (texture.empty()) f.noiseSeed = 17;
    return f;
  }

  // Holds every file the cases write, and each test gets its own.
  support::TempDir dir;
};

// Compares x and y by bit pattern, so 0.0 and -0.0 count as different, as do two NaNs with
// different bits. Only the integer texture is compared, and z is not. The cell loop relies on the
// row and column check before it.
bool sameGrids(const RegGrid& a, const RegGrid& b) {
  if (a.rows != b.rows || a.cols != b.cols) return false;
  for (std::size_t cell = 0; cell < a.texture.size(); ++cell) {
    const Vector3D& x = a.vectors.data()[cell];
    const Vector3D& y = b.vectors.data()[cell];
    if (std::bit_cast<std::uint64_t>(x.x) != std::bit_cast<std::uint64_t>(y.x) ||
        std::bit_cast<std::uint64_t>(x.y) != std::bit_cast<std::uint64_t>(y.y) ||
        a.texture.data()[cell] != b.texture.data()[cell]) {
      return false;
    }
  }
  return true;
}

TEST_F(FieldStackTest, EveryFrameLoadsAsTheSameFrameSavedAlone) {
  // Each case pairs a stack and its texture with the files that describe a single frame of it on
  // its own.
  struct Case {
    const char* name;
    const char* stack;
    const char* texture;       // "" for noise
    const char* frameTexture;  // the single field's texture, with {} for the frame number
  };
  const Case cases[] = {
      {"float64_with_a_texture_per_frame", "stackf8.npy", "textures.npy", "texture{}.npy"},
      {"float32_big_endian_with_a_shared_texture", "stackf4.npy", "shared.npy", "texture0.npy"},
      {"shared_text_texture", "stackf8.npy", "shared.txt", "shared.txt"},
      {"noise", "stackf8.npy", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldStack stack(files(c.stack, c.texture));
    ASSERT_EQ(stack.frames(), kFrames);
    ASSERT_EQ(stack.shape().rows, kRows);
    ASSERT_EQ(stack.shape().cols, kCols);
    // Out of order, and one frame twice: each load seeks to its own slice.
    for (const long long k : {2LL, 0LL, 1LL, 2LL}) {
      SCOPED_TRACE("frame " + std::to_string(k));
      // A "{}" in the single-field texture name becomes the frame number, so texture{}.npy turns
      // into texture2.npy for frame 2.
      std::string single = c.frameTexture;
      if (const auto at = single.find("{}"); at != std::string::npos) {
        single.replace(at, 2, std::to_string(k));
      }
      FieldFiles alone = files("frame" + std::to_string(k) + ".npy", single);
      if (std::string(c.stack) == "stackf4.npy") {
        // The single field gets the values as float32 holds them.
        std::vector<double> values = frameVectors(k);
        // Rounding through float gives the single file the same values the big-endian float32
        // stack holds, written as little-endian float32.
        for (double& value : values) value = static_cast<float>(value);
        write("frame_f4.npy", support::npyFloatFile("<f4", false, {kRows, kCols, 2}, values));
        alone.vectors = (dir / "frame_f4.npy").string();
      }
      // The reference grid and its largest magnitude come from reading the single frame's files
      // with the single-field reader.
      FileFieldSource expected(alone);
      double expectedLargest = 0.0;
      const std::unique_ptr<RegGrid> wanted = expected.load(expectedLargest);
      double largest = 0.0;
      const std::unique_ptr<FieldSource> frame = stack.frame(k);
      const std::unique_ptr<RegGrid> got = frame->load(largest);
      // The stack's frame must match that reference bit for bit, largest magnitude included.
      EXPECT_TRUE(sameGrids(*got, *wanted));
      EXPECT_EQ(largest, expectedLargest);
    }
  }
}

TEST_F(FieldStackTest, AShortSharedTextTextureWarnsOnceAndRepeatsItsLastValue) {
  // short.txt holds 3 values for the 35 cells of each frame.
  FieldStack stack(files("stackf8.npy", "short.txt"));
  double largest = 0.0;
  const std::unique_ptr<FieldSource> first = stack.frame(1);
  const std::unique_ptr<RegGrid> grid = first->load(largest);
  // The warning goes with the FieldSource that did the loading, and it names 3 of the 35 values.
  EXPECT_NE(first->warnings().find("3 of 35 texture values read"), std::string::npos)
      << first->warnings();
  // Every cell after the third repeats the last value read, 7.
  EXPECT_EQ(grid->texture.data()[kCells - 1], 7);
  const std::unique_ptr<FieldSource> second = stack.frame(0);
  const std::unique_ptr<RegGrid> again = second->load(largest);
  // A second frame's source reports nothing, and its texture bytes equal the first frame's.
  EXPECT_EQ(second->warnings(), "");
  EXPECT_EQ(std::memcmp(again->texture.data(), grid->texture.data(), kCells * sizeof(int)), 0);
}

TEST_F(FieldStackTest, OnlyRegularFourDimensionalNpyFilesAreStacks) {
  // A named pipe is a file that is neither regular nor a folder, and it must give false just as
  // the folder does.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    const char* path;
    bool stack;
  };
  for (const Case& c :
       {Case{"stackf8.npy", true}, Case{"frame0.npy", false}, Case{"shared.txt", false},
        Case{"missing.npy", false}, Case{"fifo", false}, Case{"folder", false}}) {
    // Only the four-dimensional .npy counts as a stack. A three-dimensional frame file, text, a
    // missing path, the pipe and the folder all give false.
    EXPECT_EQ(isFieldStack((dir / c.path).string()), c.stack) << c.path;
  }
}

TEST_F(FieldStackTest, UnusableStacksAreRefusedWithTheReason) {
  // Builds a float64 array of the given shape with every element 0.5, in Fortran order when asked.
  // u1 below does the same with unsigned bytes set to 9.
  const auto f8 = [](const std::vector<long long>& shape, bool fortran = false) {
    long long count = 1;
    for (const long long d : shape) count *= d;
    return support::npyFloatFile("<f8", fortran, shape,
                                 std::vector<double>(static_cast<std::size_t>(count), 0.5));
  };
  const auto u1 = [](const std::vector<long long>& shape, bool fortran = false) {
    long long count = 1;
    for (const long long d : shape) count *= d;
    return support::npyIntFile("|u1", fortran, shape,
                               std::vector<std::int64_t>(static_cast<std::size_t>(count), 9));
  };
  const std::string stack = support::readFile(dir / "stackf8.npy");
  write("fortran.npy", f8({kFrames, kRows, kCols, 2}, true));
  write("no_frames.npy", f8({0, kRows, kCols, 2}));
  write("no_cells.npy", f8({kFrames, 0, kCols, 2}));
  write("three_components.npy", f8({kFrames, kRows, kCols, 3}));
  write("integers.npy", support::npyIntFile("<i4", false, {1, 1, 1, 2}, {1, 2}));
  // The full stack needs 3 x 5 x 7 x 2 x 8 = 1680 data bytes, and dropping the last 8 leaves 1672.
  write("truncated.npy", stack.substr(0, stack.size() - 8));
  // A header with no data at all. Its case expects kTooLarge, so the size limit is reported rather
  // than the missing data: (100000 + 64) squared is about 1.0e10, above 2147483647.
  write("huge.npy",
        support::npyHeader(support::npyDictionary("<f8", false, {2, 100000, 100000, 2})));
  // The texture stacks hold one frame too few, one too many, a grid one column or one row larger,
  // Fortran order, or a leading dimension of 1.
  write("t_missing_frame.npy", u1({kFrames - 1, kRows, kCols}));
  write("t_extra_frame.npy", u1({kFrames + 1, kRows, kCols}));
  write("t_other_grid.npy", u1({kRows, kCols + 1}));
  write("t_other_frame_grid.npy", u1({kFrames, kRows + 1, kCols}));
  write("t_fortran_stack.npy", u1({kFrames, kRows, kCols}, true));
  write("t_four_dims.npy", u1({1, kFrames, kRows, kCols}));
  // A texture is read as a single field's: float textures go, bools do not.
  write("t_bool.npy",
        support::npyHeader(support::npyDictionary("|b1", false, {kFrames, kRows, kCols})) +
            std::string(static_cast<std::size_t>(kFrames * kRows * kCols), '\x01'));
  const std::string t_stack = support::readFile(dir / "textures.npy");
  // The int16 texture stack needs 3 x 5 x 7 x 2 = 210 data bytes, and dropping one leaves 209.
  write("t_truncated.npy", t_stack.substr(0, t_stack.size() - 1));

  struct Case {
    const char* vectors;
    const char* texture;
    InputError::Kind kind;
    std::string message;  // after the file's path and ": "
  };
  using K = InputError::Kind;
  // The vector stack's shape, which appears in the messages about texture mismatches.
  const std::string stackShape = "(3, 5, 7, 2)";
  const Case cases[] = {
      {"fortran.npy", "", K::kBadContent,
       "a stack in Fortran order cannot be read a frame at a time (its frames are interleaved "
       "through the whole file): save it in C order, numpy.save(path, "
       "numpy.ascontiguousarray(stack))"},
      {"no_frames.npy", "", K::kBadContent, "shape (0, 5, 7, 2) has no frames"},
      {"no_cells.npy", "", K::kBadContent, "shape (3, 0, 7, 2) has no cells"},
      {"three_components.npy", "", K::kBadContent,
       "shape (3, 5, 7, 3) is not (frames, rows, cols, 2)"},
      {"integers.npy", "", K::kBadContent,
       "dtype '<i4' cannot hold vectors: they must be float32 or float64"},
      {"truncated.npy", "", K::kBadContent,
       "truncated data: the array needs 1680 bytes after the header, the file holds 1672"},
      {"huge.npy", "", K::kTooLarge,
       "shape (2, 100000, 100000, 2) is too large: (rows + 64) x (cols + 64) must not exceed "
       "2147483647"},
      {"shared.txt", "", K::kBadContent, "a stack of frames must be a .npy array"},
      {"missing.npy", "", K::kCannotOpen, "cannot open: No such file or directory"},
      {"stackf8.npy", "t_missing_frame.npy", K::kBadContent,
       "shape (2, 5, 7) holds 2 texture frames for the 3 frames of {dir}/stackf8.npy " +
           stackShape},
      {"stackf8.npy", "t_extra_frame.npy", K::kBadContent,
       "shape (4, 5, 7) holds 4 texture frames for the 3 frames of {dir}/stackf8.npy " +
           stackShape},
      {"stackf8.npy", "t_other_grid.npy", K::kBadContent,
       "shape (5, 8) differs from the frames' grid, " + stackShape + " in {dir}/stackf8.npy"},
      {"stackf8.npy", "t_other_frame_grid.npy", K::kBadContent,
       "shape (3, 6, 7) differs from the frames' grid, " + stackShape + " in {dir}/stackf8.npy"},
      {"stackf8.npy", "t_fortran_stack.npy", K::kBadContent,
       "a texture stack in Fortran order cannot be read a frame at a time: save it in C order, "
       "numpy.save(path, numpy.ascontiguousarray(stack))"},
      {"stackf8.npy", "t_four_dims.npy", K::kBadContent,
       "shape (1, 3, 5, 7) is neither (rows, cols), shared by every frame, nor (frames, rows, "
       "cols)"},
      {"stackf8.npy", "t_bool.npy", K::kBadContent, "unsupported dtype '|b1'"},
      {"stackf8.npy", "t_truncated.npy", K::kBadContent,
       "truncated data: the array needs 210 bytes after the header, the file holds 209"},
  };
  // "{dir}" in a message stands for the temporary directory. The file named in the error is the
  // texture when one is given, and the vector stack otherwise.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vectors) + " " + c.texture);
    std::string message = c.message;
    if (const auto at = message.find("{dir}"); at != std::string::npos) {
      message.replace(at, 5, dir.path().string());
    }
    const std::string subject = (dir / (c.texture[0] != '\0' ? c.texture : c.vectors)).string();
    try {
      FieldStack refused(files(c.vectors, c.texture));
      // Reached only when the constructor throws nothing, which fails the case.
      ADD_FAILURE() << "accepted";
    } catch (const InputError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      // The expected text is the subject's path, ": ", then the case's message.
      message.insert(0, subject + ": ");
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

TEST_F(FieldStackTest, ASizeThatDiffersFromTheStacksGridIsRefused) {
  FieldFiles f = files("stackf8.npy", "");
  // GridShape takes rows first, as the accepted {kRows, kCols} below shows, so {7, 5} differs from
  // the stack's 5 x 7 grid. sizeSubject is the text that names the size in the message.
  f.size = GridShape{kCols, kRows};
  f.sizeSubject = "--size 7x5";
  try {
    FieldStack refused(f);
    ADD_FAILURE() << "accepted";
  } catch (const InputError& error) {
    EXPECT_EQ(std::string(error.what()),
              (dir / "stackf8.npy").string() + ": shape (3, 5, 7, 2) differs from --size 7x5");
  }
  f.size = GridShape{kRows, kCols};
  // A size equal to the stack's grid is accepted.
  EXPECT_EQ(FieldStack(f).frames(), kFrames);
}

TEST_F(FieldStackTest, AFrameOutsideTheStackIsAProgrammingError) {
  FieldStack stack(files("stackf8.npy", ""));
  // Valid frame numbers run from 0 to frames - 1, so 3 and -1 both throw std::out_of_range.
  EXPECT_THROW(stack.frame(kFrames), std::out_of_range);
  EXPECT_THROW(stack.frame(-1), std::out_of_range);
}

}  // namespace
}  // namespace fastlic
