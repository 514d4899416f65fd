// The engine, with every kernel this processor offers and on one thread and two, against the plain
// evaluation in tests/reference on a table of fields and shapes: the accum and hits planes must
// agree bit for bit, and so must the picture. Kernels the processor cannot run are named, never
// replaced by another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/sample/sample_fields.h"
#include "fastlic/input/field_reader.h"
#include "fastlic/lic/compute_lic.h"
#include "fastlic/output/color_map.h"
#include "fastlic/output/ppm_writer.h"
#include "reference/reference_lic.h"
#include "support/process.h"

namespace fastlic {
namespace {

using VectorAt = std::function<Vector3D(int i, int j, std::mt19937& random)>;
using TextureAt = std::function<int(int i, int j, std::mt19937& random)>;

// One generated field: vector and texture are called once per cell in row-major order, and name
// becomes the test's name through caseName and PrintTo.
struct FieldCase {
  std::string name;
  int rows;
  int cols;
  VectorAt vector;
  TextureAt texture;
  bool everyday = true;  // false: one of several flows on the same shape, left to the full suite
};

// Texture values from 0 to 255, one draw from the shared engine per cell.
int noise(int, int, std::mt19937& random) { return static_cast<int>(random() % 256); }

// Captures the shape by value and ignores the engine, so it takes no draws from the sequence.
VectorAt flow(SampleFlow f, int rows, int cols) {
  return [=](int i, int j, std::mt19937&) { return sampleFlowVector(f, i, j, rows, cols); };
}

VectorAt uniform(double x, double y) {
  return [=](int, int, std::mt19937&) { return Vector3D{x, y, 0}; };
}

std::vector<FieldCase> cases() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<FieldCase> all = {
      {"vortex_64x64", 64, 64, flow(SampleFlow::kVortex, 64, 64), noise},
      {"saddle_40x72", 40, 72, flow(SampleFlow::kSaddle, 40, 72), noise},
      {"mix_256x256", 256, 256, flow(SampleFlow::kMix, 256, 256), noise},
      {"random_directions_32x32", 32, 32,
       [](int, int, std::mt19937& r) {
         // Angles over a full turn and lengths from 0 to 10, two draws per cell before that cell's
         // texture draw.
         std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
         std::uniform_real_distribution<double> size(0.0, 10.0);
         const double a = angle(r);
         const double s = size(r);
         return Vector3D{s * std::cos(a), s * std::sin(a), 0};
       },
       noise},
      {"zero_islands_48x48", 48, 48,
       [](int i, int j, std::mt19937& r) {
         // r() comes first in the condition, so it is drawn for every cell; about one cell in five
         // is zero, and so is the block of rows 21 to 25, columns 11 to 29.
         if (r() % 5 == 0 || (i > 20 && i < 26 && j > 10 && j < 30)) return Vector3D{};
         return sampleFlowVector(SampleFlow::kMix, i, j, 48, 48);
       },
       noise},
      {"tiny_vectors_24x24", 24, 24,
       [](int i, int j, std::mt19937&) {
         // The scale cycles with i + j: (0,0) gives 1e-7, (0,1) gives 1e-6, (0,2) gives 1.0; each
         // vector turns about cell (12,12).
         const double scale = (i + j) % 3 == 0 ? 1e-7 : ((i + j) % 3 == 1 ? 1e-6 : 1.0);
         return Vector3D{scale * (j - 12), scale * (12 - i), 0};
       },
       noise},
      {"uniform_across_edges_50x50", 50, 50, uniform(0.7, -0.3), noise},
      {"axis_aligned_across_edges_30x30", 30, 30, uniform(-1.0, 0.0), noise},
      {"texture_beyond_0_255_32x32", 32, 32, flow(SampleFlow::kVortex, 32, 32),
       [](int, int, std::mt19937& r) { return static_cast<int>(r() % 4001) - 2000; }},
      {"non_finite_and_huge_16x16", 16, 16,
       [=](int i, int j, std::mt19937&) {
         // Cell number mod 9: numbers 0 to 4 give NaN, an infinity, a huge pair, -inf with NaN or
         // a tiny vector; 5 to 8 keep the vortex. Cell (0,9) is number 9, so a NaN.
         switch ((i * 16 + j) % 9) {
           case 0:
             return Vector3D{nan, 1.0, 0};
           case 1:
             return Vector3D{inf, 0.0, 0};
           case 2:
             return Vector3D{1e200, -1e200, 0};
           case 3:
             return Vector3D{-inf, nan, 0};
           case 4:
             return Vector3D{1e-200, 0.0, 0};
           default:
             return sampleFlowVector(SampleFlow::kVortex, i, j, 16, 16);
         }
       },
       noise},
  };
  // Non-finite vectors where they are rare: a NaN in the middle, infinities along the edges, and
  // vectors whose squared length overflows, on small and large grids.
  const auto nanInTheMiddle = [=](int rows, int cols) -> VectorAt {
    return [=](int i, int j, std::mt19937&) {
      // Two NaN cells in the middle row: on 9 by 9 that is row 4, columns 4 and 3; on 300 by 200,
      // row 150, columns 100 and 66.
      if (i == rows / 2 && (j == cols / 2 || j == cols / 3)) return Vector3D{nan, 0.5, 0};
      return sampleFlowVector(SampleFlow::kMix, i, j, rows, cols);
    };
  };
  const auto infAtTheEdges = [=](int rows, int cols) -> VectorAt {
    return [=](int i, int j, std::mt19937&) {
      // Every seventh cell of the top row from column 3, every fifth cell of the right column from
      // row 1, and every eleventh of the bottom row from column 0.
      if (i == 0 && j % 7 == 3) return Vector3D{inf, 0.0, 0};
      if (j == cols - 1 && i % 5 == 1) return Vector3D{0.25, -inf, 0};
      if (i == rows - 1 && j % 11 == 0) return Vector3D{-inf, inf, 0};
      return sampleFlowVector(SampleFlow::kVortex, i, j, rows, cols);
    };
  };
  const auto overflowingSquares = [](int rows, int cols) -> VectorAt {
    return [=](int i, int j, std::mt19937&) {
      // About one cell in 23, (0,0) among them; squaring 1e200 gives 1e400, beyond the largest
      // double, so the squared length overflows to infinity.
      if ((i * 31 + j * 17) % 23 == 0) return Vector3D{1e200, -3e200, 0};
      return sampleFlowVector(SampleFlow::kSaddle, i, j, rows, cols);
    };
  };
  const int sparseSizes[][2] = {{9, 9}, {3, 5}, {300, 200}};
  for (const auto& size : sparseSizes) {
    const int rows = size[0];
    const int cols = size[1];
    const std::string shape = std::to_string(rows) + "x" + std::to_string(cols);
    all.push_back({"nan_in_the_middle_" + shape, rows, cols, nanInTheMiddle(rows, cols), noise});
    all.push_back({"inf_at_the_edges_" + shape, rows, cols, infAtTheEdges(rows, cols), noise});
    all.push_back(
        {"overflowing_squares_" + shape, rows, cols, overflowingSquares(rows, cols), noise});
  }

  // Shapes: single cells, single rows and columns, odd small grids, and large ones.
  const int shapes[][2] = {{1, 1},  {2, 3},  {3, 5},  {7, 2},  {9, 9},     {10, 10},
                           {1, 12}, {1, 37}, {41, 1}, {13, 7}, {200, 300}, {1024, 768}};
  for (const auto& size : shapes) {
    const int rows = size[0];
    const int cols = size[1];
    const std::string shape = std::to_string(rows) + "x" + std::to_string(cols);
    all.push_back({"mix_" + shape, rows, cols, flow(SampleFlow::kMix, rows, cols), noise});
    // Of these shapes only 1024 by 768 (786432 cells) passes the limit; 200 by 300 (60000) still
    // gets all three flows.
    if (rows * cols > 100000) continue;  // one field is enough where the plain evaluation is slow
    all.push_back(
        {"vortex_" + shape, rows, cols, flow(SampleFlow::kVortex, rows, cols), noise, false});
    all.push_back({"uniform_" + shape, rows, cols, uniform(0.8, 0.6), noise, false});
  }
  return all;
}

// 17 significant digits, so the engine and the plain evaluation read back exactly the double that
// was generated.
std::string formatted(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

struct EngineResult {
  std::vector<double> accum;
  std::vector<int> hits;
  std::string picture;
};

// Reads the two text files into a fresh grid, runs the chosen kernel and thread count, and writes
// the PPM; the largest magnitude the reader finds sets the colour scale.
EngineResult runEngine(const std::string& vectorPath, const std::string& texturePath, int rows,
                       int cols, LicKernel kernel, int threads) {
  RegGrid grid(rows, cols);
  std::ifstream vectors(vectorPath);
  std::ifstream texture(texturePath);
  double maxMagnitude = 0.0;
  readFieldStreams(vectors, texture, grid, maxMagnitude);
  LicOptions options;
  options.kernel = kernel;
  options.threads = threads;
  computeLIC(grid, options);
  std::ostringstream out;
  writePPM(grid, out, maxMagnitude, magnitudeColorMap());
  EngineResult result;
  result.accum.assign(grid.accum.data(), grid.accum.data() + grid.accum.size());
  result.hits.assign(grid.hits.data(), grid.hits.data() + grid.hits.size());
  result.picture = out.str();
  return result;
}

// Comparing bit patterns makes a NaN match only the same NaN, and keeps -0 apart from +0.
std::uint64_t bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// gtest prints a failing parameter by its name instead of its bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class DifferentialTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DifferentialTest, EngineMatchesThePlainEvaluationBitForBit) {
  const FieldCase& c = GetParam();
  support::TempDir dir;
  // A fixed seed, so every run of a case writes the same files; the vector and texture generators
  // share this engine, so a vector generator's draws shift the texture values that follow.
  std::mt19937 random(12345);
  std::string vectors;
  std::string texture;
  for (int i = 0; i < c.rows; ++i) {
    for (int j = 0; j < c.cols; ++j) {
      const Vector3D v = c.vector(i, j, random);
      vectors += formatted(v.x) + ' ' + formatted(v.y) + '\n';
      texture += std::to_string(c.texture(i, j, random)) + '\n';
    }
  }
  const std::string vectorPath = (dir / "vectors").string();
  const std::string texturePath = (dir / "texture").string();
  support::writeFile(vectorPath, vectors);
  support::writeFile(texturePath, texture);

  reference::Result expected;
  ASSERT_TRUE(reference::run(vectorPath, texturePath, c.rows, c.cols, expected));
  // Every kernel, including those this processor cannot run, so those are reported rather than
  // silently left out.
  for (const LicKernelInfo& kernel : licKernels()) {
    if (!kernel.available) {
      // Named, never quietly replaced by another kernel.
      RecordProperty(std::string("not_run_") + kernel.name, "not available on this processor");
      std::printf("kernel %s: not available on this processor, not compared\n", kernel.name);
      continue;
    }
    for (const int threads : {1, 2}) {
      if (kernel.kernel == LicKernel::kLookup && threads > 1) continue;  // always one thread
      SCOPED_TRACE(testing::Message() << kernel.name << ", " << threads << " thread(s)");
      const EngineResult actual =
          runEngine(vectorPath, texturePath, c.rows, c.cols, kernel.kernel, threads);
      // The index loop below reads both planes at each n, so the sizes must agree first.
      ASSERT_EQ(actual.hits.size(), expected.hits.size());
      int mismatches = 0;
      // Reports at most five differing cells, which keeps a wholly wrong plane from flooding the
      // output.
      for (std::size_t n = 0; n < expected.hits.size() && mismatches < 5; ++n) {
        if (actual.hits[n] != expected.hits[n] ||
            bits(actual.accum[n]) != bits(expected.accum[n])) {
          ++mismatches;
          // n / cols and n % cols turn the row-major index back into row and column.
          ADD_FAILURE() << "cell " << n / c.cols << ',' << n % c.cols << ": hits " << actual.hits[n]
                        << " vs " << expected.hits[n] << ", accum " << formatted(actual.accum[n])
                        << " vs " << formatted(expected.accum[n]);
        }
      }
      // The whole PPM text must be equal, not only the planes.
      EXPECT_TRUE(actual.picture == expected.picture) << "the pictures differ";
    }
  }
}

// The plain evaluation takes about a second of processor time on a grid of more than 20000
// cells: those fields are left to the full suite, with the second and third flow on each shape.
std::vector<FieldCase> casesInTheEverydayLoop(bool everyday) {
  std::vector<FieldCase> chosen;
  for (FieldCase& c : cases()) {
    // Each case lands in exactly one suite: mix_256x256 (65536 cells) and vortex_9x9 (everyday
    // false) both go to SlowFields.
    if ((c.everyday && c.rows * c.cols <= 20000) == everyday) chosen.push_back(std::move(c));
  }
  return chosen;
}

// The names use only letters, digits and underscores and no two are alike, which gtest requires of
// parameter names.
std::string caseName(const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Fields, DifferentialTest,
                         ::testing::ValuesIn(casesInTheEverydayLoop(true)), caseName);
INSTANTIATE_TEST_SUITE_P(SlowFields, DifferentialTest,
                         ::testing::ValuesIn(casesInTheEverydayLoop(false)), caseName);

// The kernels this processor cannot run: forcing one is refused, and the differential tests above
// name them instead of comparing them. Reported as skipped, by name, whenever there are any.
TEST(LicKernelsTest, ForcingAKernelRunsItOrIsRefused) {
  std::string notRun;
  for (const LicKernelInfo& kernel : licKernels()) {
    SCOPED_TRACE(kernel.name);
    // A small 3 by 4 grid is enough to see whether the kernel is accepted.
    RegGrid grid(3, 4);
    LicOptions options;
    options.kernel = kernel.kernel;
    if (kernel.available) {
      EXPECT_NO_THROW(computeLIC(grid, options));
    } else {
      // A kernel the processor cannot run is refused with invalid_argument, never run by another
      // kernel in its place.
      EXPECT_THROW(computeLIC(grid, options), std::invalid_argument);
      notRun += std::string(notRun.empty() ? "" : ", ") + kernel.name;
    }
  }
  // The skip comes after every check, so a failure above is still reported as a failure.
  if (!notRun.empty())
    GTEST_SKIP() << "kernels this processor cannot run, not compared: " << notRun;
}

}  // namespace
}  // namespace fastlic
