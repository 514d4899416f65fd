// The tunable pass: each rule on a small field where a fault would show, on every kernel, and a
// randomised comparison of every kernel and thread count against the lookup kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/sample/sample_fields.h"
#include "fastlic/lic/cell_locator.h"
#include "fastlic/lic/compute_lic.h"
#include "fastlic/lic/lic_parameters.h"
#include "support/pass_result.h"

namespace fastlic {
namespace {

using GridMaker = std::function<std::unique_ptr<RegGrid>()>;

using support::PassResult;
using support::resultOf;

PassResult run(const GridMaker& make, const LicParameters& parameters, LicKernel kernel,
               int threads = 1) {
  const auto grid = make();
  LicOptions options;
  options.kernel = kernel;
  options.threads = threads;
  computeLIC(*grid, parameters, options);
  return resultOf(*grid);
}

// Runs check on the grid that make builds after a pass with parameters, on every kernel.
void onEveryKernel(const GridMaker& make, const LicParameters& parameters,
                   const std::function<void(const RegGrid&)>& check) {
  for (const LicKernelInfo& kernel : availableLicKernels()) {
    SCOPED_TRACE(kernel.name);
    const auto grid = make();
    LicOptions options;
    options.kernel = kernel.kernel;
    computeLIC(*grid, parameters, options);
    check(*grid);
  }
}

std::unique_ptr<RegGrid> uniformGrid(int rows, int cols, Vector3D v) {
  auto grid = std::make_unique<RegGrid>(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) grid->vectors[i][j] = v;
  return grid;
}

TEST(TunedLicTest, AClosedEdgeStopsStreamlinesThatAPeriodicOneLetsThrough) {
  // Flow along the rows; only the first two rows carry texture, so the last rows see it only
  // through the wrap-around.
  const GridMaker make = [] {
    auto grid = uniformGrid(12, 3, {1.0, 0.0, 0.0});
    for (int j = 0; j < 3; ++j) grid->texture[0][j] = grid->texture[1][j] = 1000;
    return grid;
  };
  LicParameters periodic;
  periodic.halfLength = 4;
  periodic.centres = 2;
  onEveryKernel(make, periodic, [](const RegGrid& grid) { EXPECT_GT(grid.accum[11][1], 0.0); });
  LicParameters closed = periodic;
  closed.rowBoundary = LicBoundary::kClosed;
  onEveryKernel(make, closed, [](const RegGrid& grid) {
    for (int i = 6; i < 12; ++i) EXPECT_EQ(grid.accum[i][1], 0.0) << "row " << i;
  });
  // Closing the other axis changes nothing for flow along the rows.
  LicParameters columnsClosed = periodic;
  columnsClosed.colBoundary = LicBoundary::kClosed;
  EXPECT_EQ(run(make, periodic, LicKernel::kLookup).hits,
            run(make, columnsClosed, LicKernel::kLookup).hits);
}

TEST(TunedLicTest, JustBelowZeroIsOutsideOnAClosedAxisThoughItTruncatesToZero) {
  const RegGrid grid(4, 4);
  const CellLocator closed{grid, true, false, nullptr};
  const CellLocator periodic{grid, false, false, nullptr};
  EXPECT_FALSE(closed.contains({-0.5, 1.5, 0, 1}));
  EXPECT_FALSE(closed.contains({-0.0000001, 1.5, 0, 1}));
  EXPECT_TRUE(closed.contains({0.0, 1.5, 0, 1}));
  EXPECT_FALSE(closed.contains({4.0, 1.5, 0, 1}));
  EXPECT_TRUE(closed.contains({3.999, 1.5, 0, 1}));
  EXPECT_FALSE(closed.contains({std::nan(""), 1.5, 0, 1}));
  EXPECT_TRUE(closed.contains({1.5, -0.5, 0, 1}));  // the columns stay periodic
  EXPECT_TRUE(periodic.contains({-0.5, 1.5, 0, 1}));

  // A streamline's first forward point lands at x = -0.125, which truncates to row 0: closed, it
  // is left out of the seed's mean (8 + 0) / 2; counted in, the mean would be 16 / 3.
  const GridMaker make = [] {
    auto grid = uniformGrid(4, 1, {-1.0, 0.0, 0.0});
    grid->texture[0][0] = 8;
    return grid;
  };
  LicParameters p;
  p.halfLength = 1;
  p.centres = 0;
  p.threshold = 1;
  p.step = 0.75;
  p.rowBoundary = LicBoundary::kClosed;
  onEveryKernel(make, p, [](const RegGrid& grid) { EXPECT_EQ(grid.accum[0][0], 4.0); });
}

TEST(TunedLicTest, MaskedCellsGetNaNAndNoRecordsAndStopStreamlines) {
  const GridMaker make = [] {
    auto grid = std::make_unique<RegGrid>(9, 11);
    fillSampleField(*grid, SampleFlow::kVortex, 5);
    return grid;
  };
  LicParameters p;
  p.mask = LicMask::kCells;
  p.maskCells.assign(99, 0);
  p.maskCells[4 * 11 + 5] = 1;
  p.maskCells[0] = 1;
  onEveryKernel(make, p, [](const RegGrid& grid) {
    for (const auto& [i, j] : {std::pair{4, 5}, std::pair{0, 0}}) {
      EXPECT_TRUE(std::isnan(grid.accum[i][j])) << i << ',' << j;
      EXPECT_EQ(grid.hits[i][j], 0) << i << ',' << j;
    }
    for (int c = 0; c < 99; ++c) {
      if (c == 0 || c == 4 * 11 + 5) continue;
      EXPECT_GT(grid.hits.data()[c], 0) << c;
      EXPECT_TRUE(std::isfinite(grid.accum.data()[c])) << c;
    }
  });
  // Every cell left out: nothing seeds, everything is NaN.
  p.maskCells.assign(99, 1);
  onEveryKernel(make, p, [](const RegGrid& grid) {
    for (std::size_t c = 0; c < grid.accum.size(); ++c) {
      EXPECT_TRUE(std::isnan(grid.accum.data()[c]));
      EXPECT_EQ(grid.hits.data()[c], 0);
    }
  });
}

TEST(TunedLicTest, TheNaNMaskLeavesOutTheCellsWithNonFiniteVectors) {
  const GridMaker make = [] {
    auto grid = std::make_unique<RegGrid>(10, 10);
    fillSampleField(*grid, SampleFlow::kMix, 2);
    grid->vectors[3][3] = {std::nan(""), 0.0, 0.0};
    grid->vectors[7][1] = {0.0, 0.0, std::numeric_limits<double>::infinity()};
    return grid;
  };
  LicParameters nan;
  nan.mask = LicMask::kNonFinite;
  LicParameters cells;
  cells.mask = LicMask::kCells;
  cells.maskCells.assign(100, 0);
  cells.maskCells[33] = cells.maskCells[71] = 1;
  const PassResult expected = run(make, cells, LicKernel::kLookup);
  for (const LicKernelInfo& kernel : availableLicKernels()) {
    SCOPED_TRACE(kernel.name);
    EXPECT_TRUE(run(make, nan, kernel.kernel) == expected);
  }
}

TEST(TunedLicTest, AMaskOfNothingTurnsTheBoxIntoTrueMeans) {
  // On a grid smaller than a streamline's reach the incremental update drifts from the mean of
  // a constant texture; the running sum of a masked pass does not.
  const GridMaker make = [] {
    auto grid = uniformGrid(3, 4, {1.0, 0.25, 0.0});
    for (int c = 0; c < 12; ++c) grid->texture.data()[c] = 1;
    return grid;
  };
  LicParameters unmasked;
  double drift = 0.0;
  onEveryKernel(make, unmasked, [&drift](const RegGrid& grid) {
    for (std::size_t c = 0; c < grid.accum.size(); ++c)
      drift = std::max(drift, std::abs(grid.accum.data()[c] - 1.0));
  });
  EXPECT_GT(drift, 1e-3);
  LicParameters nothing;
  nothing.mask = LicMask::kCells;
  nothing.maskCells.assign(12, 0);
  onEveryKernel(make, nothing, [](const RegGrid& grid) {
    for (std::size_t c = 0; c < grid.accum.size(); ++c)
      EXPECT_NEAR(grid.accum.data()[c], 1.0, 1e-12) << c;
  });
}

TEST(TunedLicTest, AHeadlessFieldIgnoresTheSignOfEachVector) {
  const auto make = [](bool flipped) {
    return [flipped] {
      auto grid = std::make_unique<RegGrid>(24, 20);
      fillSampleField(*grid, SampleFlow::kVortex, 9);
      if (flipped) {
        for (int i = 0; i < 24; ++i) {
          for (int j = 0; j < 20; ++j) {
            Vector3D& v = grid->vectors[i][j];
            if ((i * 7 + j * 3) % 5 < 2) v = {-v.x, -v.y, -v.z};
          }
        }
      }
      return grid;
    };
  };
  LicParameters p;
  p.headless = true;
  const PassResult plain = run(make(false), p, LicKernel::kLookup);
  const PassResult directedFlipped = run(make(true), LicParameters{}, LicKernel::kLookup);
  EXPECT_NE(directedFlipped.hits, plain.hits);  // the flips matter to a directed field
  onEveryKernel(make(true), p, [&plain](const RegGrid& grid) {
    // The same records; a seed whose own vector is flipped records its two sides in the other
    // order, so the sums may differ in the last bits.
    const RegGrid& g = grid;
    for (std::size_t c = 0; c < g.accum.size(); ++c) {
      double expected = 0.0;
      std::memcpy(&expected, &plain.accumBits[c], sizeof expected);
      EXPECT_EQ(g.hits.data()[c], plain.hits[c]) << c;
      EXPECT_NEAR(g.accum.data()[c], expected, 1e-9 * std::abs(expected)) << c;
    }
  });
}

TEST(TunedLicTest, HeadlessDotProductsCountTheThirdComponent) {
  // Neighbouring directions whose x and y alone point apart but whose z makes them agree: with
  // the z the field is followed as it is, without it every other cell's direction is negated.
  const auto make = [](double z) {
    return [z] {
      auto grid = std::make_unique<RegGrid>(16, 16);
      fillSampleField(*grid, SampleFlow::kMix, 4);
      for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
          grid->vectors[i][j] = (i + j) % 2 == 0 ? Vector3D{1.0, 0.2, z} : Vector3D{-1.0, 0.3, z};
      return grid;
    };
  };
  LicParameters p;
  p.headless = true;
  const PassResult expected = run(make(3.0), p, LicKernel::kLookup);
  EXPECT_FALSE(expected == run(make(0.0), p, LicKernel::kLookup));
  for (const LicKernelInfo& kernel : availableLicKernels()) {
    SCOPED_TRACE(kernel.name);
    EXPECT_TRUE(run(make(3.0), p, kernel.kernel) == expected);
  }
}

TEST(TunedLicTest, TheSecondIterationConvolvesTheFirstPassesMeans) {
  const GridMaker make = [] {
    auto grid = std::make_unique<RegGrid>(30, 26);
    fillSampleField(*grid, SampleFlow::kSaddle, 3);
    return grid;
  };
  LicParameters once;
  once.halfLength = 6;
  once.rowBoundary = LicBoundary::kClosed;
  LicParameters twice = once;
  twice.iterations = 2;
  for (const LicKernelInfo& kernel : availableLicKernels()) {
    SCOPED_TRACE(kernel.name);
    const PassResult first = run(make, once, kernel.kernel);
    const GridMaker fromFirst = [&] {
      auto grid = make();
      grid->useRealTexture();
      for (std::size_t c = 0; c < first.accumBits.size(); ++c)
        std::memcpy(&grid->realTexture.data()[c], &first.accumBits[c], sizeof(double));
      return grid;
    };
    const PassResult second = run(fromFirst, once, kernel.kernel);
    EXPECT_TRUE(run(make, twice, kernel.kernel) == second);
    EXPECT_FALSE(second == first);
  }
}

TEST(TunedLicTest, WeightListsWeighEachSampleByItsPlace) {
  const GridMaker make = [] {
    auto grid = std::make_unique<RegGrid>(14, 9);
    fillSampleField(*grid, SampleFlow::kMix, 8);
    return grid;
  };
  // Only the centre weighs: every result is the texture of its own cell.
  LicParameters centreOnly;
  centreOnly.kernel = LicKernelShape::kWeights;
  centreOnly.halfLength = 1;
  centreOnly.weights = {0.0, 1.0, 0.0};
  onEveryKernel(make, centreOnly, [](const RegGrid& grid) {
    for (std::size_t c = 0; c < grid.accum.size(); ++c)
      EXPECT_EQ(grid.accum.data()[c], static_cast<double>(grid.texture.data()[c])) << c;
  });
  // A list equal to the tent is the tent.
  LicParameters tent;
  tent.kernel = LicKernelShape::kTent;
  tent.halfLength = 2;
  LicParameters list = tent;
  list.kernel = LicKernelShape::kWeights;
  list.weights = {1, 2, 3, 2, 1};
  EXPECT_TRUE(run(make, tent, LicKernel::kLookup) == run(make, list, LicKernel::kLookup));
  // Equal weights are a weighted mean, not the incremental box: on a grid smaller than the reach
  // they give the running sum's true means, bit for bit.
  const GridMaker small = [] {
    auto grid = std::make_unique<RegGrid>(3, 5);
    fillSampleField(*grid, SampleFlow::kVortex, 6);
    return grid;
  };
  LicParameters equal;
  equal.kernel = LicKernelShape::kWeights;
  equal.weights.assign(21, 2.0);
  LicParameters runningSum;
  runningSum.mask = LicMask::kCells;
  runningSum.maskCells.assign(15, 0);
  const PassResult weighted = run(small, equal, LicKernel::kLookup);
  EXPECT_TRUE(weighted == run(small, runningSum, LicKernel::kLookup));
  EXPECT_FALSE(weighted == run(small, LicParameters{}, LicKernel::kLookup));
}

TEST(TunedLicTest, RealTexturesAreSampledAsTheyAre) {
  const auto make = [](double fraction) {
    return [fraction] {
      auto grid = std::make_unique<RegGrid>(17, 13);
      fillSampleField(*grid, SampleFlow::kSaddle, 21);
      grid->useRealTexture();
      for (std::size_t c = 0; c < grid->realTexture.size(); ++c)
        grid->realTexture.data()[c] += fraction * static_cast<double>(c % 5);
      return grid;
    };
  };
  // Whole values in the real plane give the integer texture's bits.
  const GridMaker integers = [] {
    auto grid = std::make_unique<RegGrid>(17, 13);
    fillSampleField(*grid, SampleFlow::kSaddle, 21);
    return grid;
  };
  LicParameters tent;
  tent.kernel = LicKernelShape::kTent;
  for (const LicParameters& p : {LicParameters{}, tent}) {
    const PassResult expected = run(integers, p, LicKernel::kLookup);
    onEveryKernel(make(0.0), p,
                  [&expected](const RegGrid& grid) { EXPECT_TRUE(resultOf(grid) == expected); });
  }
  // Fractions are kept: on a zero field every result is the cell's own value, 21 times summed.
  const GridMaker still = [&make] {
    auto grid = make(0.375)();
    for (std::size_t c = 0; c < grid->vectors.size(); ++c) grid->vectors.data()[c] = {};
    return grid;
  };
  onEveryKernel(still, LicParameters{}, [](const RegGrid& grid) {
    for (std::size_t c = 0; c < grid.accum.size(); ++c) {
      const double v = grid.realTexture.data()[c];
      double sum = 0.0;
      for (int k = 0; k < 21; ++k) sum += v;
      const double result = sum * (1.0 / 21);
      double records = 0.0;
      for (int r = 0; r < 19; ++r) records += result;
      EXPECT_EQ(grid.accum.data()[c], records / 19.0) << c;
    }
  });
}

TEST(TunedLicTest, BadParametersAreRefusedBeforeTouchingTheGrid) {
  RegGrid grid(3, 3);
  grid.hits[1][1] = 5;
  LicParameters p;
  p.mask = LicMask::kCells;
  p.maskCells.assign(8, 0);
  EXPECT_THROW(computeLIC(grid, p), std::invalid_argument);
  p = {};
  p.step = -1.0;
  EXPECT_THROW(computeLIC(grid, p), std::invalid_argument);
  EXPECT_EQ(grid.hits[1][1], 5);
  EXPECT_EQ(grid.accum[1][1], 0.0);
}

// Parameters and a small field drawn at random: small and large reaches (beyond the lookup
// table, too), every kernel shape, boundaries, masks, headless fields with and without z,
// iterations, integer and real textures, NaN and infinite vectors.
struct DrawnCase {
  LicParameters parameters;
  GridMaker make;
  std::string description;
};

DrawnCase draw(std::mt19937& random) {
  const auto uniform = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const auto chance = [&uniform](int percent) { return uniform(0, 99) < percent; };
  DrawnCase drawn;
  LicParameters& p = drawn.parameters;
  const bool longReach = chance(10);
  p.halfLength = longReach ? uniform(30, 120) : uniform(1, 14);
  p.centres = longReach ? uniform(0, 40) : uniform(0, 12);
  p.threshold = uniform(1, 25);
  const double steps[] = {0.5, 0.25, 1.0, 0.7, 1.9, 3.0, 0.01, 6.5};
  p.step = longReach ? (chance(50) ? 40.0 : 3000.0) : steps[uniform(0, 7)];
  switch (uniform(0, 5)) {
    case 0:
    case 1:
      p.kernel = LicKernelShape::kBox;
      break;
    case 2:
      p.kernel = LicKernelShape::kTent;
      break;
    case 3:
      p.kernel = LicKernelShape::kParabola;
      break;
    default:
      p.kernel = LicKernelShape::kWeights;
      p.weights.resize(2 * static_cast<std::size_t>(p.halfLength) + 1);
      for (double& w : p.weights) w = chance(20) ? 0.0 : uniform(1, 1000) / 7.0;
      p.weights[static_cast<std::size_t>(p.halfLength)] = uniform(1, 50) / 3.0;
      break;
  }
  p.rowBoundary = chance(40) ? LicBoundary::kClosed : LicBoundary::kPeriodic;
  p.colBoundary = chance(40) ? LicBoundary::kClosed : LicBoundary::kPeriodic;
  p.headless = chance(40);
  p.iterations = chance(20) ? uniform(2, 3) : 1;
  const int rows = uniform(1, 28);
  const int cols = uniform(1, 28);
  const int maskKind = uniform(0, 9);
  if (maskKind < 2) {
    p.mask = LicMask::kCells;
    p.maskCells.resize(static_cast<std::size_t>(rows) * cols);
    const int percent = uniform(0, 40);
    for (auto& cell : p.maskCells) cell = chance(percent) ? 1 : 0;
  } else if (maskKind == 2) {
    p.mask = LicMask::kNonFinite;
  }
  const bool realTexture = chance(30);
  const bool rare = chance(30);
  const bool withZ = chance(20);
  const SampleFlow flow = static_cast<SampleFlow>(uniform(0, 2));
  const unsigned seed = static_cast<unsigned>(uniform(1, 1000000));
  drawn.make = [=] {
    auto grid = std::make_unique<RegGrid>(rows, cols);
    fillSampleField(*grid, flow, seed);
    std::mt19937 cells(seed);
    if (withZ) {
      for (std::size_t c = 0; c < grid->vectors.size(); ++c)
        grid->vectors.data()[c].z = static_cast<double>(cells() % 7) - 3.0;
    }
    if (rare) {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      grid->vectors.data()[cells() % grid->vectors.size()] = {nan, 1.0, 0.0};
      grid->vectors.data()[cells() % grid->vectors.size()] = {
          0.0, -std::numeric_limits<double>::infinity(), 0.0};
      grid->vectors.data()[cells() % grid->vectors.size()] = {1e300, -1e300, 0.0};
      grid->vectors.data()[cells() % grid->vectors.size()] = {1e-7, 0.0, 0.0};
    }
    if (realTexture) {
      grid->useRealTexture();
      for (std::size_t c = 0; c < grid->realTexture.size(); ++c)
        grid->realTexture.data()[c] = (static_cast<double>(cells() % 100000) - 5e4) / 3.0;
    }
    return grid;
  };
  drawn.description = std::to_string(rows) + "x" + std::to_string(cols) +
                      " K=" + std::to_string(p.halfLength) + " C=" + std::to_string(p.centres) +
                      " T=" + std::to_string(p.threshold) + " h=" + std::to_string(p.step) +
                      " kernel=" + std::to_string(static_cast<int>(p.kernel)) +
                      " closed=" + std::to_string(p.rowBoundary == LicBoundary::kClosed) +
                      std::to_string(p.colBoundary == LicBoundary::kClosed) +
                      " mask=" + std::to_string(static_cast<int>(p.mask)) +
                      " headless=" + std::to_string(p.headless) + " z=" + std::to_string(withZ) +
                      " iterations=" + std::to_string(p.iterations) +
                      " real=" + std::to_string(realTexture) + " rare=" + std::to_string(rare);
  return drawn;
}

TEST(TunedLicTest, SlowEveryKernelAndThreadCountGivesTheLookupBitsForDrawnParameters) {
  std::mt19937 random(20240917);
  for (int n = 0; n < 120; ++n) {
    const DrawnCase drawn = draw(random);
    SCOPED_TRACE(drawn.description);
    const PassResult expected = run(drawn.make, drawn.parameters, LicKernel::kLookup);
    for (const LicKernelInfo& kernel : availableLicKernels()) {
      if (kernel.kernel == LicKernel::kLookup) continue;
      for (const int threads : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << kernel.name << ", " << threads << " threads");
        ASSERT_TRUE(run(drawn.make, drawn.parameters, kernel.kernel, threads) == expected);
      }
    }
  }
}

// Grids large enough for several chunks per thread, with every setting changed at once.
TEST(TunedLicTest, SlowThreadedPassesOfTunedParametersGiveTheOneThreadBits) {
  const GridMaker make = [] {
    auto grid = std::make_unique<RegGrid>(90, 130);
    fillSampleField(*grid, SampleFlow::kMix, 12);
    grid->vectors[40][40] = {std::nan(""), 0.0, 0.0};
    return grid;
  };
  LicParameters p;
  p.halfLength = 17;
  p.centres = 30;
  p.threshold = 5;
  p.step = 0.8;
  p.kernel = LicKernelShape::kParabola;
  p.colBoundary = LicBoundary::kClosed;
  p.mask = LicMask::kNonFinite;
  p.headless = true;
  const PassResult expected = run(make, p, LicKernel::kLookup);
  for (const LicKernelInfo& kernel : availableLicKernels()) {
    for (const int threads : {1, 2, 5}) {
      SCOPED_TRACE(testing::Message() << kernel.name << ", " << threads << " threads");
      EXPECT_TRUE(run(make, p, kernel.kernel, threads) == expected);
    }
  }
}

}  // namespace
}  // namespace fastlic

namespace fastlic {
namespace {

double correlation(const RegGrid& a, const RegGrid& b) {
  const std::size_t n = a.accum.size();
  double meanA = 0.0;
  double meanB = 0.0;
  for (std::size_t c = 0; c < n; ++c) {
    meanA += a.accum.data()[c];
    meanB += b.accum.data()[c];
  }
  meanA /= static_cast<double>(n);
  meanB /= static_cast<double>(n);
  double ab = 0.0;
  double aa = 0.0;
  double bb = 0.0;
  for (std::size_t c = 0; c < n; ++c) {
    const double x = a.accum.data()[c] - meanA;
    const double y = b.accum.data()[c] - meanB;
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  return ab / std::sqrt(aa * bb);
}

// The fast preset keeps the look: its intensities follow the default's closely on every sample
// flow, with less work (fewer streamlines traced, each recording more results); and it is a
// different picture, not the default under another name.
TEST(TunedLicTest, TheFastPresetCorrelatesWithTheDefaultOnEverySampleFlow) {
  const LicParameters fast = fastPreset();
  ASSERT_NO_THROW(validateLicParameters(fast));
  EXPECT_FALSE(isDefaultPicture(fast));
  for (const SampleFlow flow : {SampleFlow::kMix, SampleFlow::kVortex, SampleFlow::kSaddle}) {
    SCOPED_TRACE(static_cast<int>(flow));
    RegGrid standard(384, 320);
    fillSampleField(standard, flow, 2);
    RegGrid quick(384, 320);
    fillSampleField(quick, flow, 2);
    computeLIC(standard);
    computeLIC(quick, fast);
    EXPECT_GE(correlation(standard, quick), 0.95);
    // Each cell's record count is what seeding by coverage leaves; fewer streamlines means the
    // default's 19 records per streamline now come from far fewer seeds.
    long long standardHits = 0;
    long long quickHits = 0;
    for (std::size_t c = 0; c < standard.hits.size(); ++c) {
      standardHits += standard.hits.data()[c];
      quickHits += quick.hits.data()[c];
    }
    const double standardSeeds = static_cast<double>(standardHits) / kResultsPerStreamline;
    const double quickSeeds = static_cast<double>(quickHits) / (2 * fast.centres + 1);
    EXPECT_LT(quickSeeds, 0.5 * standardSeeds);
  }
}

}  // namespace
}  // namespace fastlic
