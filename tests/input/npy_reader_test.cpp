/*
 * Tests the .npy reader. readVectorsFrom and readTextureFrom show the required order of calls:
 * readNpyHeader consumes the header, npyVectorShape or npyTextureShape checks the shape and gives
 * the grid size, and readNpyVectors or readNpyTexture then fills a grid of that size from where
 * the stream stands. The cases cover files written by numpy, integer textures clamped to int,
 * every byte order and Fortran order, and bit-for-bit agreement with the text reader. They also
 * check exact messages for bad headers, shapes and truncated data, float textures, and
 * readNpyValues.
 */
#include "fastlic/input/npy_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "fastlic/input/field_reader.h"
#include "support/npy_file.h"
#include "support/process.h"

namespace fastlic {
namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
// The fixture directory comes from the FASTLIC_TEST_DATA build definition.
const std::filesystem::path kNpyData = std::filesystem::path(FASTLIC_TEST_DATA) / "npy";

// Compares bit patterns, so a NaN matches itself and 0.0 differs from -0.0, neither of which
// EXPECT_EQ on doubles allows.
bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The header, then the grid the shape calls for, filled from the rest of the stream.
std::unique_ptr<RegGrid> readVectorsFrom(std::istream& in, double& maxMagnitude) {
  // The stream must be left right after the header, because the data read below continues from
  // there.
  const NpyHeader header = readNpyHeader(in);
  const NpyGridShape shape = npyVectorShape(header);
  // The shape check must pass before the casts to int, since the grid is sized from its rows and
  // columns.
  auto grid = std::make_unique<RegGrid>(static_cast<int>(shape.rows), static_cast<int>(shape.cols));
  readNpyVectors(in, header, *grid, maxMagnitude);
  return grid;
}

std::unique_ptr<RegGrid> readTextureFrom(std::istream& in) {
  const NpyHeader header = readNpyHeader(in);
  const NpyGridShape shape = npyTextureShape(header);
  auto grid = std::make_unique<RegGrid>(static_cast<int>(shape.rows), static_cast<int>(shape.cols));
  readNpyTexture(in, header, *grid);
  return grid;
}

TEST(NpyReaderTest, FilesWrittenByNumpyReadAsTheFormulaTheyWereMadeFrom) {
  // The formulas of make_fixtures.py beside the files.
  const auto vectorAt = [](int i, int j, int c) { return 10.0 * i + j + c / 2.0; };
  // The three files cover C order, big-endian float32 in Fortran order, and a version 2 header.
  for (const char* name :
       {"vectors_f8_c.npy", "vectors_f4_fortran_big.npy", "vectors_f8_version2.npy"}) {
    SCOPED_TRACE(name);
    std::istringstream in(support::readFile(kNpyData / name));
    ASSERT_TRUE(startsLikeNpy(in));
    double maxMagnitude = 0.0;
    const auto grid = readVectorsFrom(in, maxMagnitude);
    ASSERT_EQ(grid->rows, 3);
    ASSERT_EQ(grid->cols, 4);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(grid->vectors[i][j].x, vectorAt(i, j, 0)) << i << ',' << j;
        EXPECT_EQ(grid->vectors[i][j].y, vectorAt(i, j, 1)) << i << ',' << j;
        EXPECT_EQ(grid->vectors[i][j].z, 0.0);
      }
    }
    // The largest cell is (2, 3), with x = 23 and y = 23.5, so the maximum magnitude is sqrt(23 *
    // 23 + 23.5 * 23.5).
    EXPECT_EQ(maxMagnitude, std::sqrt(23.0 * 23.0 + 23.5 * 23.5));
  }
  for (const char* name : {"texture_i8_c.npy", "texture_i2_fortran_big.npy"}) {
    SCOPED_TRACE(name);
    std::istringstream in(support::readFile(kNpyData / name));
    const auto grid = readTextureFrom(in);
    ASSERT_EQ(grid->rows, 3);
    ASSERT_EQ(grid->cols, 4);
    for (int i = 0; i < 3; ++i) {
      // 4i + j - 5 runs from -5 at (0, 0) to 6 at (2, 3), so negative values are checked too.
      for (int j = 0; j < 4; ++j) EXPECT_EQ(grid->texture[i][j], 4 * i + j - 5) << i << ',' << j;
    }
  }
  std::istringstream extremes(support::readFile(kNpyData / "texture_extremes_u8.npy"));
  const auto grid = readTextureFrom(extremes);
  ASSERT_EQ(grid->cols, 4);
  EXPECT_EQ(grid->texture[0][0], 0);
  // Each of the last three unsigned 64-bit values comes back as the int ceiling.
  EXPECT_EQ(grid->texture[0][1], kIntMax);
  EXPECT_EQ(grid->texture[0][2], kIntMax);
  EXPECT_EQ(grid->texture[0][3], kIntMax);
}

TEST(NpyReaderTest, PeekingAtTheMagicConsumesNothing) {
  std::istringstream text("1 2\n");
  // After the check the stream still yields 1 as its first number, so the check consumed nothing.
  EXPECT_FALSE(startsLikeNpy(text));
  double x = 0.0;
  EXPECT_TRUE(text >> x);
  EXPECT_EQ(x, 1.0);
  std::istringstream empty("");
  // An empty stream is not taken for .npy.
  EXPECT_FALSE(startsLikeNpy(empty));
}

// Each value is clamped to [INT_MIN, INT_MAX]. For example, <u4 2147483648 gives kIntMax and <i8
// -2147483649 gives kIntMin, while types that fit pass through unchanged. Every descr is read in
// both C and Fortran order on a 2 x 3 grid, with the expected values in row-major order.
TEST(NpyReaderTest, TexturesOfEveryIntegerTypeAndOrderSaturateToInt) {
  constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::vector<std::string> descrs;
    std::vector<std::int64_t> values;  // as the element type holds them; -1 is all ones unsigned
    std::vector<int> expected;
  };
  const Case cases[] = {
      {{"|u1"}, {0, 7, 200, 255, 1, 128}, {0, 7, 200, 255, 1, 128}},
      {{"|i1"}, {-128, -1, 0, 127, 5, -6}, {-128, -1, 0, 127, 5, -6}},
      {{"<u2", ">u2"}, {0, 1, 300, 65535, 256, 255}, {0, 1, 300, 65535, 256, 255}},
      {{"<i2", ">i2"}, {-32768, -5, 300, 32767, 256, -256}, {-32768, -5, 300, 32767, 256, -256}},
      {{"<i4", ">i4"},
       {kIntMin, -1, 1, kIntMax, 65536, -65537},
       {kIntMin, -1, 1, kIntMax, 65536, -65537}},
      {{"<u4", ">u4"},
       {0, kIntMax, 2147483648LL, 4294967295LL, 16777216, 3},
       {0, kIntMax, kIntMax, kIntMax, 16777216, 3}},
      {{"<i8", ">i8"},
       {kI64Min, -2147483649LL, kIntMin, 2147483648LL, kI64Max, 4294967296LL},
       {kIntMin, kIntMin, kIntMin, kIntMax, kIntMax, kIntMax}},
      {{"<u8", ">u8"},
       {0, kIntMax, 2147483648LL, -1, kI64Max, 42},
       {0, kIntMax, kIntMax, kIntMax, kIntMax, 42}},
  };
  for (const Case& c : cases) {
    for (const std::string& descr : c.descrs) {
      for (bool fortran : {false, true}) {
        SCOPED_TRACE(descr + (fortran ? " Fortran order" : " C order"));
        std::istringstream in(support::npyIntFile(descr, fortran, {2, 3}, c.values));
        const auto grid = readTextureFrom(in);
        ASSERT_EQ(grid->rows, 2);
        ASSERT_EQ(grid->cols, 3);
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
          EXPECT_EQ(grid->texture.data()[k], c.expected[k]) << "cell " << k;
        }
      }
    }
  }
}

// Vector values with every sign and scale, NaN and infinities, of a rows x cols field, row-major
// pairs.
std::vector<double> fieldValues(int rows, int cols) {
  // x follows a sine scaled by 1 to 5 and y a cosine scaled by up to 1e3, so signs and magnitudes
  // vary across cells.
  std::vector<double> values;
  values.reserve(2 * static_cast<std::size_t>(rows) * cols);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      values.push_back(std::sin(0.37 * i + 0.11 * j) * (1 + i % 5) - 0.001 * j);
      values.push_back(std::cos(0.23 * i - 0.19 * j) * 1e3 / (1 + j % 7));
    }
  }
  // At least four cells are needed. Then values[3] is cell 1's y, values[4] is cell 2's x and
  // values[7] is cell 3's y, while the 1 x 1 and 1 x 9... shapes smaller than four cells hold
  // finite values only.
  if (values.size() >= 8) {
    values[3] = std::numeric_limits<double>::quiet_NaN();
    values[4] = std::numeric_limits<double>::infinity();
    values[7] = -std::numeric_limits<double>::infinity();
  }
  return values;
}

TEST(NpyReaderTest, SlowVectorsInEveryLayoutReadAsTheSameValuesFromText) {
  struct Shape {
    int rows, cols;
  };
  // 1000 x 300 float64 in Fortran order puts 131 runs in a chunk, so chunks end inside the x runs
  // and the y runs begin within one; 270000 x 1 has runs longer than a chunk for both types.
  const Shape shapes[] = {{1, 1}, {1, 9}, {9, 1}, {13, 7}, {1000, 300}, {270000, 1}};
  for (const Shape& shape : shapes) {
    const std::vector<double> values = fieldValues(shape.rows, shape.cols);
    for (const char* descr : {"<f8", ">f8", "<f4", ">f4"}) {
      // The text of the values the file holds, read by the text reader, is what the array
      // must give.
      std::string text;
      // Each value is printed with %.17g, enough significant digits for the text reader to get the
      // same double back.
      char number[64];
      for (double v : values) {
        // For float32 files the value is first rounded to float, so the text describes what the
        // file actually holds.
        const double held = descr[2] == '4' ? static_cast<float>(v) : v;
        std::snprintf(number, sizeof number, "%.17g\n", held);
        text += number;
      }
      RegGrid expected(shape.rows, shape.cols);
      double expectedMax = 0.0;
      std::istringstream textStream(text);
      // The text reader's grid and maximum are the reference the .npy reader must match bit for
      // bit.
      readVectorStream(textStream, expected, expectedMax);

      for (bool fortran : {false, true}) {
        SCOPED_TRACE(testing::Message() << shape.rows << " x " << shape.cols << ' ' << descr
                                        << (fortran ? " Fortran order" : " C order"));
        std::istringstream in(
            support::npyFloatFile(descr, fortran, {shape.rows, shape.cols, 2}, values));
        double maxMagnitude = 0.0;
        const auto grid = readVectorsFrom(in, maxMagnitude);
        EXPECT_TRUE(sameBits(maxMagnitude, expectedMax)) << maxMagnitude << " " << expectedMax;
        int differing = 0;
        for (std::size_t k = 0; k < grid->vectors.size(); ++k) {
          const Vector3D& got = grid->vectors.data()[k];
          const Vector3D& want = expected.vectors.data()[k];
          if (!sameBits(got.x, want.x) || !sameBits(got.y, want.y) || got.z != 0.0) {
            // Only the first three differing cells are reported, and the total is checked below.
            if (++differing <= 3) ADD_FAILURE() << "cell " << k << ": " << got.x << ", " << got.y;
          }
        }
        EXPECT_EQ(differing, 0);
      }
    }
  }
}

TEST(NpyReaderTest, BadFilesAreRefusedWithTheReason) {
  enum class Use { kVectors, kTexture };
  const std::vector<double> twentyFour(24, 1.0);
  // 3 x 4 x 2 float64 values make 192 data bytes.
  const std::string good = support::npyFloatFile("<f8", false, {3, 4, 2}, twentyFour);
  const auto withHeader = [](const std::string& dictionary) {
    // Wraps a header dictionary and adds the 192 data bytes a 3 x 4 x 2 float64 array needs.
    return support::npyHeader(dictionary) + std::string(192, '\0');
  };
  const auto dictionary = [](const std::string& descr, const std::string& shape) {
    return "{'descr': '" + descr + "', 'fortran_order': False, 'shape': " + shape + ", }";
  };
  std::string version4 = good;
  // Byte 6, just after the six-byte magic, is the major version.
  version4[6] = '\x04';
  std::string noNewline = good;
  // The header's last byte sits just before the 192 data bytes, and replacing it with a space
  // removes the newline.
  noNewline[good.size() - 193] = ' ';
  // A version 2.0 header whose four-byte length claims 1073741824 bytes, as the expected message
  // states, with nothing after it.
  std::string hugeHeader = "\x93NUMPY";
  hugeHeader += std::string("\x02\x00\x00\x00\x00\x40", 6);
  struct Case {
    const char* name;
    std::string bytes;
    Use use;
    std::string message;  // the whole of what()
  };
  // "no header length" keeps the magic, the version and one byte of the two-byte length. Each case
  // runs the header read and then the vector or texture shape check, and either step may throw.
  const Case cases[] = {
      {"other magic", "\x93NUMPX" + good.substr(6), Use::kVectors, "bad magic: not a .npy file"},
      {"too short for the magic", "\x93NU", Use::kVectors, "bad magic: not a .npy file"},
      {"version 4", version4, Use::kVectors, "unsupported .npy version 4.0"},
      {"no header length", good.substr(0, 9), Use::kVectors, "truncated header"},
      {"header cut short", good.substr(0, 40), Use::kVectors, "truncated header"},
      {"header claims a gigabyte", hugeHeader, Use::kVectors,
       "bad header: it claims 1073741824 bytes"},
      {"header without its newline", noNewline, Use::kVectors,
       "bad header: it must end in a newline"},
      {"not a dictionary", withHeader("[1, 2]"), Use::kVectors, "bad header: expected '{'"},
      {"dictionary not closed", withHeader("{'descr': '<f8'"), Use::kVectors,
       "bad header: expected ',' or '}' after the value of 'descr'"},
      {"no shape", withHeader("{'descr': '<f8', 'fortran_order': False}"), Use::kVectors,
       "bad header: no 'shape'"},
      {"no descr", withHeader("{'fortran_order': False, 'shape': (3, 4, 2)}"), Use::kVectors,
       "bad header: no 'descr'"},
      {"unknown key",
       withHeader("{'descr': '<f8', 'fortran_order': False, 'shape': (3, 4, 2), 'x': 1}"),
       Use::kVectors, "bad header: unexpected key 'x'"},
      {"fortran_order not a bool",
       withHeader("{'descr': '<f8', 'fortran_order': 0, 'shape': (3, 4, 2)}"), Use::kVectors,
       "bad header: 'fortran_order' must be True or False"},
      {"shape of decimals", withHeader(dictionary("<f8", "(3.5, 4, 2)")), Use::kVectors,
       "bad header: 'shape' must be a tuple of whole numbers"},
      {"negative dimension", withHeader(dictionary("<f8", "(-3, 4, 2)")), Use::kVectors,
       "bad header: 'shape' must be a tuple of whole numbers"},
      {"dimension beyond 64 bits", withHeader(dictionary("<f8", "(99999999999999999999, 4, 2)")),
       Use::kVectors, "bad header: a dimension of 'shape' is too large"},
      {"structured dtype",
       withHeader("{'descr': [('x', '<f8')], 'fortran_order': False, 'shape': (3,)}"),
       Use::kVectors, "bad header: structured dtypes are not supported"},
      {"complex dtype", withHeader(dictionary("<c16", "(3, 4, 2)")), Use::kVectors,
       "unsupported dtype '<c16'"},
      {"half floats", withHeader(dictionary("<f2", "(3, 4, 2)")), Use::kVectors,
       "unsupported dtype '<f2'"},
      {"strings", withHeader(dictionary("|S4", "(3, 4)")), Use::kTexture,
       "unsupported dtype '|S4'"},
      {"booleans", withHeader(dictionary("|b1", "(3, 4)")), Use::kTexture,
       "unsupported dtype '|b1'"},
      {"wide type without byte order", withHeader(dictionary("|i4", "(3, 4)")), Use::kTexture,
       "unsupported dtype '|i4'"},
      {"integer vectors", withHeader(dictionary("<i4", "(3, 4, 2)")), Use::kVectors,
       "dtype '<i4' cannot hold vectors: they must be float32 or float64"},
      {"vectors of two dimensions", withHeader(dictionary("<f8", "(3, 4)")), Use::kVectors,
       "shape (3, 4) is not (rows, cols, 2)"},
      {"vectors of three components", withHeader(dictionary("<f8", "(3, 4, 3)")), Use::kVectors,
       "shape (3, 4, 3) is not (rows, cols, 2)"},
      {"vectors without rows", withHeader(dictionary("<f8", "(0, 4, 2)")), Use::kVectors,
       "shape (0, 4, 2) has no cells"},
      {"boolean vectors", withHeader(dictionary("|b1", "(3, 4, 2)")), Use::kVectors,
       "unsupported dtype '|b1'"},
      {"texture of three dimensions", withHeader(dictionary("<i8", "(3, 4, 2)")), Use::kTexture,
       "shape (3, 4, 2) is not (rows, cols)"},
      {"one-dimensional texture", withHeader(dictionary("<i8", "(12,)")), Use::kTexture,
       "shape (12,) is not (rows, cols)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.bytes);
    try {
      const NpyHeader header = readNpyHeader(in);
      // The shape is thrown away, because only whether an exception is thrown matters here.
      static_cast<void>(c.use == Use::kVectors ? npyVectorShape(header) : npyTextureShape(header));
      ADD_FAILURE() << "accepted";
    } catch (const NpyError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(NpyReaderTest, DataThatEndsEarlyIsReportedWithItsLength) {
  const std::vector<double> values(24, 0.5);
  for (bool fortran : {false, true}) {
    const std::string file = support::npyFloatFile("<f8", fortran, {3, 4, 2}, values);
    // The data starts 192 bytes before the end of the file.
    const std::size_t dataStart = file.size() - 192;
    // The cases keep no data, part of a value, exactly one value, and one byte short of the whole
    // array. Each time the message gives the 192 bytes needed and the count held.
    for (std::size_t kept : {0, 5, 8, 191}) {
      SCOPED_TRACE(testing::Message()
                   << (fortran ? "Fortran" : "C") << " order, " << kept << " bytes of data");
      std::istringstream in(file.substr(0, dataStart + kept));
      double maxMagnitude = 0.0;
      try {
        readVectorsFrom(in, maxMagnitude);
        ADD_FAILURE() << "accepted";
      } catch (const NpyError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "truncated data: the array needs 192 bytes after the header, the file holds " +
                      std::to_string(kept));
      }
    }
  }
  const std::string texture =
      support::npyIntFile("<i4", true, {3, 4}, std::vector<std::int64_t>(12, 1));
  // A 3 x 4 int32 array in Fortran order needs 48 bytes, and one is dropped.
  std::istringstream in(texture.substr(0, texture.size() - 1));
  EXPECT_THROW(readTextureFrom(in), NpyError);
}

TEST(NpyReaderTest, AGridOfAnotherShapeIsAProgrammingError) {
  std::istringstream in(
      support::npyFloatFile("<f8", false, {3, 4, 2}, std::vector<double>(24, 0.0)));
  const NpyHeader header = readNpyHeader(in);
  // The grid holds the same 12 cells as the header's 3 x 4, but in another shape, and that must
  // throw std::invalid_argument.
  RegGrid grid(4, 3);
  double maxMagnitude = 0.0;
  EXPECT_THROW(readNpyVectors(in, header, grid, maxMagnitude), std::invalid_argument);
}

}  // namespace
}  // namespace fastlic

namespace fastlic {
namespace {

// A floating-point texture is sampled as it is: every value lands in the realTexture plane, in
// every order and byte order, and the integer plane is left alone.
TEST(NpyRealTextureTest, FloatTexturesReadIntoTheRealPlaneAsTheyAre) {
  // Values from -0.35 in steps of 0.1, with cell 7 raised by 1e12 so that float32 rounding shows.
  std::vector<double> values(12);
  for (int k = 0; k < 12; ++k) values[k] = 0.1 * k - 0.35 + (k == 7 ? 1e12 : 0.0);
  // The four cases pair each byte order with both layouts and both widths.
  for (const auto& [descr, fortran] : {std::pair{"<f8", false}, std::pair{">f8", true},
                                       std::pair{"<f4", true}, std::pair{">f4", false}}) {
    SCOPED_TRACE(std::string(descr) + (fortran ? " fortran" : ""));
    std::istringstream in(support::npyFloatFile(descr, fortran, {3, 4}, values));
    const auto grid = readTextureFrom(in);
    ASSERT_TRUE(grid->hasRealTexture());
    const bool single = descr[2] == '4';
    for (int c = 0; c < 12; ++c) {
      const double expected =
          single ? static_cast<double>(static_cast<float>(values[c])) : values[c];
      EXPECT_TRUE(sameBits(grid->realTexture.data()[c], expected)) << c;
      EXPECT_EQ(grid->texture.data()[c], 0) << c;
    }
  }
  std::istringstream integers(
      support::npyIntFile("<i4", false, {3, 4}, std::vector<std::int64_t>(12, 9)));
  // An integer texture leaves the real plane empty.
  EXPECT_FALSE(readTextureFrom(integers)->hasRealTexture());
}

TEST(NpyRealTextureTest, AValueThatIsNotFiniteIsRefusedNamingItsCell) {
  for (const auto& [value, text] :
       {std::pair{std::nan(""), "nan"}, std::pair{HUGE_VAL, "inf"}, std::pair{-HUGE_VAL, "-inf"}}) {
    std::vector<double> values(12, 1.0);
    values[6] = value;  // [1, 2]
    // In Fortran order the bad value sits at a different file offset, yet the message still names
    // its row-major cell [1, 2], since 6 = 1 x 4 + 2.
    for (const bool fortran : {false, true}) {
      std::istringstream in(support::npyFloatFile("<f8", fortran, {3, 4}, values));
      try {
        readTextureFrom(in);
        ADD_FAILURE() << "accepted " << text;
      } catch (const NpyError& error) {
        EXPECT_EQ(std::string(error.what()), std::string("texture value [1, 2] is ") + text +
                                                 ": a texture's values must be finite");
      }
    }
  }
}

// readNpyValues returns row-major doubles whatever the file's order.
TEST(NpyValuesTest, OneAndTwoDimensionalArraysReadInRowMajorOrder) {
  const std::vector<double> values = {1.5, -2.0, 3.0, 0.0, 7.0, 8.25};
  for (const bool fortran : {false, true}) {
    std::istringstream in(support::npyFloatFile(">f8", fortran, {2, 3}, values));
    const NpyHeader header = readNpyHeader(in);
    EXPECT_EQ(readNpyValues(in, header), values);
  }
  std::istringstream flat(support::npyIntFile("<i2", false, {4}, {-3, 0, 9, 30000}));
  const NpyHeader flatHeader = readNpyHeader(flat);
  EXPECT_EQ(readNpyValues(flat, flatHeader), (std::vector<double>{-3, 0, 9, 30000}));
  // Bools: any byte but 0 is true.
  std::istringstream bools(support::npyHeader(support::npyDictionary("|b1", false, {2, 2})) +
                           std::string("\x00\x01\x00\x02", 4));
  // The byte 2 reads as 1, like the byte 1.
  const NpyHeader boolHeader = readNpyHeader(bools);
  EXPECT_EQ(readNpyValues(bools, boolHeader), (std::vector<double>{0, 1, 0, 1}));
  std::istringstream cube(support::npyFloatFile("<f8", false, {1, 2, 3}, values));
  const NpyHeader cubeHeader = readNpyHeader(cube);
  // A three-dimensional array is refused.
  EXPECT_THROW(readNpyValues(cube, cubeHeader), NpyError);
  const std::string whole = support::npyFloatFile("<f8", false, {2, 3}, values);
  std::istringstream shortData(whole.substr(0, whole.size() - 8));
  const NpyHeader shortHeader = readNpyHeader(shortData);
  // A missing final value is refused rather than returned short.
  EXPECT_THROW(readNpyValues(shortData, shortHeader), NpyError);
}

}  // namespace
}  // namespace fastlic
