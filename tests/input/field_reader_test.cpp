/*
 * Tests the text field reader. readInto wraps two strings in streams and passes them to
 * readFieldStreams as a vector file and a texture file, and expectCells compares the filled grid
 * with a row-major list of expected cells. The cases show that line layout does not matter and
 * that cells fill row by row with surplus numbers dropped. When input is short or malformed, later
 * cells keep the last values read. The global MaxMagnitude only rises, readField warns once on
 * standard error for each short file, and it ends the process with status 255 on a file it cannot
 * open.
 */
#include "fastlic/input/field_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "app/common/fixed_run.h"
#include "support/process.h"

namespace fastlic {
namespace {

// One expected cell: the x and y vector components and the texture value t. The z component is
// checked against 0 separately.
struct Cell {
  double x, y;
  int t;
};

// Returns the counts that readFieldStreams reports: cells filled, vector pairs read and texture
// values read.
FieldReadCounts readInto(RegGrid& grid, const std::string& vectors, const std::string& texture) {
  std::istringstream vectorStream(vectors);
  std::istringstream textureStream(texture);
  return readFieldStreams(vectorStream, textureStream, grid);
}

// The nth listed cell maps to row n / cols and column n % cols, so with 2 columns the third cell
// (n = 2) is row 1, column 0. Only as many cells as are listed get checked, and the trace names
// the cell in any failure.
void expectCells(const RegGrid& grid, std::initializer_list<Cell> cells) {
  int n = 0;
  for (const Cell& c : cells) {
    const int i = n / grid.cols;
    const int j = n % grid.cols;
    SCOPED_TRACE(testing::Message() << "cell " << i << ',' << j);
    EXPECT_EQ(grid.vectors[i][j].x, c.x);
    EXPECT_EQ(grid.vectors[i][j].y, c.y);
    EXPECT_EQ(grid.vectors[i][j].z, 0.0);
    EXPECT_EQ(grid.texture[i][j], c.t);
    ++n;
  }
}

class FieldReaderTest : public ::testing::Test {
 protected:
  // MaxMagnitude is a global that every read can raise. Zeroing it before and after each test
  // keeps one test's largest magnitude out of the next.
  void SetUp() override { MaxMagnitude = 0.0; }
  void TearDown() override { MaxMagnitude = 0.0; }
};

TEST_F(FieldReaderTest, LayoutOfLinesDoesNotMatter) {
  const char* const layouts[] = {
      "1 2\n3 4\n-0.5 6e-1\n",
      "1 2 3 4 -0.5 6e-1",
      "1\n2\n3\n4\n-0.5\n6e-1\n",
      "  1\t2\r\n3 4\r\n-0.5 6e-1\r\n\r\n",
  };
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    RegGrid grid(1, 3);
    // The texture is also split across lines, and all three of its values must be read.
    const FieldReadCounts counts = readInto(grid, layout, "7\n8 9");
    // 6e-1 reads as 0.6, -0.5 keeps its sign, and tabs, \r and blank lines all count only as
    // separators.
    expectCells(grid, {{1, 2, 7}, {3, 4, 8}, {-0.5, 0.6, 9}});
    EXPECT_EQ(counts.cells, 3);
    EXPECT_EQ(counts.vectorPairs, 3);
    EXPECT_EQ(counts.textureValues, 3);
  }
}

TEST_F(FieldReaderTest, CellsFillRowMajorAndExtraValuesAreIgnored) {
  RegGrid grid(2, 2);
  // A 2 x 2 grid takes the first four pairs and the first four texture values, so 5 0, 6 0, 17 and
  // 18 go unread. Texture values outside 0..255, such as 300 and -5, are stored as given.
  readInto(grid, "1 0 2 0 3 0 4 0 5 0 6 0", "300 -5 0 255 17 18");
  expectCells(grid, {{1, 0, 300}, {2, 0, -5}, {3, 0, 0}, {4, 0, 255}});
}

TEST_F(FieldReaderTest, ShortOrMalformedFilesRepeatTheLastValuesRead) {
  struct Case {
    const char* name;
    const char* vectors;
    const char* texture;
    Cell expected[4];
    long long pairs;
    long long values;
  };
  // In "half a pair", x takes the 3 before y runs out, so x changes while y keeps 2, and only the
  // one whole pair is counted. "abc" or "x" puts the stream into failure, so nothing later is
  // read. A lone "-" uses up cell 1's turn, which keeps 1 2, and reading then goes on with 3 4 and
  // 5 6, so three pairs are counted.
  const Case cases[] = {
      {"empty files give zeros", "", "", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0, 0},
      {"short files", "1 2\n", "5", {{1, 2, 5}, {1, 2, 5}, {1, 2, 5}, {1, 2, 5}}, 1, 1},
      {"half a pair changes x only",
       "1 2\n3",
       "5 6",
       {{1, 2, 5}, {3, 2, 6}, {3, 2, 6}, {3, 2, 6}},
       1,
       2},
      {"garbage stops every later read",
       "1 2\nabc\n5 6\n7 8",
       "1 x 3 4",
       {{1, 2, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 1}},
       1,
       1},
      {"garbage second number",
       "1 2\n3 ? 5 6",
       "1 2 3 4",
       {{1, 2, 1}, {3, 2, 2}, {3, 2, 3}, {3, 2, 4}},
       1,
       4},
      {"a lone sign is taken and reading goes on",
       "1 2 - 3 4 5 6",
       "1 2 3 4",
       {{1, 2, 1}, {1, 2, 2}, {3, 4, 3}, {5, 6, 4}},
       3,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh grid, so no value left from an earlier case can show through.
    RegGrid grid(2, 2);
    const FieldReadCounts counts = readInto(grid, c.vectors, c.texture);
    expectCells(grid, {c.expected[0], c.expected[1], c.expected[2], c.expected[3]});
    EXPECT_EQ(counts.vectorPairs, c.pairs);
    EXPECT_EQ(counts.textureValues, c.values);
  }
}

TEST_F(FieldReaderTest, MaxMagnitudeOnlyRises) {
  RegGrid grid(1, 2);
  // The first cell's magnitude is sqrt(3*3 + 4*4) = 5. Reading the same field again, or a smaller
  // one, leaves it at 5.
  readInto(grid, "3 4\n0 1\n", "0 0");
  EXPECT_EQ(MaxMagnitude, 5.0);
  readInto(grid, "3 4\n0 1\n", "0 0");
  EXPECT_EQ(MaxMagnitude, 5.0);
  readInto(grid, "0.3 0.4\n0 1\n", "0 0");
  EXPECT_EQ(MaxMagnitude, 5.0);
  readInto(grid, "nan 0\n-6 -8\n", "0 0");  // NaN never compares greater
  // The cell -6 -8 has magnitude 10, which is larger than 5, so the value rises.
  EXPECT_EQ(MaxMagnitude, 10.0);
  readInto(grid, "1e200 0\n0 0\n", "0 0");  // the square overflows
  // 1e200 squared is 1e400, which is beyond the range of a double, so the maximum becomes
  // infinity.
  EXPECT_EQ(MaxMagnitude, std::numeric_limits<double>::infinity());
}

TEST_F(FieldReaderTest, ShortFilesAreReportedOnStandardErrorOnce) {
  support::TempDir dir;
  support::writeFile(dir / "vec", "1 2\n3 4\n");
  support::writeFile(dir / "tex", "1 2 3 4 5 6");
  RegGrid grid(2, 2);
  ::testing::internal::CaptureStderr();
  readField((dir / "vec").string(), (dir / "tex").string(), grid);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The vector file holds 2 pairs for 4 cells, so one warning names that file. The texture's 6
  // values for 4 cells produce no warning.
  EXPECT_EQ(err, "warning: " + (dir / "vec").string() +
                     ": 2 of 4 vector pairs read; the remaining cells repeat the last values read "
                     "(0 where none was)\n");
  // Cells 2 and 3 repeat the last pair read, 3 4, while all four texture values are present.
  expectCells(grid, {{1, 2, 1}, {3, 4, 2}, {3, 4, 3}, {3, 4, 4}});

  support::writeFile(dir / "vec", "1 2 3 4 5 6 7 8");
  // "9 x" yields one texture value before the x stops reading, which gives the "1 of 4" warning.
  // The vector file now has exactly four pairs.
  support::writeFile(dir / "tex", "9 x");
  ::testing::internal::CaptureStderr();
  readField((dir / "vec").string(), (dir / "tex").string(), grid);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "warning: " + (dir / "tex").string() +
                ": 1 of 4 texture values read; the remaining cells repeat the last values read "
                "(0 where none was)\n");

  support::writeFile(dir / "tex", "9 8 7 6");
  ::testing::internal::CaptureStderr();
  readField((dir / "vec").string(), (dir / "tex").string(), grid);
  // When both files cover every cell, nothing is written to standard error.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

using FieldReaderDeathTest = FieldReaderTest;

TEST_F(FieldReaderDeathTest, UnreadableFilesEndTheProcessWithStatus255) {
  // The "threadsafe" style runs each death check in a fresh run of the test binary rather than in
  // a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  support::TempDir dir;
  support::writeFile(dir / "vec", "1 2");
  support::writeFile(dir / "tex", "1");
  std::filesystem::create_directory(dir / "folder");
  RegGrid grid(1, 1);
  const std::string vec = (dir / "vec").string();
  const std::string tex = (dir / "tex").string();
  const std::string missing = (dir / "missing").string();
  const std::string folder = (dir / "folder").string();
  // A missing file and a folder, in either the vector or the texture position, each end the
  // process with status 255. The empty pattern accepts any standard-error text.
  EXPECT_EXIT(readField(missing, tex, grid), ::testing::ExitedWithCode(255), "");
  EXPECT_EXIT(readField(vec, missing, grid), ::testing::ExitedWithCode(255), "");
  EXPECT_EXIT(readField(folder, tex, grid), ::testing::ExitedWithCode(255), "");
  EXPECT_EXIT(readField(vec, folder, grid), ::testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace fastlic
