#pragma once

namespace fastlic {

/// A cell seeds a streamline only while fewer results than this have been recorded in it.
inline constexpr int kHitThreshold = 12;
/// A result centred on point c averages the samples from c - 10 to c + 10.
inline constexpr int kKernelHalfLength = 10;
/// Results are produced at the seed and at this many centres on each side.
inline constexpr int kCentresPerDirection = 9;
/// Results one streamline records: the seed and the centres on both sides.
inline constexpr int kResultsPerStreamline = 1 + 2 * kCentresPerDirection;

/// The fixed picture's half-length and centres as constants the compiler follows, for its own
/// instance of the filters.
struct FixedReach {
  static constexpr int halfLength = kKernelHalfLength;
  static constexpr int centres = kCentresPerDirection;
};

/// Any half-length K and number of centres C.
struct RuntimeReach {
  int halfLength;
  int centres;
};

/// A mask known to hold in every lane: with it the filter's checks and counts fold away.
struct EveryLane {};

/// a where mask holds, else b, lane by lane (bool and double for one streamline, vector masks for
/// several). Always inlined, so that each instruction-set target keeps its own copy.
template <typename Mask, typename T>
[[gnu::always_inline]] inline T select(const Mask& mask, const T& a, const T& b) {
  return mask ? a : b;
}
template <typename T>
[[gnu::always_inline]] inline T select(EveryLane, const T& a, const T&) {
  return a;
}

// The filters over the points of a streamline, each written once for a single streamline and for
// lanes of several. A Points view supplies the types Real (double, or a vector of doubles) and
// Count (int, or a vector of doubles holding whole numbers, exact either way), and for a signed
// step k from the seed (-S..S):
//   Real sample(k): the texture value there as a double, 0 where outside;
//   Mask inside(k): whether the point is contained (EveryLane when all are);
//   void record(k, Real value, Mask where): record value at point k where the mask holds;
//   Real reciprocal(Count n): 1 / n, rounded; Real inverse(Real x): 1 / x, rounded.
// Every lane performs the same IEEE operations as one streamline would. Results are recorded in
// the order seed, forward 1..C, backward -1..-C.

/// The mean of the samples at -K..K that lie inside, recorded at the seed where it lies inside;
/// count receives the number of those samples. Returns the mean, or 0 where the seed is outside.
template <typename Points, typename Reach>
typename Points::Real seedFilter(const Points& points, const Reach& reach,
                                 typename Points::Count& count) {
  using Real = typename Points::Real;
  using Count = typename Points::Count;
  count = Count{};
  Real total{};
  for (int k = -reach.halfLength; k <= reach.halfLength; ++k) {
    const auto in = points.inside(k);
    total = select(in, total + points.sample(k), total);
    count = select(in, count + 1, count);
  }
  const auto seed = points.inside(0);
  // The reciprocal is taken first, as the incremental steps do, so all results round alike.
  const Real result = select(seed, total * points.reciprocal(count), Real{});
  points.record(0, result, seed);
  return result;
}

/// One incremental step to centre m (1..C forward, -1..-C backward): the window gains the sample
/// K beyond m and loses the one K + 1 behind it, and the new mean is recorded at m. Where m is
/// outside, value and count stay as they are and nothing is recorded.
template <typename Points, typename Reach>
void advanceFilter(const Points& points, const Reach& reach, int m, typename Points::Real& value,
                   typename Points::Count& count) {
  using Count = typename Points::Count;
  const int direction = m > 0 ? 1 : -1;
  const int entering = m + direction * reach.halfLength;
  const int leaving = m - direction * (reach.halfLength + 1);
  const auto at = points.inside(m);
  Count n = select(points.inside(entering), count + 1, count);
  n = select(points.inside(leaving), n - 1, n);
  const auto next =
      value + (points.sample(entering) - points.sample(leaving)) * points.reciprocal(n);
  value = select(at, next, value);
  count = select(at, n, count);
  points.record(m, value, at);
}

/// The box filter of the periodic, unmasked grid: the 2C + 1 results of one streamline (or of one
/// per lane), the seed's and then each side's incremental steps, each side starting from the
/// seed's result and count. On grids smaller than a streamline's reach the update is not a true
/// mean, as it never was.
template <typename Points, typename Reach>
void convolveStreamline(const Points& points, const Reach& reach) {
  using Real = typename Points::Real;
  using Count = typename Points::Count;
  Count seedCount;
  const Real seedResult = seedFilter(points, reach, seedCount);
  for (int direction = 1; direction >= -1; direction -= 2) {
    Real value = seedResult;
    Count count = seedCount;
    for (int m = 1; m <= reach.centres; ++m)
      advanceFilter(points, reach, direction * m, value, count);
  }
}

/// The box filter where samples come and go at closed edges and masked cells: a running sum and
/// count of the contained samples of the window, moved whether or not its centre is inside, so
/// every result is the true mean of its window.
template <typename Points, typename Reach>
void convolveRunningSum(const Points& points, const Reach& reach) {
  using Real = typename Points::Real;
  using Count = typename Points::Count;
  Real seedSum{};
  Count seedCount{};
  for (int k = -reach.halfLength; k <= reach.halfLength; ++k) {
    const auto in = points.inside(k);
    seedSum = select(in, seedSum + points.sample(k), seedSum);
    seedCount = select(in, seedCount + 1, seedCount);
  }
  points.record(0, seedSum * points.reciprocal(seedCount), points.inside(0));
  for (int direction = 1; direction >= -1; direction -= 2) {
    Real sum = seedSum;
    Count count = seedCount;
    for (int step = 1; step <= reach.centres; ++step) {
      const int m = direction * step;
      const int entering = m + direction * reach.halfLength;
      const int leaving = m - direction * (reach.halfLength + 1);
      const auto in = points.inside(entering);
      sum = select(in, sum + points.sample(entering), sum);
      count = select(in, count + 1, count);
      const auto out = points.inside(leaving);
      sum = select(out, sum - points.sample(leaving), sum);
      count = select(out, count - 1, count);
      points.record(m, sum * points.reciprocal(count), points.inside(m));
    }
  }
}

/// The weighted mean at centre c of the contained samples c - K .. c + K, weights[0..2K] being
/// w(-K) .. w(K), recorded where c is inside.
template <typename Points, typename Reach>
void weightedResult(const Points& points, const Reach& reach, const double* weights, int c) {
  using Real = typename Points::Real;
  Real sum{};
  Real weightSum{};
  for (int k = -reach.halfLength; k <= reach.halfLength; ++k) {
    const auto in = points.inside(c + k);
    const double w = weights[k + reach.halfLength];
    sum = select(in, sum + w * points.sample(c + k), sum);
    weightSum = select(in, weightSum + w, weightSum);
  }
  points.record(c, sum * points.inverse(weightSum), points.inside(c));
}

/// The weighted kernels: every result a direct weighted mean, O(K) each.
template <typename Points, typename Reach>
void convolveWeighted(const Points& points, const Reach& reach, const double* weights) {
  weightedResult(points, reach, weights, 0);
  for (int direction = 1; direction >= -1; direction -= 2)
    for (int step = 1; step <= reach.centres; ++step)
      weightedResult(points, reach, weights, direction * step);
}

}  // namespace fastlic
