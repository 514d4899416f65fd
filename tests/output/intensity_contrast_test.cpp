/*
 * Tests how intensities become 16-bit levels, and how the two contrast fits, stretch and equalize,
 * behave. Results are checked against hand-worked values or against a reference computed from a
 * sorted copy. fitContrast derives an IntensityContrast from a whole set of intensities, and
 * contrasted then maps single intensities through it. Non-finite cells are left out of every fit,
 * and a fit with nothing usable to work on comes back as kNone, which leaves intensities
 * unchanged.
 */
#include "fastlic/output/intensity_contrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace fastlic {
namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(IntensityContrastTest, LevelsRoundIntensityTimes257AndClamp) {
  const struct {
    double intensity;
    int level;
  } cases[] = {{0.0, 0},       {255.0, 65535},  {1.0, 257}, {127.5, 32768},
               {1.0 / 257, 1}, {0.49 / 257, 0}, {-3.0, 0},  {300.0, 65535},
               {kNan, 0},      {kInf, 65535},   {-kInf, 0}, {254.999, 65535}};
  for (const auto& c : cases) {
    EXPECT_EQ(intensityLevel(c.intensity), c.level) << c.intensity;
  }
}

// The definition, straight from a sorted copy.
StretchBounds sortedBounds(std::vector<double> values, double percent) {
  // NaN and both infinities take no rank.
  std::erase_if(values, [](double v) { return !std::isfinite(v); });
  std::sort(values.begin(), values.end());
  StretchBounds bounds;
  bounds.count = static_cast<long long>(values.size());
  // With no finite value the bounds keep StretchBounds' defaults, and stretchBounds must return
  // the same defaults for the all-NaN case below.
  if (values.empty()) return bounds;
  // Ranks run from 0 to n - 1. The low bound floors its rank and the high bound ceils its rank, so
  // at p = 50 with an even count they land on two neighbouring values.
  const double last = static_cast<double>(values.size() - 1);
  bounds.low = values[static_cast<std::size_t>(std::floor((percent / 100.0) * last))];
  bounds.high = values[static_cast<std::size_t>(std::ceil(((100.0 - percent) / 100.0) * last))];
  return bounds;
}

TEST(IntensityContrastTest, StretchBoundsAreTheRankedValuesOfTheFiniteIntensities) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> spread(60.0, 190.0);
  std::vector<double> many;
  for (int c = 0; c < 20000; ++c) {
    double v = spread(random);
    // Ties, values within one 16-bit level, and cells that do not count.
    if (c % 7 == 0) v = std::round(v);
    if (c % 11 == 0) v = 100.0 + (c % 5) * 1e-6;
    if (c % 97 == 0) v = kNan;
    // A single infinity must be dropped just as NaN is.
    if (c == 500) v = kInf;
    many.push_back(v);
  }
  std::vector<double> one = {42.0};
  std::vector<double> allMasked = {kNan, kNan};
  for (const std::vector<double>* values : {&many, &one, &allMasked}) {
    // p = 0 takes the smallest and largest finite values, while 49.99 and 50 bring both ranks to
    // the middle.
    for (const double p : {0.0, 0.1, 2.0, 10.0, 33.3, 49.99, 50.0}) {
      SCOPED_TRACE(testing::Message() << values->size() << " values, p = " << p);
      const StretchBounds want = sortedBounds(*values, p);
      const StretchBounds got = stretchBounds(*values, p);
      EXPECT_EQ(got.count, want.count);
      EXPECT_EQ(got.low, want.low);
      EXPECT_EQ(got.high, want.high);
    }
  }
  // 1..11 at p = 10: ranks floor(0.1 * 10) = 1 and ceil(0.9 * 10) = 9.
  const std::vector<double> eleven = {11, 3, 7, 1, 9, 5, 2, 10, 8, 6, 4};
  const StretchBounds bounds = stretchBounds(eleven, 10.0);
  EXPECT_EQ(bounds.low, 2.0);
  EXPECT_EQ(bounds.high, 10.0);
}

TEST(IntensityContrastTest, StretchMapsTheBoundsToTheEndsAndClips) {
  const std::vector<double> values = {11, 3, 7, 1, 9, 5, 2, 10, 8, 6, 4};
  const IntensityContrast stretch = fitContrast(values, Contrast::kStretch, 10.0);
  ASSERT_EQ(stretch.kind, Contrast::kStretch);
  EXPECT_EQ(contrasted(stretch, 2.0), 0.0);
  EXPECT_EQ(contrasted(stretch, 10.0), 255.0);
  // With bounds 2 and 10 the map is (x - 2) * 255 / 8, so 6 goes to 127.5; values outside the
  // bounds clip to 0 and 255.
  EXPECT_EQ(contrasted(stretch, 6.0), (6.0 - 2.0) * (255.0 / 8.0));
  EXPECT_EQ(contrasted(stretch, 1.0), 0.0);
  EXPECT_EQ(contrasted(stretch, 11.0), 255.0);
  // Equal bounds, and nothing to fit to, leave the intensities alone.
  const std::vector<double> flat = {5, 5, 5, kNan};
  // Every finite value is 5, so low equals high and there is no range to stretch over; the fit
  // reports kNone.
  EXPECT_EQ(fitContrast(flat, Contrast::kStretch, 2.0).kind, Contrast::kNone);
  EXPECT_EQ(fitContrast(std::vector<double>{kNan}, Contrast::kEqualize, 0).kind, Contrast::kNone);
  EXPECT_EQ(contrasted(fitContrast(flat, Contrast::kNone, 0), 77.25), 77.25);
}

TEST(IntensityContrastTest, EqualizationRanksLevelsWithTiesTakingTheHighestRank) {
  // Four cells count: 10 has rank 1, both 20s rank 3 and 30 rank 4; 20.0001 shares 20's level.
  const std::vector<double> values = {20.0, kNan, 10.0, 30.0, 20.0001};
  const IntensityContrast equalize = fitContrast(values, Contrast::kEqualize, 0);
  ASSERT_EQ(equalize.kind, Contrast::kEqualize);
  // A level maps to its rank over the count of finite cells, times 255: 10 goes to 255 / 4 =
  // 63.75, and both 20s go to 3 * 255 / 4 = 191.25.
  EXPECT_EQ(contrasted(equalize, 10.0), 1 * 255.0 / 4);
  EXPECT_EQ(contrasted(equalize, 20.0), 3 * 255.0 / 4);
  EXPECT_EQ(contrasted(equalize, 20.0001), 3 * 255.0 / 4);
  EXPECT_EQ(contrasted(equalize, 30.0), 255.0);
  // Between and beyond the fitted values: the rank of the level at or below.
  EXPECT_EQ(contrasted(equalize, 25.0), 3 * 255.0 / 4);
  // 0 lies below every fitted level, so it takes rank 0.
  EXPECT_EQ(contrasted(equalize, 0.0), 0.0);
  EXPECT_EQ(contrasted(equalize, 400.0), 255.0);
}

}  // namespace
}  // namespace fastlic
