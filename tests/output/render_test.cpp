// The reentrant engine: a call owns its grid, largest magnitude and colour map, so calls may run
// side by side and never disturb the fixed run's process-wide state.
#include "fastlic/output/render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/sample/sample_fields.h"
#include "fastlic/grid/magnitude.h"
#include "fastlic/input/field_reader.h"
#include "fastlic/input/field_source.h"
#include "fastlic/lic/compute_lic.h"
#include "fastlic/output/color_map.h"
#include "fastlic/output/ppm_writer.h"

namespace fastlic {
namespace {

// A field in the flat form render takes, both arrays row-major: two doubles (x, y) per cell, and
// one texture value per cell.
struct Field {
  int rows;
  int cols;
  std::vector<double> vectorPairs;
  std::vector<int> texture;
};

// Vectors come from sampleFlowVector, and texture values are seeded pseudo-random bytes in 0..255,
// so a given seed gives the same field every time.
Field sampleField(SampleFlow flow, int rows, int cols, unsigned seed) {
  Field field{rows, cols, {}, {}};
  std::mt19937 random(seed);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      const Vector3D v = sampleFlowVector(flow, i, j, rows, cols);
      field.vectorPairs.push_back(v.x);
      field.vectorPairs.push_back(v.y);
      field.texture.push_back(static_cast<int>(random() % 256));
    }
  }
  return field;
}

Rendering renderField(const Field& field) {
  return render(field.rows, field.cols, field.vectorPairs, field.texture);
}

// The picture the fixed run's path writes for the same field: the process-wide grid, largest
// magnitude and colour map, and the PPM text parsed back into channel values.
std::vector<std::uint8_t> pixelsOfTheFixedRunsPath(const Field& field, std::vector<double>& accum) {
  RegGrid grid(field.rows, field.cols);
  for (int i = 0; i < field.rows; ++i) {
    for (int j = 0; j < field.cols; ++j) {
      const std::size_t c = static_cast<std::size_t>(i) * field.cols + j;
      grid.vectors[i][j] = {field.vectorPairs[2 * c], field.vectorPairs[2 * c + 1], 0.0};
      grid.texture[i][j] = field.texture[c];
    }
  }
  // MaxMagnitude is process-wide; it is saved here and restored below so this reference run leaves
  // it as it found it.
  const double savedMax = MaxMagnitude;
  MaxMagnitude = largestMagnitude(grid);
  setupColorMap();
  // computeLIC takes no grid argument. The grid reaches it through CurrentGrid, which is cleared
  // again after writing.
  CurrentGrid = &grid;
  computeLIC();
  std::ostringstream out;
  writePPM(grid, out);
  CurrentGrid = nullptr;
  MaxMagnitude = savedMax;
  // The intensities are copied out whole, in the grid's storage order, to compare with
  // Rendering::intensity.
  accum.assign(grid.accum.data(), grid.accum.data() + grid.accum.size());

  std::istringstream text(out.str());
  std::string magic;
  int width = 0;
  int height = 0;
  int top = 0;
  // The magic word, width, height and top value are read and dropped; what remains is the channel
  // values in order.
  text >> magic >> width >> height >> top;
  std::vector<std::uint8_t> pixels;
  int channel = 0;
  while (text >> channel) pixels.push_back(static_cast<std::uint8_t>(channel));
  return pixels;
}

TEST(RenderTest, GivesTheFixedRunsIntensitiesAndPixelsAtEveryShape) {
  // The shapes include a single cell, a single row, a single column and unequal sides, each with
  // one of the sample flows.
  const struct {
    int rows, cols;
    SampleFlow flow;
  } shapes[] = {{1, 1, SampleFlow::kVortex},   {1, 9, SampleFlow::kSaddle},
                {9, 1, SampleFlow::kSaddle},   {13, 7, SampleFlow::kMix},
                {64, 80, SampleFlow::kVortex}, {256, 256, SampleFlow::kMix}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.rows << 'x' << shape.cols);
    const Field field = sampleField(shape.flow, shape.rows, shape.cols, 3);
    std::vector<double> expectedAccum;
    const std::vector<std::uint8_t> expectedPixels = pixelsOfTheFixedRunsPath(field, expectedAccum);
    const Rendering got = renderField(field);
    EXPECT_EQ(got.rows, shape.rows);
    EXPECT_EQ(got.cols, shape.cols);
    // The intensities must match bit for bit, not within a tolerance, and == avoids printing whole
    // arrays on a mismatch.
    EXPECT_TRUE(got.intensity == expectedAccum) << "the intensities differ";
    EXPECT_TRUE(got.rgb == expectedPixels) << "the pixels differ";
  }
}

// A call for the intensities alone sums into the caller's array and keeps the lookup table in
// the vectors' memory; it must give the intensities of a call that also colours the picture, at
// any thread count, and with a field of NaN vectors too.
TEST(RenderTest, IntensitiesAloneAreTheIntensitiesOfAPictureCall) {
  const struct {
    int rows, cols;
    SampleFlow flow;
  } shapes[] = {
      {13, 7, SampleFlow::kMix}, {256, 256, SampleFlow::kMix}, {300, 200, SampleFlow::kVortex}};
  for (const auto& shape : shapes) {
    for (const bool spoiled : {false, true}) {
      Field field = sampleField(shape.flow, shape.rows, shape.cols, 5);
      // 2 * 17 + 1 is the y component of cell 17, which becomes NaN.
      if (spoiled) field.vectorPairs[2 * 17 + 1] = std::numeric_limits<double>::quiet_NaN();
      const Rendering expected = renderField(field);
      for (const int threads : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << shape.rows << 'x' << shape.cols << ", " << threads
                                        << " threads" << (spoiled ? ", with a NaN" : ""));
        RenderOptions options;
        options.execution.threads = threads;
        // The array is prefilled with -1, so any cell the call leaves unwritten shows up as a
        // difference.
        std::vector<double> intensity(field.texture.size(), -1.0);
        RenderTargets targets;
        // Only the intensity target is set, so no picture is coloured.
        targets.intensity = intensity;
        ArrayFieldSource source(field.rows, field.cols, field.vectorPairs, field.texture);
        render(source, options, targets);
        // memcmp compares bits, so NaN intensities match where == would report them as different.
        EXPECT_EQ(std::memcmp(intensity.data(), expected.intensity.data(),
                              intensity.size() * sizeof(double)),
                  0);
      }
    }
  }
}

TEST(RenderTest, LeavesTheFixedRunsStateAlone) {
  // A distinctive value that render must leave untouched.
  MaxMagnitude = 7.0;
  const Field field = sampleField(SampleFlow::kMix, 32, 32, 1);
  const Rendering got = renderField(field);
  EXPECT_EQ(MaxMagnitude, 7.0);
  EXPECT_EQ(CurrentGrid, nullptr);
  EXPECT_GT(got.maxMagnitude, 0.0);
  // Reset so later tests that read MaxMagnitude start from zero.
  MaxMagnitude = 0.0;
}

TEST(RenderTest, CallsOnTwoThreadsAtOnceGiveTheBytesOfOneAfterTheOther) {
  const Field first = sampleField(SampleFlow::kMix, 300, 200, 5);
  const Field second = sampleField(SampleFlow::kVortex, 180, 260, 6);
  // The reference results come from calls made one at a time, before any thread starts.
  const Rendering firstAlone = renderField(first);
  const Rendering secondAlone = renderField(second);
  // Three rounds give the two calls more chances to overlap.
  for (int round = 0; round < 3; ++round) {
    Rendering firstTogether;
    Rendering secondTogether;
    std::thread a([&] { firstTogether = renderField(first); });
    std::thread b([&] { secondTogether = renderField(second); });
    a.join();
    b.join();
    EXPECT_TRUE(firstTogether.intensity == firstAlone.intensity);
    EXPECT_TRUE(firstTogether.rgb == firstAlone.rgb);
    EXPECT_TRUE(secondTogether.intensity == secondAlone.intensity);
    EXPECT_TRUE(secondTogether.rgb == secondAlone.rgb);
  }
}

// A caller stops a call by throwing from its progress callback (Ctrl-C in Python); colouring a
// picture of millions of pixels must give it the chance too, not only the pass.
TEST(RenderTest, ALargePictureCanBeStoppedWhileItIsColoured) {
  struct Stopped {};
  // A writer that only counts rows, so the test keeps no picture in memory.
  struct RowCount : PictureWriter {
    int rows = 0;
    void begin(int, int, int) override {}
    void writeRow(const PictureRow&) override { ++rows; }
    void finish() override {}
  };
  constexpr int kRows = 256;
  constexpr int kCols = 16384;  // 4 Mi pixels: a report every 64 rows
  const Field field = sampleField(SampleFlow::kMix, kRows, kCols, 9);
  ArrayFieldSource source(kRows, kCols, field.vectorPairs, field.texture);
  RowCount writer;
  RenderOptions options;
  options.execution.threads = 2;
  options.execution.progress = [&writer](double) {
    // The callback throws at the first report after any row has been written, so the throw can
    // only come from a report made while the picture is coloured.
    if (writer.rows > 0) throw Stopped{};
  };
  RenderTargets targets;
  targets.writer = &writer;
  EXPECT_THROW(render(source, options, targets), Stopped);
  // Exactly 64 rows: the report after the first 64 rows stops the call before another row is
  // written.
  EXPECT_EQ(writer.rows, 64);
}

TEST(RenderTest, RejectsInputThatDoesNotMatchItsShape) {
  const std::vector<double> pairs(2 * 6, 0.0);
  const std::vector<int> texture(6, 0);
  // 11 doubles are one short of the 12 that 2 x 3 cells need, and 5 texture values are one short
  // of 6.
  EXPECT_THROW(render(2, 3, std::span(pairs).first(11), texture), std::invalid_argument);
  EXPECT_THROW(render(2, 3, pairs, std::span(texture).first(5)), std::invalid_argument);
  EXPECT_THROW(render(0, 3, pairs, texture), std::invalid_argument);
  EXPECT_THROW(render(3, -2, pairs, texture), std::invalid_argument);
  // The same 12 doubles and 6 texture values also fit 3 x 2, since only the cell count is checked
  // against the arrays.
  EXPECT_NO_THROW(render(3, 2, pairs, texture));
}

TEST(RenderTest, GridsTooLargeToIndexAreRefusedBeforeAnyMemoryIsTaken) {
  // 100000 x 100000 is 10^10 cells. fits also refuses a column count at the int limit, products
  // that overflow 64 bits, and negative or zero sizes.
  EXPECT_FALSE(RegGrid::fits(100000, 100000));
  EXPECT_FALSE(RegGrid::fits(1, 2147483647));
  EXPECT_FALSE(RegGrid::fits(9223372036854775807LL, 9223372036854775807LL));
  EXPECT_FALSE(RegGrid::fits(-9223372036854775807LL - 1, 3));
  EXPECT_FALSE(RegGrid::fits(0, 5));
  // 40000 x 40000 = 1.6 x 10^9 cells is accepted.
  EXPECT_TRUE(RegGrid::fits(40000, 40000));
  EXPECT_TRUE(RegGrid::fits(1, 1));
  // The constructor refuses the same sizes with length_error before allocating.
  EXPECT_THROW(RegGrid(100000, 100000), std::length_error);
}

}  // namespace
}  // namespace fastlic
