// The weights of the moving streaks: exact values, a seamless loop, and the means they guarantee,
// down to the pictures they make.
#include "fastlic/lic/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "fastlic/output/render.h"

namespace fastlic {
namespace {

TEST(AnimationWeights, HandComputedValues) {
  struct Case {
    long long frame;
    int frames;
    int halfLength;
    int period;
    int k;
    double weight;
  };
  // M = N P; q = (k N + (t mod N) P) mod M; w = h(k) (4 |2q - M| + M).
  const Case cases[] = {
      {0, 4, 10, 10, 0, 400.0},    // q = 0: the ripple's crest, 5 M, inside the window
      {1, 4, 10, 10, 0, 240.0},    // q = 10: |60 - 40| = 20, 4 * 20 + 40 = 120
      {2, 4, 10, 10, 0, 80.0},     // q = 20: the trough, M
      {0, 4, 10, 10, 10, 200.0},   // q = 0 at the window's end, weighted 1
      {3, 4, 10, 10, -10, 120.0},  // q = (-40 + 30) mod 40 = 30
      {1, 4, 10, 10, 3, 112.0},    // q = 22: |44 - 40| = 4, 56 twice
      {5, 4, 10, 10, 3, 112.0},    // frame 5 is frame 1
      {1, 4, 10, 10, -3, 368.0},   // q = (-12 + 10) mod 40 = 38: |76 - 40| = 36, 184 twice
      {2, 3, 2, 4, -2, 44.0},      // M = 12, q = (-6 + 8) mod 12 = 2
      {1, 3, 2, 4, 1, 40.0},       // q = (3 + 4) mod 12 = 7
      {999, 1000, 1000, 1000, 1000, 4992000.0},  // q = 999000: 4 * 998000 + 10^6, weighted 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("t=" + std::to_string(c.frame) + " N=" + std::to_string(c.frames) +
                 " K=" + std::to_string(c.halfLength) + " P=" + std::to_string(c.period) +
                 " k=" + std::to_string(c.k));
    const std::vector<double> w = animationWeights(c.frame, c.frames, c.halfLength, c.period);
    ASSERT_EQ(w.size(), 2 * static_cast<std::size_t>(c.halfLength) + 1);
    EXPECT_EQ(w[static_cast<std::size_t>(c.k + c.halfLength)], c.weight);
  }
}

TEST(AnimationWeights, LoopClosesFramesDifferAndEveryWeightIsPositive) {
  for (const auto& [frames, halfLength, period] :
       {std::tuple{2, 10, 10}, std::tuple{12, 10, 10}, std::tuple{7, 5, 3},
        std::tuple{1000, 3, 1000}}) {
    SCOPED_TRACE(std::to_string(frames) + " " + std::to_string(halfLength) + " " +
                 std::to_string(period));
    std::vector<std::vector<double>> all;
    for (long long t = 0; t < frames; ++t) {
      all.push_back(animationWeights(t, frames, halfLength, period));
      for (double w : all.back()) ASSERT_GT(w, 0.0);
      // Frame t + N and t + 2N are frame t, bit for bit.
      ASSERT_EQ(animationWeights(t + frames, frames, halfLength, period), all.back());
      ASSERT_EQ(animationWeights(t + 2LL * frames, frames, halfLength, period), all.back());
    }
    // No two frames of the loop have the same weights (checked on neighbours and on the
    // half-turn, the frames most alike and the ones a mistake in the phase would merge).
    for (long long t = 0; t < frames; ++t) {
      EXPECT_NE(all[t], all[(t + 1) % frames]) << t;
      EXPECT_NE(all[t], all[(t + frames / 2) % frames]) << t;
    }
  }
}

TEST(AnimationWeights, MeansThatTheWeightsGuarantee) {
  struct Case {
    int frames;
    int halfLength;
    int period;
    bool evenFrames;    // the mean over frames is 3 M h(k)
    bool wholePeriods;  // every frame's weights have one sum
  };
  const Case cases[] = {{12, 10, 10, true, true}, {2, 10, 10, true, true},
                        {4, 6, 4, true, true},    {10, 10, 7, true, false},
                        {6, 10, 20, true, true},  {5, 10, 10, false, true},
                        {9, 6, 3, false, false},  {1000, 10, 10, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " " + std::to_string(c.halfLength) + " " +
                 std::to_string(c.period));
    const double m = static_cast<double>(c.frames) * c.period;
    std::vector<double> frameSums;
    std::vector<double> sampleSums(2 * static_cast<std::size_t>(c.halfLength) + 1, 0.0);
    for (long long t = 0; t < c.frames; ++t) {
      double sum = 0.0;
      const std::vector<double> w = animationWeights(t, c.frames, c.halfLength, c.period);
      for (std::size_t k = 0; k < w.size(); ++k) {
        sum += w[k];
        sampleSums[k] += w[k];
      }
      frameSums.push_back(sum);
    }
    // Exact: every sum is of integers far below 2^53.
    if (c.evenFrames) {
      for (std::size_t k = 0; k < sampleSums.size(); ++k) {
        const double h = (k == 0 || k + 1 == sampleSums.size()) ? 1.0 : 2.0;
        EXPECT_EQ(sampleSums[k], c.frames * 3.0 * m * h) << k;
      }
    }
    if (c.wholePeriods) {
      for (double sum : frameSums) EXPECT_EQ(sum, frameSums[0]);
    } else {
      // Where the window does not hold whole periods the sums do vary: the condition matters.
      bool varies = false;
      for (double sum : frameSums) varies = varies || sum != frameSums[0];
      EXPECT_TRUE(varies);
    }
  }
}

TEST(AnimationWeights, ValuesOutOfRangeAreRefusedByName) {
  struct Case {
    long long frame;
    int frames;
    int halfLength;
    int period;
    const char* message;
  };
  const Case cases[] = {
      {0, 0, 10, 10, "frames must be 2 to 1000"},
      {0, 1, 10, 10, "frames must be 2 to 1000"},
      {0, 1001, 10, 10, "frames must be 2 to 1000"},
      {0, 4, 10, 1, "ripple period must be 2 to 1000"},
      {0, 4, 10, 1001, "ripple period must be 2 to 1000"},
      {0, 4, 0, 10, "half-length must be 1 to 1000"},
      {0, 4, 1001, 10, "half-length must be 1 to 1000"},
      {-1, 4, 10, 10, "frame must be 0 or more"},
  };
  for (const Case& c : cases) {
    try {
      animationWeights(c.frame, c.frames, c.halfLength, c.period);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// A vortex off the grid's centre over a texture without pattern.
struct Fixture {
  static constexpr int kRows = 24;
  static constexpr int kCols = 31;
  std::vector<double> pairs;
  std::vector<int> texture;
  Fixture() {
    for (int i = 0; i < kRows; ++i) {
      for (int j = 0; j < kCols; ++j) {
        pairs.push_back(13.25 - j + 0.1 * i);
        pairs.push_back(i - 10.5);
        texture.push_back(static_cast<int>((static_cast<long long>(i * kCols + j) * 7919) % 256));
      }
    }
  }
};

TEST(AnimationPictures, MeanOverTheLoopIsTheWindowsPicture) {
  const Fixture field;
  constexpr int kFrames = 6;
  RenderOptions base;
  std::vector<double> mean(Fixture::kRows * Fixture::kCols, 0.0);
  std::vector<std::vector<double>> frames;
  for (long long t = 0; t < kFrames; ++t) {
    RenderOptions options = base;
    options.lic = animationFrameParameters(base.lic, t, kFrames, kDefaultRipplePeriod);
    frames.push_back(
        render(Fixture::kRows, Fixture::kCols, field.pairs, field.texture, options).intensity);
    for (std::size_t cell = 0; cell < mean.size(); ++cell) mean[cell] += frames.back()[cell];
  }
  for (double& value : mean) value /= kFrames;
  for (long long t = 1; t < kFrames; ++t) EXPECT_NE(frames[t], frames[t - 1]) << t;

  RenderOptions window = base;
  window.lic.kernel = LicKernelShape::kWeights;
  window.lic.weights.assign(2 * static_cast<std::size_t>(base.lic.halfLength) + 1, 1.0);
  window.lic.weights.front() = 0.5;
  window.lic.weights.back() = 0.5;
  const std::vector<double> expected =
      render(Fixture::kRows, Fixture::kCols, field.pairs, field.texture, window).intensity;
  double largest = 0.0;  // the largest difference, and how far the frames are from the mean
  double spread = 0.0;
  for (std::size_t cell = 0; cell < mean.size(); ++cell) {
    largest = std::max(largest, std::abs(mean[cell] - expected[cell]));
    spread = std::max(spread, std::abs(frames[0][cell] - expected[cell]));
  }
  EXPECT_LT(largest, 1e-9);  // rounding alone, on the 0..255 scale
  EXPECT_GT(spread, 1.0);    // while each frame is far from it
}

}  // namespace
}  // namespace fastlic
