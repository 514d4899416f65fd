#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <vector>

#include "fastlic/grid/point3d.h"
#include "fastlic/grid/reg_grid.h"
#include "fastlic/lic/cell_locator.h"

namespace fastlic {

/// Points traced in each direction from a seed.
inline constexpr int kStreamlineSteps = 19;
/// Signed arc length of one step, in cells, along the normalised field.
inline constexpr double kStepLength = 0.5;

/// The points of one streamline: forward points F1..F19 at 0..18, backward points B1..B19 at
/// 19..37 and the seed at 38.
struct Streamline {
  std::array<Point3D, 2 * kStreamlineSteps + 1> points{};
};

/// Where pointAt(k) lives in Streamline::points.
inline int streamlineSlot(int k) {
  assert(k >= -kStreamlineSteps && k <= kStreamlineSteps);
  return k == 0 ? 2 * kStreamlineSteps : (k > 0 ? k - 1 : kStreamlineSteps - 1 - k);
}

/// The point k steps from the seed, k in [-19, 19]: 0 is the seed, k > 0 is F_k, k < 0 is B_-k.
inline Point3D& pointAt(Streamline& s, int k) {
  return s.points[static_cast<std::size_t>(streamlineSlot(k))];
}
inline const Point3D& pointAt(const Streamline& s, int k) {
  return s.points[static_cast<std::size_t>(streamlineSlot(k))];
}

/// Advances p in place by one fourth-order Runge-Kutta step of signed length h along the field of
/// grid, sampled by nearest cell and normalised unless tiny. A step that starts on a zero vector
/// does not move; a NaN or infinite vector makes the position NaN, which locates outside.
void rk4Step(const RegGrid& grid, Point3D& p, double h);

/// rk4Step on CurrentGrid.
void rk4Step(Point3D& p, double h);

/// Fills all 39 points of s from the centre of cell (i, j) of grid: 19 steps of +0.5 and 19 of
/// -0.5. Positions are not wrapped; only the field lookups wrap.
void traceStreamline(const RegGrid& grid, Streamline& s, int i, int j);

/// traceStreamline on CurrentGrid.
void traceStreamline(Streamline& s, int i, int j);

/// A streamline of any number of steps S each way, laid out as Streamline lays out its 19:
/// forward points at 0..S-1, backward points at S..2S-1, the seed at 2S.
struct StreamlinePoints {
  explicit StreamlinePoints(int stepCount)
      : steps(stepCount), points(2 * static_cast<std::size_t>(stepCount) + 1) {}
  int steps;
  std::vector<Point3D> points;
};

/// The point k steps from the seed, k in [-S, S].
inline const Point3D& pointAt(const StreamlinePoints& s, int k) {
  assert(k >= -s.steps && k <= s.steps);
  const int slot = k == 0 ? 2 * s.steps : (k > 0 ? k - 1 : s.steps - 1 - k);
  return s.points[static_cast<std::size_t>(slot)];
}

/// Fills s from the centre of cell (i, j): s.steps steps of +step forward and of -step backward,
/// the field sampled through locator. With headless, each cursor keeps a reference direction,
/// the seed's direction at first, and each Runge-Kutta stage's direction is negated where its dot
/// product with the step's first (oriented) direction, or for that one with the reference, is
/// negative.
void traceStreamline(const CellLocator& locator, StreamlinePoints& s, int i, int j, double step,
                     bool headless);

}  // namespace fastlic
