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

/// The box filter over the points of a streamline, written once for a single streamline and for
/// lanes of several. A Points view supplies the types Real (double, or a vector of doubles) and
/// Count (int, or a vector of doubles holding whole numbers, exact either way), and for a signed
/// step k from the seed (-19..19):
///   Real sample(k): the texture value there as a double, 0 where outside;
///   Mask inside(k): whether the point locates inside the grid (EveryLane when all do);
///   void record(k, Real value, Mask where): record value at point k where the mask holds;
///   Real reciprocal(Count n): 1 / n, rounded.
/// Every lane performs the same IEEE operations as one streamline would.

/// The mean of the samples at -10..10 that lie inside, recorded at the seed where it lies inside;
/// count receives the number of those samples. Returns the mean, or 0 where the seed is outside.
template <typename Points>
typename Points::Real seedFilter(const Points& points, typename Points::Count& count) {
  using Real = typename Points::Real;
  using Count = typename Points::Count;
  count = Count{};
  Real total{};
  for (int k = -kKernelHalfLength; k <= kKernelHalfLength; ++k) {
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

/// One incremental step to centre m (1..9 forward, -1..-9 backward): the window gains the sample
/// 10 beyond m and loses the one 11 behind it, and the new mean is recorded at m. Where m is
/// outside, value and count stay as they are and nothing is recorded.
template <typename Points>
void advanceFilter(const Points& points, int m, typename Points::Real& value,
                   typename Points::Count& count) {
  using Count = typename Points::Count;
  const int direction = m > 0 ? 1 : -1;
  const int entering = m + direction * kKernelHalfLength;
  const int leaving = m - direction * (kKernelHalfLength + 1);
  const auto at = points.inside(m);
  Count n = select(points.inside(entering), count + 1, count);
  n = select(points.inside(leaving), n - 1, n);
  const auto next =
      value + (points.sample(entering) - points.sample(leaving)) * points.reciprocal(n);
  value = select(at, next, value);
  count = select(at, n, count);
  points.record(m, value, at);
}

/// The 19 results of one streamline (or of one per lane): the seed's, then forward centres 1..9
/// and backward centres -1..-9, each side starting from the seed's result and count.
template <typename Points>
void convolveStreamline(const Points& points) {
  using Real = typename Points::Real;
  using Count = typename Points::Count;
  Count seedCount;
  const Real seedResult = seedFilter(points, seedCount);
  for (int direction = 1; direction >= -1; direction -= 2) {
    Real value = seedResult;
    Count count = seedCount;
    for (int m = 1; m <= kCentresPerDirection; ++m)
      advanceFilter(points, direction * m, value, count);
  }
}

}  // namespace fastlic
