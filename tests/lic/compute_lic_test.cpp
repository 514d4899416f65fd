#include "fastlic/lic/compute_lic.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "app/sample/sample_fields.h"
#include "support/pass_result.h"

namespace fastlic {
namespace {

// A rows x cols grid of flow with uniform noise from seed; with rare, a few NaN, infinite and
// overflowing vectors too.
std::unique_ptr<RegGrid> fieldGrid(int rows, int cols, SampleFlow flow, bool rare, unsigned seed) {
  auto grid = std::make_unique<RegGrid>(rows, cols);
  fillSampleField(*grid, flow, seed);
  if (rare) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    grid->vectors[rows / 2][cols / 2] = {nan, 1.0, 0.0};
    grid->vectors[0][cols - 1] = {inf, 0.0, 0.0};
    grid->vectors[rows - 1][0] = {1e300, 1e300, 0.0};
  }
  return grid;
}

class ComputeLicTest : public ::testing::Test {
 protected:
  RegGrid& makeGrid(int rows, int cols, SampleFlow flow, unsigned seed) {
    grid_ = fieldGrid(rows, cols, flow, false, seed);
    CurrentGrid = grid_.get();
    return *grid_;
  }
  void TearDown() override { CurrentGrid = nullptr; }

  std::unique_ptr<RegGrid> grid_;
};

TEST_F(ComputeLicTest, ConstantTextureGivesThatConstantEverywhere) {
  struct Case {
    int rows, cols;
    SampleFlow flow;
  };
  const Case cases[] = {{32, 32, SampleFlow::kVortex},
                        {24, 40, SampleFlow::kMix},
                        {3, 5, SampleFlow::kSaddle},
                        {1, 1, SampleFlow::kVortex}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << 'x' << c.cols);
    RegGrid& grid = makeGrid(c.rows, c.cols, c.flow, 1);
    for (int i = 0; i < c.rows; ++i)
      for (int j = 0; j < c.cols; ++j) grid.texture[i][j] = 77;
    computeLIC();
    for (int i = 0; i < c.rows; ++i)
      for (int j = 0; j < c.cols; ++j) ASSERT_NEAR(grid.accum[i][j], 77.0, 1e-9) << i << ',' << j;
  }
}

TEST_F(ComputeLicTest, ZeroFieldReproducesTheTextureExactly) {
  RegGrid& grid = makeGrid(20, 30, SampleFlow::kVortex, 3);
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 30; ++j) grid.vectors[i][j] = {};
  for (int n = 0; n < 256; ++n) grid.texture[n / 30][n % 30] = n;  // every value once
  computeLIC();
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 30; ++j) {
      EXPECT_EQ(grid.accum[i][j], static_cast<double>(grid.texture[i][j])) << i << ',' << j;
      EXPECT_EQ(grid.hits[i][j], 19) << i << ',' << j;  // one streamline per cell
    }
  }
}

TEST_F(ComputeLicTest, ACellTracesWhileItHasFewerThanTwelveHits) {
  RegGrid& grid = makeGrid(10, 10, SampleFlow::kVortex, 4);
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) grid.vectors[i][j] = {};
  grid.hits[4][4] = 11;
  grid.accum[4][4] = 11.0 * grid.texture[4][4];
  grid.hits[4][5] = 12;
  grid.accum[4][5] = 12.0 * 200;
  computeLIC();
  EXPECT_EQ(grid.hits[4][4], 11 + 19);
  EXPECT_EQ(grid.hits[4][5], 12);
  EXPECT_EQ(grid.accum[4][5], 200.0);
}

TEST_F(ComputeLicTest, ResultsAlongAStreamlineAreMovingMeansOfTwentyOneSamples) {
  RegGrid& grid = makeGrid(48, 48, SampleFlow::kMix, 5);
  Streamline s;
  traceStreamline(s, 20, 13);
  const auto meanAround = [&](int centre) {
    double total = 0.0;
    for (int k = centre - kKernelHalfLength; k <= centre + kKernelHalfLength; ++k)
      total += grid.sampleTexture(pointAt(s, k));
    return total / 21.0;
  };
  int seedCount = 0;
  const double seedValue = seedConvolve(grid, s, seedCount);
  EXPECT_EQ(seedCount, 21);
  EXPECT_NEAR(seedValue, meanAround(0), 1e-9);
  double value = seedValue;
  int count = seedCount;
  for (int m = 1; m <= kCentresPerDirection; ++m) {
    advanceForward(grid, s, value, m, count);
    EXPECT_EQ(count, 21);
    EXPECT_NEAR(value, meanAround(m), 1e-9) << m;
  }
  value = seedValue;
  count = seedCount;
  for (int m = 1; m <= kCentresPerDirection; ++m) {
    advanceBackward(grid, s, value, -m, count);
    EXPECT_NEAR(value, meanAround(-m), 1e-9) << -m;
  }
  // 19 records, each in the cell of its centre.
  int records = 0;
  for (int i = 0; i < 48; ++i)
    for (int j = 0; j < 48; ++j) records += grid.hits[i][j];
  EXPECT_EQ(records, 19);
  const CellLocation far = grid.locate(pointAt(s, 9));
  EXPECT_GE(grid.hits[far.i][far.j], 1);
}

TEST_F(ComputeLicTest, SamplesOutsideASmallGridAreLeftOutOfTheMean) {
  // On a 2 x 2 grid a uniform field carries points beyond one wrap, where they are outside.
  RegGrid& grid = makeGrid(2, 2, SampleFlow::kVortex, 6);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) grid.vectors[i][j] = {-1, 0, 0};
  Streamline s;
  traceStreamline(s, 0, 0);
  int inside = 0;
  double total = 0.0;
  for (int k = -10; k <= 10; ++k) {
    if (grid.contains(pointAt(s, k))) {
      ++inside;
      total += grid.sampleTexture(pointAt(s, k));
    }
  }
  ASSERT_LT(inside, 21);
  int count = 0;
  EXPECT_EQ(seedConvolve(grid, s, count), total * (1.0 / inside));
  EXPECT_EQ(count, inside);
}

// Whole passes compared bit for bit: the threaded pass and every kernel must give exactly the
// accum and hits of the plain one-thread pass.
using support::PassResult;
using support::resultOf;

PassResult pass(int rows, int cols, SampleFlow flow, bool rare, const LicOptions& options) {
  const auto grid = fieldGrid(rows, cols, flow, rare, 7);
  computeLIC(*grid, options);
  return resultOf(*grid);
}

struct FieldShape {
  const char* name;
  int rows, cols;
  SampleFlow flow;
  bool rare;
};

const FieldShape kFields[] = {
    {"mix_200x300", 200, 300, SampleFlow::kMix, false},
    {"vortex_rare_nan_150x170", 150, 170, SampleFlow::kVortex, true},
    {"saddle_13x7", 13, 7, SampleFlow::kSaddle, false},
    {"mix_1x1", 1, 1, SampleFlow::kMix, false},
    {"vortex_1x900", 1, 900, SampleFlow::kVortex, true},
};

TEST(ComputeLicThreadsTest, SlowEveryThreadCountGivesTheOneThreadBits) {
  for (const FieldShape& f : kFields) {
    for (const LicKernelInfo& kernel : availableLicKernels()) {
      SCOPED_TRACE(testing::Message() << f.name << ", " << kernel.name);
      LicOptions options;
      options.kernel = kernel.kernel;
      const PassResult expected = pass(f.rows, f.cols, f.flow, f.rare, options);
      for (const int threads : {2, 3, 8}) {
        options.threads = threads;
        EXPECT_TRUE(pass(f.rows, f.cols, f.flow, f.rare, options) == expected)
            << threads << " threads";
      }
    }
  }
}

// Every kernel the processor offers gives the bits of the straightforward lookup kernel on f.
void expectEveryKernelGivesTheLookupKernelsBits(const FieldShape& f) {
  LicOptions lookup;
  lookup.kernel = LicKernel::kLookup;
  const PassResult expected = pass(f.rows, f.cols, f.flow, f.rare, lookup);
  for (const LicKernelInfo& kernel : availableLicKernels()) {
    SCOPED_TRACE(testing::Message() << f.name << ", " << kernel.name);
    LicOptions options;
    options.kernel = kernel.kernel;
    EXPECT_TRUE(pass(f.rows, f.cols, f.flow, f.rare, options) == expected);
  }
}

TEST(ComputeLicThreadsTest, SlowEveryKernelGivesTheLookupKernelsBits) {
  for (const FieldShape& f : kFields) expectEveryKernelGivesTheLookupKernelsBits(f);
}

TEST(ComputeLicThreadsTest, TwoPassesAtOnceOnTwoThreadsEqualOneAfterTheOther) {
  const FieldShape first = kFields[0];
  const FieldShape second = kFields[1];
  LicOptions options;
  options.threads = 2;
  const PassResult expectedFirst = pass(first.rows, first.cols, first.flow, first.rare, options);
  const PassResult expectedSecond =
      pass(second.rows, second.cols, second.flow, second.rare, options);
  PassResult actualFirst;
  PassResult actualSecond;
  std::thread one(
      [&] { actualFirst = pass(first.rows, first.cols, first.flow, first.rare, options); });
  std::thread two(
      [&] { actualSecond = pass(second.rows, second.cols, second.flow, second.rare, options); });
  one.join();
  two.join();
  EXPECT_TRUE(actualFirst == expectedFirst);
  EXPECT_TRUE(actualSecond == expectedSecond);
}

// Grids wider than 16 bits of table width, or taller, cannot use the packed keys: every kernel then
// indexes the table by plain arithmetic, NaN positions included.
TEST(ComputeLicThreadsTest, SlowGridsBeyondSixteenBitKeysGiveTheLookupKernelsBits) {
  const FieldShape shapes[] = {{"wide_3x16400", 3, 16400, SampleFlow::kMix, true},
                               {"tall_32760x1", 32760, 1, SampleFlow::kVortex, true}};
  for (const FieldShape& f : shapes) expectEveryKernelGivesTheLookupKernelsBits(f);
}

// More results in one cell than an int holds would overflow its hit count. Reaching that takes
// billions of results; a row of cells one hit short of the largest count stands in for them, on a
// grid and reach where every result could land in one cell more often than that.
TEST(ComputeLicThreadsTest, AHitCountThatWouldPassTheLargestIntStopsThePass) {
  LicParameters reaching;
  reaching.centres = 1000;
  reaching.halfLength = 1;
  reaching.step = 1.0;
  for (const LicKernel kernel : {LicKernel::kAuto, LicKernel::kLookup}) {
    for (const int threads : {1, 2}) {
      if (kernel == LicKernel::kLookup && threads == 2) continue;
      SCOPED_TRACE(testing::Message() << static_cast<int>(kernel) << ", " << threads);
      const auto grid = fieldGrid(1100, 1000, SampleFlow::kMix, false, 7);
      for (int j = 0; j < grid->cols; ++j) grid->hits[550][j] = std::numeric_limits<int>::max() - 1;
      LicOptions options;
      options.kernel = kernel;
      options.threads = threads;
      EXPECT_THROW(computeLIC(*grid, reaching, options), std::overflow_error);
    }
  }
}

TEST(ComputeLicThreadsTest, ThreadCountsOutsideTheRangeAreRefusedBeforeTouchingTheGrid) {
  for (const int threads : {0, -1, kMostLicThreads + 1}) {
    const auto grid = fieldGrid(5, 5, SampleFlow::kMix, false, 3);
    LicOptions options;
    options.threads = threads;
    EXPECT_THROW(computeLIC(*grid, options), std::invalid_argument) << threads;
    for (std::size_t n = 0; n < grid->hits.size(); ++n) ASSERT_EQ(grid->hits.data()[n], 0);
  }
}

// The default follows the processors the process may run on, not those the machine has.
TEST(ComputeLicThreadsTest, TheDefaultThreadCountIsTheProcessorsThisThreadMayRunOn) {
  cpu_set_t original;
  CPU_ZERO(&original);
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  EXPECT_EQ(defaultLicThreads(), std::min(CPU_COUNT(&original), kMostLicThreads));
  int first = 0;
  while (!CPU_ISSET(first, &original)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int pinned = defaultLicThreads();
  ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
  EXPECT_EQ(pinned, 1);
}

// Every thread asked for runs, even far more than the chunks of work in flight.
TEST(ComputeLicThreadsTest, SlowTheMostThreadsGiveTheOneThreadBits) {
  const auto one = fieldGrid(300, 200, SampleFlow::kMix, false, 3);
  const auto many = fieldGrid(300, 200, SampleFlow::kMix, false, 3);
  computeLIC(*one);
  LicOptions options;
  options.threads = kMostLicThreads;
  computeLIC(*many, options);
  for (std::size_t n = 0; n < one->accum.size(); ++n) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(one->accum.data()[n]),
              std::bit_cast<std::uint64_t>(many->accum.data()[n]))
        << n;
  }
}

TEST(ComputeLicThreadsTest, ProgressComesFromTheCallingThreadInOrder) {
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(testing::Message() << threads << " thread(s)");
    const auto grid = fieldGrid(520, 520, SampleFlow::kMix, false, 3);
    std::vector<double> reported;
    bool otherThread = false;
    const std::thread::id caller = std::this_thread::get_id();
    LicOptions options;
    options.threads = threads;
    options.progress = [&](double done) {
      reported.push_back(done);
      if (std::this_thread::get_id() != caller) otherThread = true;
    };
    computeLIC(*grid, options);
    EXPECT_FALSE(otherThread);
    ASSERT_GE(reported.size(), 50u);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_GT(reported.front(), 0.0);
    EXPECT_LE(reported.back(), 1.0);
  }
}

// A progress callback that throws ends the pass at once, workers and all, and the exception
// reaches the caller.
TEST(ComputeLicThreadsTest, AnExceptionFromProgressStopsEveryThread) {
  const auto grid = fieldGrid(520, 520, SampleFlow::kMix, false, 3);
  LicOptions options;
  options.threads = 3;
  options.progress = [](double done) {
    if (done > 0.3) throw std::runtime_error("cancelled");
  };
  EXPECT_THROW(computeLIC(*grid, options), std::runtime_error);
}

// The same at every layout of the threaded pass, stopped at its first report and at a later one,
// in the first pass and in a later iteration: bands of columns, runs of cells on a grid too
// narrow for a band per thread, and more threads than chunks, most of them with nothing to do.
// A worker that read the commit count after the stop and before it saw the stop flag used to
// wait for a commit that never came, so the pass never returned; the stop must land in a window
// of a few instructions for that, so each case runs several times to give it a chance.
TEST(ComputeLicThreadsTest, SlowAnExceptionFromProgressStopsEveryLayoutAtAnyPoint) {
  struct Case {
    const char* layout;
    int rows, cols, threads, iterations;
    double stopFrom;  // the first report at or beyond this fraction throws
  };
  const Case cases[] = {
      {"bands", 520, 520, 2, 1, 0.0},
      {"bands", 520, 520, 4, 1, 0.4},
      {"runs", 8192, 40, 2, 1, 0.0},
      {"runs", 8192, 40, 3, 1, 0.2},
      {"one row of bands", 1, 1 << 18, 64, 1, 0.1},
      {"more threads than chunks", 2048, 130, kMostLicThreads, 1, 0.0},
      {"second iteration", 520, 520, 3, 2, 0.7},
  };
  struct Stopped {
    double done;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layout << ", " << c.rows << " x " << c.cols << ", "
                                    << c.threads << " threads, stop from " << c.stopFrom);
    for (int repeat = 0; repeat < 4; ++repeat) {
      const auto grid = fieldGrid(c.rows, c.cols, SampleFlow::kMix, false, 3);
      LicParameters parameters;
      parameters.iterations = c.iterations;
      LicOptions options;
      options.threads = c.threads;
      double last = 0.0;
      options.progress = [&](double done) {
        EXPECT_GE(done, last);
        last = done;
        if (done >= c.stopFrom) throw Stopped{done};
      };
      try {
        computeLIC(*grid, parameters, options);
        ADD_FAILURE() << "the pass ran to its end";
      } catch (const Stopped& stopped) {
        EXPECT_GE(stopped.done, c.stopFrom);
        EXPECT_LT(stopped.done, 1.0);
      }
    }
  }
}

// The test above expects a report between its stop point and the end. The reporting thread is
// also the one that calls back, so a callback that takes long stands for a thread the system
// does not run: the workers must wait for it rather than finish the pass meanwhile.
TEST(ComputeLicThreadsTest, WorkersWaitForAReportingThreadThatFallsBehind) {
  struct Case {
    const char* layout;
    int rows, cols, threads;
  };
  const Case cases[] = {
      {"one row of bands", 1, 1 << 18, 64},
      {"more threads than chunks", 2048, 130, kMostLicThreads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const auto grid = fieldGrid(c.rows, c.cols, SampleFlow::kMix, false, 3);
    LicOptions options;
    options.threads = c.threads;
    std::vector<double> reports;
    options.progress = [&](double done) {
      reports.push_back(done);
      // Far longer than the whole pass takes.
      if (reports.size() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    };
    computeLIC(*grid, options);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_LT(reports[1], 1.0) << "the workers finished the pass while the reports stood still";
  }
}

// A caller stops a pass by throwing from its progress callback, so a slow pass must report
// often whatever its shape: within a row of the one-cell-at-a-time pass, and on time on a grid
// below the size that earns a hundred reports. Each of these passes takes seconds when nothing
// stops it.
TEST(ComputeLicThreadsTest, ASlowPassCanBeStoppedEarlyAtAnyShape) {
  struct Stopped {
    double done;
  };
  for (const auto& [rows, cols] : {std::pair{1, 1 << 18}, std::pair{511, 512}}) {
    SCOPED_TRACE(testing::Message() << rows << " x " << cols);
    const auto grid = fieldGrid(rows, cols, SampleFlow::kMix, false, 3);
    LicOptions options;
    options.kernel = LicKernel::kLookup;
    options.progress = [](double done) { throw Stopped{done}; };
    try {
      computeLIC(*grid, options);
      ADD_FAILURE() << "the pass ran to its end without a report";
    } catch (const Stopped& stopped) {
      EXPECT_LT(stopped.done, 0.5);
    }
  }
}

// A caller's stop (Ctrl-C) lands within half a second however long one streamline is: at the
// longest reach with a weighted kernel one seed's trace and filter take millions of operations,
// so the pass must look at the clock seed by seed there, not every few thousand cells. The stop
// is asked for from another thread, as a signal arrives, once the pass is well under way.
TEST(ComputeLicThreadsTest, AStopIsTakenWithinHalfASecondAtTheLongestReach) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(NDEBUG)
  // The half second is the optimised build's promise; instrumented and unoptimised builds run the
  // same checks several times slower.
  GTEST_SKIP() << "timed for the optimised build only";
#endif
  struct Case {
    const char* name;
    LicKernel kernel;
    int threads;
  };
  const Case cases[] = {
      {"lookup", LicKernel::kLookup, 1},
      {"batch, one thread", LicKernel::kAuto, 1},
      {"batch, two threads", LicKernel::kAuto, 2},
  };
  struct Stopped {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto grid = fieldGrid(512, 512, SampleFlow::kMix, false, 3);
    LicParameters parameters;
    parameters.halfLength = 1000;
    parameters.centres = 1000;
    parameters.kernel = LicKernelShape::kTent;
    LicOptions options;
    options.kernel = c.kernel;
    options.threads = c.threads;
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point asked;
    options.progress = [&](double) {
      if (stop.load()) throw Stopped{};
    };
    std::thread signal([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      asked = std::chrono::steady_clock::now();
      stop.store(true);
    });
    try {
      computeLIC(*grid, parameters, options);
      ADD_FAILURE() << "the pass ran to its end";
    } catch (const Stopped&) {
    }
    const auto stopped = std::chrono::steady_clock::now();
    signal.join();
    EXPECT_LT(std::chrono::duration<double>(stopped - asked).count(), 0.5);
  }
}

}  // namespace
}  // namespace fastlic
