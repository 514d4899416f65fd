/*
 * Tests the lattice locator and the field sampling against a reference written out here with none
 * of the engine's code. Rectilinear grids are searched axis by axis and curvilinear ones quad by
 * quad in row-major order. The reference then interpolates each pixel's four corner nodes and
 * masks the pixel as the engine should. Each sampling case runs both, comparing location,
 * fractions, mask and both vector forms bit for bit. Further tests pin the rules at node lines,
 * the tolerance at a curvilinear edge, the quad index on tangled grids, scalar sampling, the
 * refusal of bad coordinates and frames, and grained noise.
 */
#include "fastlic/grid/lattice_sampling.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fastlic/grid/field_coordinates.h"
#include "fastlic/grid/lattice_locator.h"
#include "fastlic/grid/picture_frame.h"
#include "fastlic/input/uniform_noise.h"

namespace fastlic {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The rules evaluated the plain way: every axis searched from the start, every quad tried in
// row-major order, nothing shared with the engine's code.
struct Located {
  // i is the row of the cell and s the fraction towards node row i + 1; j is the column and t the
  // fraction towards node column j + 1. On a rectilinear grid y gives the row and x the column.
  bool inside = false;
  int i = 0;
  int j = 0;
  double s = 0.0;
  double t = 0.0;
};

// Works on increasing or decreasing axes, taking the direction from the first two nodes, so it
// needs at least two. The index is the last cell whose start is not past p, so a point on an
// interior node goes to the higher cell: on nodes 0, 1, 2, p = 1 gives index 1 and fraction 0,
// while p = 2 gives index 1 and fraction 1.
bool axisLocate(const std::vector<double>& nodes, double p, int& index, double& fraction) {
  const std::size_t n = nodes.size();
  const bool increasing = nodes[1] > nodes[0];
  if (increasing ? (p < nodes[0] || p > nodes[n - 1]) : (p > nodes[0] || p < nodes[n - 1])) {
    return false;
  }
  index = -1;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (increasing ? nodes[k] <= p : nodes[k] >= p) index = static_cast<int>(k);
  }
  fraction = (p - nodes[index]) / (nodes[index + 1] - nodes[index]);
  return true;
}

// Inverts the bilinear map of the quad with corners (i, j), (i, j + 1), (i + 1, j), (i + 1, j +
// 1). With e from corner 0 to corner 1, f from corner 0 to corner 2 and g the twist, h = s f + t e
// + s t g reduces to the quadratic k2 s squared + k1 s + k0 = 0 in s.
bool quadAccepts(const double* qx, const double* qy, double px, double py, double& s, double& t) {
  // Fractions up to 2^-20 outside the quad still count, and are then clamped into [0, 1].
  const double tolerance = std::ldexp(1.0, -20);
  const double ex = qx[1] - qx[0];
  const double ey = qy[1] - qy[0];
  const double fx = qx[2] - qx[0];
  const double fy = qy[2] - qy[0];
  const double gx = ((qx[0] - qx[1]) - qx[2]) + qx[3];
  const double gy = ((qy[0] - qy[1]) - qy[2]) + qy[3];
  const double hx = px - qx[0];
  const double hy = py - qy[0];
  const double k2 = gx * fy - gy * fx;
  const double k1 = (ex * fy - ey * fx) + (hx * gy - hy * gx);
  const double k0 = hx * ey - hy * ex;
  std::vector<double> candidates;
  // A zero leading coefficient leaves a linear equation, and a zero k1 there leaves no candidate
  // at all.
  if (k2 == 0.0) {
    if (k1 != 0.0) candidates.push_back((-k0) / k1);
  } else {
    const double w = k1 * k1 - (4.0 * k0) * k2;
    // Written as !(w < 0) so only a negative discriminant is dropped here; a NaN one yields NaN
    // candidates, which the range test below rejects.
    if (!(w < 0.0)) {
      const double r = std::sqrt(w);
      // q is formed from k1 and r of the same sign so they never cancel, and the second root comes
      // from k0 / q, since the two roots multiply to k0 / k2.
      const double q = k1 >= 0.0 ? -0.5 * (k1 + r) : -0.5 * (k1 - r);
      candidates.push_back(q / k2);
      if (q != 0.0) candidates.push_back(k0 / q);
    }
  }
  for (const double cs : candidates) {
    // The comparisons are negated so that a NaN candidate fails. Candidates are tried in order,
    // and the first whose t also lies in range wins.
    if (!(cs >= -tolerance && cs <= 1.0 + tolerance)) continue;
    const double dx = ex + gx * cs;
    const double dy = ey + gy * cs;
    double ct = 0.0;
    // t is solved through the larger component of the edge direction e + g s, to avoid dividing by
    // a small number; if even that component is 0, the edge has collapsed to a point and the
    // candidate is skipped.
    if (std::fabs(dx) >= std::fabs(dy)) {
      if (dx == 0.0) continue;
      ct = (hx - fx * cs) / dx;
    } else {
      ct = (hy - fy * cs) / dy;
    }
    if (!(ct >= -tolerance && ct <= 1.0 + tolerance)) continue;
    s = cs < 0.0 ? 0.0 : (cs > 1.0 ? 1.0 : cs);
    t = ct < 0.0 ? 0.0 : (ct > 1.0 ? 1.0 : ct);
    return true;
  }
  return false;
}

// Curvilinear grids keep the first quad that accepts in row-major order, so where quads overlap or
// fold, the lowest (i, j) wins.
Located referenceLocate(const FieldCoordinates& xy, int rows, int cols, double px, double py) {
  Located at;
  if (!xy.curvilinear) {
    at.inside = axisLocate(xy.x, px, at.j, at.t) && axisLocate(xy.y, py, at.i, at.s);
    return at;
  }
  for (int i = 0; i + 1 < rows; ++i) {
    for (int j = 0; j + 1 < cols; ++j) {
      // Flat indices of the four corners in row-major node order.
      const std::size_t n[4] = {static_cast<std::size_t>(i * cols + j),
                                static_cast<std::size_t>(i * cols + j + 1),
                                static_cast<std::size_t>((i + 1) * cols + j),
                                static_cast<std::size_t>((i + 1) * cols + j + 1)};
      const double qx[4] = {xy.x[n[0]], xy.x[n[1]], xy.x[n[2]], xy.x[n[3]]};
      const double qy[4] = {xy.y[n[0]], xy.y[n[1]], xy.y[n[2]], xy.y[n[3]]};
      if (quadAccepts(qx, qy, px, py, at.s, at.t)) {
        at.inside = true;
        at.i = i;
        at.j = j;
        return at;
      }
    }
  }
  return at;
}

struct Reference {
  std::vector<Located> located;
  std::vector<double> u, v;
  std::vector<bool> masked;
};

// Pixel centres run rightwards from xLo and downwards from yHi, so row 0 is the top of the
// picture: frame {3, 4, {-0.5, 3.5, -0.5, 2.5}} has dx = dy = 1, centres x = 0, 1, 2, 3 and y = 2,
// 1, 0.
Reference referenceSample(const FieldCoordinates& xy, int rows, int cols,
                          const std::vector<Vector3D>& field,
                          const std::vector<std::uint8_t>& nodeMask, const PictureFrame& frame) {
  Reference out;
  const double dx = (frame.extent.xHi - frame.extent.xLo) / frame.cols;
  const double dy = (frame.extent.yHi - frame.extent.yLo) / frame.rows;
  for (int r = 0; r < frame.rows; ++r) {
    for (int c = 0; c < frame.cols; ++c) {
      const double px = frame.extent.xLo + (c + 0.5) * dx;
      const double py = frame.extent.yHi - (r + 0.5) * dy;
      const Located at = referenceLocate(xy, rows, cols, px, py);
      out.located.push_back(at);
      bool masked = !at.inside;
      double u = 0.0;
      double v = 0.0;
      if (!masked) {
        double fu[2][2];
        double fv[2][2];
        for (int a = 0; a < 2; ++a) {
          for (int b = 0; b < 2; ++b) {
            const std::size_t n = static_cast<std::size_t>((at.i + a) * cols + at.j + b);
            fu[a][b] = field[n].x;
            fv[a][b] = field[n].y;
            // A pixel is masked if any of its four corners is masked or has a non-finite u or v,
            // even a corner whose weight is zero.
            if ((!nodeMask.empty() && nodeMask[n] != 0) || !std::isfinite(field[n].x) ||
                !std::isfinite(field[n].y)) {
              masked = true;
            }
          }
        }
        if (!masked) {
          const double s = at.s;
          const double t = at.t;
          u = (1 - s) * ((1 - t) * fu[0][0] + t * fu[0][1]) +
              s * ((1 - t) * fu[1][0] + t * fu[1][1]);
          v = (1 - s) * ((1 - t) * fv[0][0] + t * fv[0][1]) +
              s * ((1 - t) * fv[1][0] + t * fv[1][1]);
          // The lattice components are down = -(v / dy) and across = u / dx, since rows grow as y
          // falls. A finite sample can still mask its pixel when one of these overflows, as 1e300
          // does over a pixel width of 2.5e-51.
          masked = !std::isfinite(-(v / dy)) || !std::isfinite(u / dx);
        }
      }
      // Masked pixels carry zero components, the values the engine is expected to write for them.
      out.u.push_back(masked ? 0.0 : u);
      out.v.push_back(masked ? 0.0 : v);
      out.masked.push_back(masked);
    }
  }
  return out;
}

// Grids: rectilinear ones by their axes, curvilinear ones by a function of the node (i, j).
FieldCoordinates rectilinear(std::vector<double> x, std::vector<double> y) {
  return {std::move(x), std::move(y), false};
}

// The node function is called once per node in row-major order and returns x and y as a pair; the
// jittered grids below depend on this order.
template <typename F>
FieldCoordinates curvilinear(int rows, int cols, F node) {
  FieldCoordinates xy{{}, {}, true};
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      const auto [px, py] = node(i, j);
      xy.x.push_back(px);
      xy.y.push_back(py);
    }
  }
  return xy;
}

// A field that changes linearly with both node indices, with z always 0; cases replace single
// nodes through nodeValues.
std::vector<Vector3D> smoothField(int rows, int cols) {
  std::vector<Vector3D> field;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) field.push_back({0.3 + 0.7 * j - 0.2 * i, 1.1 * i - 0.4, 0.0});
  }
  return field;
}

// frame holds the rows, the columns and the extent xLo, xHi, yLo, yHi; an empty nodeMask masks no
// node.
struct SamplingCase {
  std::string name;
  FieldCoordinates xy;
  int rows;
  int cols;
  PictureFrame frame;
  std::vector<std::uint8_t> nodeMask;
  std::vector<std::pair<std::size_t, Vector3D>> nodeValues;  // overrides of the smooth field
};

std::vector<SamplingCase> samplingCases() {
  std::vector<SamplingCase> cases;
  const double pi = std::acos(-1.0);
  // Centres on every node line and on the outer edges: x = 0..3 with dx = 1 from -0.5.
  cases.push_back({"increasing, centres on nodes",
                   rectilinear({0, 1, 2, 3}, {0, 1, 2}),
                   3,
                   4,
                   {3, 4, {-0.5, 3.5, -0.5, 2.5}},
                   {},
                   {}});
  // Both axes decrease and the picture reaches past the grid on every side, so some pixels fall
  // outside.
  cases.push_back({"decreasing both axes, picture beyond the grid",
                   rectilinear({3, 2.5, 1, -2}, {5, 4, 0}),
                   3,
                   4,
                   {9, 11, {-3, 4, -1, 6}},
                   {},
                   {}});
  cases.push_back({"stretched x, decreasing y, finer picture",
                   rectilinear({0, 0.01, 0.05, 0.2, 1.0, 3.0}, {1, 0.5, 0.25, 0.125}),
                   4,
                   6,
                   {17, 23, {0, 3, 0.125, 1}},
                   {},
                   {}});
  SamplingCase masked{"node mask and non-finite nodes",
                      rectilinear({0, 1, 2, 3, 4}, {0, 1, 2, 3}),
                      4,
                      5,
                      {12, 15, {-0.2, 4.2, -0.1, 3.1}},
                      {},
                      {}};
  // nodeMask[6] is node (1, 1) of the five-column grid; nodes 13, 3 and 19 get a NaN u, an
  // infinite v and a finite but huge value.
  masked.nodeMask.assign(20, 0);
  masked.nodeMask[6] = 1;
  masked.nodeValues = {{13, {kNaN, 1, 0}}, {3, {1, kInf, 0}}, {19, {1e308, 1e308, 0}}};
  cases.push_back(masked);
  // The grid is 1e-50 wide, so a pixel is 2.5e-51 wide and a u of 1e300 divided by that overflows.
  cases.push_back({"overflowing lattice components",
                   rectilinear({0, 1e-50}, {0, 1e-50}),
                   2,
                   2,
                   {4, 4, {0, 1e-50, 0, 1e-50}},
                   {},
                   {{0, {1e300, 1e300, 0}}}});
  // An axis-aligned grid stored node by node still goes through the quad search, including the
  // first-quad rule on node lines.
  cases.push_back({"rectilinear nodes given as 2-D follow the quads",
                   curvilinear(3, 4,
                               [](int i, int j) {
                                 return std::pair{1.0 * j, 2.0 * i};
                               }),
                   3,
                   4,
                   {5, 4, {-0.5, 3.5, -0.5, 4.5}},
                   {},
                   {}});
  cases.push_back(
      {"rotated and sheared",
       curvilinear(5, 6,
                   [](int i, int j) {
                     return std::pair{0.8 * j - 0.6 * i + 0.1 * i * j, 0.6 * j + 0.8 * i};
                   }),
       5,
       6,
       {21, 19, {-3, 5, -0.5, 7.5}},
       {},
       {}});
  // Row 0 has radius 0, so its quads collapse towards the centre point.
  cases.push_back({"polar from the centre, (x, z) plane",
                   curvilinear(6, 9,
                               [pi](int i, int j) {
                                 const double r = 0.4 * i;
                                 const double theta = pi * j / 8.0;
                                 return std::pair{r * std::sin(theta), r * std::cos(theta)};
                               }),
                   6,
                   9,
                   {24, 13, {0, 2, -2, 2}},
                   {},
                   {}});
  // With a step of 2 pi / 11 over 13 columns, column 11 returns to column 0 and column 12 overlaps
  // column 1, so on the seam the first accepting quad decides.
  cases.push_back({"full ring that closes on itself, overlapping seam",
                   curvilinear(4, 13,
                               [pi](int i, int j) {
                                 const double r = 1.0 + 0.5 * i;
                                 const double theta = 2.0 * pi * j / 11.0;
                                 return std::pair{r * std::cos(theta), r * std::sin(theta)};
                               }),
                   4,
                   13,
                   {31, 29, {-2.6, 2.6, -2.6, 2.6}},
                   {},
                   {}});
  // From column 4 on x runs back, column 4 lying at x = 2 + 0.3 i, so later quads are laid over
  // earlier ones.
  cases.push_back({"folded: the grid runs back over itself",
                   curvilinear(4, 7,
                               [](int i, int j) {
                                 const double x = j < 4 ? 1.0 * j : 6.0 - j + 0.3 * i;
                                 return std::pair{x, 1.0 * i + 0.25 * j};
                               }),
                   4,
                   7,
                   {23, 17, {-0.5, 4, -0.2, 4.8}},
                   {},
                   {}});
  // Node (0, 1) moved to (2, 2) twists the upper quads, and all of row 2 sits on (1, 3),
  // collapsing each lower quad's far edge to a point.
  cases.push_back({"bow-tie and collapsed quads",
                   curvilinear(3, 3,
                               [](int i, int j) {
                                 if (i == 0 && j == 1) return std::pair{2.0, 2.0};
                                 if (i == 2) return std::pair{1.0, 3.0};
                                 return std::pair{1.0 * j, 1.5 * i};
                               }),
                   3,
                   3,
                   {19, 21, {-0.5, 2.5, -0.5, 3.5}},
                   {},
                   {}});
  return cases;
}

// The smooth field with the case's overrides applied by flat node index.
std::vector<Vector3D> caseField(const SamplingCase& test) {
  std::vector<Vector3D> field = smoothField(test.rows, test.cols);
  for (const auto& [node, value] : test.nodeValues) field[node] = value;
  return field;
}

// The coordinates and the frame are validated first, so every case is one the engine must accept.
TEST(LatticeSamplingTest, EveryPixelAgreesBitForBitWithThePlainEvaluation) {
  for (const SamplingCase& test : samplingCases()) {
    SCOPED_TRACE(test.name);
    validateFieldCoordinates(test.xy, test.rows, test.cols);
    validatePictureFrame(test.frame);
    const std::vector<Vector3D> field = caseField(test);
    const Reference expected =
        referenceSample(test.xy, test.rows, test.cols, field, test.nodeMask, test.frame);
    const LatticeLocator locator(test.xy, test.rows, test.cols, test.frame);
    RegGrid lattice(test.frame.rows, test.frame.cols);
    const LatticeSamples samples =
        sampleField(locator, test.frame, {test.rows, test.cols, field, test.nodeMask}, lattice);
    // The physical components are copied out before writeLatticeVectors turns the same storage
    // into lattice components in place.
    std::vector<Vector3D> physical(lattice.vectors.data(),
                                   lattice.vectors.data() + lattice.vectors.size());
    writeLatticeVectors(samples, test.frame, lattice);
    const double dx = (test.frame.extent.xHi - test.frame.extent.xLo) / test.frame.cols;
    const double dy = (test.frame.extent.yHi - test.frame.extent.yLo) / test.frame.rows;
    std::size_t inside = 0;
    std::size_t masked = 0;
    for (int r = 0; r < test.frame.rows; ++r) {
      for (int c = 0; c < test.frame.cols; ++c) {
        SCOPED_TRACE(testing::Message() << "pixel " << r << ", " << c);
        const std::size_t p = static_cast<std::size_t>(r) * test.frame.cols + c;
        const Located& want = expected.located[p];
        const PixelLocation got = locator.locate(r, c);
        ASSERT_EQ(got.inside(), want.inside);
        if (want.inside) {
          ++inside;
          EXPECT_EQ(got.i, want.i);
          EXPECT_EQ(got.j, want.j);
          // Fractions are compared as bit patterns, so -0.0 against 0.0, or a difference in the
          // last bit, fails.
          EXPECT_EQ(std::bit_cast<std::uint64_t>(got.s), std::bit_cast<std::uint64_t>(want.s));
          EXPECT_EQ(std::bit_cast<std::uint64_t>(got.t), std::bit_cast<std::uint64_t>(want.t));
        }
        EXPECT_EQ(samples.mask[p] != 0, expected.masked[p]);
        masked += expected.masked[p] ? 1 : 0;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(physical[p].x),
                  std::bit_cast<std::uint64_t>(expected.u[p]));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(physical[p].y),
                  std::bit_cast<std::uint64_t>(expected.v[p]));
        EXPECT_EQ(physical[p].z, 0.0);
        const Vector3D lattice_vector = lattice.vectors[r][c];
        const double down = expected.masked[p] ? 0.0 : -(expected.v[p] / dy);
        const double across = expected.masked[p] ? 0.0 : expected.u[p] / dx;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(lattice_vector.x),
                  std::bit_cast<std::uint64_t>(down));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(lattice_vector.y),
                  std::bit_cast<std::uint64_t>(across));
      }
    }
    // The masked count reported by sampleField must match the mask entries counted one by one.
    EXPECT_EQ(samples.masked, masked);
    // Every case must exercise the locating rule, not just fall outside.
    EXPECT_GT(inside, 0U);
  }
}

TEST(LatticeSamplingTest, NodeLinesTakeTheHigherIndexOnAxesAndTheFirstQuadInCoordinates) {
  // x = 0, 1, 2: the centre x = 1 lies on a node line, and at x = 2 on the last edge.
  const PictureFrame frame{1, 3, {-0.5, 2.5, 0, 1}};
  const LatticeLocator axes(rectilinear({0, 1, 2}, {0, 1}), 2, 3, frame);
  EXPECT_EQ(axes.locate(0, 1).j, 1);
  EXPECT_EQ(axes.locate(0, 1).t, 0.0);
  EXPECT_EQ(axes.locate(0, 2).j, 1);
  EXPECT_EQ(axes.locate(0, 2).t, 1.0);
  // As quads, quad 0 is tried first and already accepts x = 1 on its far edge, so there the lower
  // index wins with t = 1.
  const LatticeLocator quads(curvilinear(2, 3,
                                         [](int i, int j) {
                                           return std::pair{1.0 * j, 1.0 * i};
                                         }),
                             2, 3, frame);
  EXPECT_EQ(quads.locate(0, 1).j, 0);
  EXPECT_EQ(quads.locate(0, 1).t, 1.0);
}

TEST(LatticeSamplingTest, CentresJustOutsideACurvilinearGridAreInsideWithinTheTolerance) {
  // Unit square; centres at x = 1 + 2^-21 (kept, clamped to t = 1) and 1 + 2^-19 (outside).
  const double near = std::ldexp(1.0, -21);
  const double far = std::ldexp(1.0, -19);
  const FieldCoordinates square = curvilinear(2, 2, [](int i, int j) {
    return std::pair{1.0 * j, 1.0 * i};
  });
  for (const auto& [offset, inside] : {std::pair{near, true}, std::pair{far, false}}) {
    const double x = 1.0 + offset;
    // A single pixel half a unit wide, centred on x at y = 0.5.
    const PictureFrame frame{1, 1, {x - 0.25, x + 0.25, 0.25, 0.75}};
    const PixelLocation at = LatticeLocator(square, 2, 2, frame).locate(0, 0);
    EXPECT_EQ(at.inside(), inside) << offset;
    if (inside) {
      EXPECT_EQ(at.t, 1.0);
    }
  }
}

// The index of quad boxes must find exactly the quad that trying every one in order finds,
// however the quads overlap, fold or collapse.
TEST(LatticeSamplingTest, QuadIndexFindsTheFirstAcceptingQuadOnTangledGrids) {
  // A fixed seed gives the same tangles on every run. The node function draws x and then y node by
  // node, so each grid follows from that order.
  std::mt19937 random(28);
  std::uniform_real_distribution<double> jitter(-1.0, 1.0);
  struct Tangle {
    const char* name;
    double amount;  // node displacement in node spacings
    int rows;
    int cols;
    double snap;  // nodes rounded to multiples of this (0: not), which collapses edges exactly
  };
  const double pi = std::acos(-1.0);
  for (const Tangle& tangle :
       {Tangle{"jittered", 0.3, 7, 9, 0}, Tangle{"overlapping", 1.2, 6, 6, 0},
        Tangle{"thoroughly folded", 3.0, 5, 8, 0}, Tangle{"thin strip", 0.05, 2, 40, 0},
        Tangle{"snapped: collapsed and collinear quads", 1.0, 8, 8, 1.0},
        Tangle{"polar, centre on the last row", -1.0, 5, 13, 0}}) {
    SCOPED_TRACE(tangle.name);
    const FieldCoordinates xy = curvilinear(tangle.rows, tangle.cols, [&](int i, int j) {
      // A negative amount selects the polar grid: the radius falls to 0 on the last row, and the
      // angle closes the full circle at the last column.
      if (tangle.amount < 0) {
        const double r = 0.7 * (tangle.rows - 1 - i);
        const double theta = 2.0 * pi * j / (tangle.cols - 1);
        return std::pair{r * std::cos(theta), r * std::sin(theta)};
      }
      double x = j + tangle.amount * jitter(random);
      double y = i + tangle.amount * jitter(random);
      if (tangle.snap > 0) {
        // Rounding to whole units makes neighbouring nodes coincide, giving quads with collapsed
        // edges or collinear corners.
        x = std::round(x / tangle.snap) * tangle.snap;
        y = std::round(y / tangle.snap) * tangle.snap;
      }
      return std::pair{x, y};
    });
    const Extent all = coordinateExtent(xy);
    // The picture covers every node with half a unit to spare, so pixels outside the grid are
    // checked too.
    const PictureFrame frame{67, 71, {all.xLo - 0.5, all.xHi + 0.5, all.yLo - 0.5, all.yHi + 0.5}};
    const LatticeLocator locator(xy, tangle.rows, tangle.cols, frame);
    const double dx = pixelWidth(frame);
    const double dy = pixelHeight(frame);
    int found = 0;
    for (int r = 0; r < frame.rows; ++r) {
      for (int c = 0; c < frame.cols; ++c) {
        const Located want = referenceLocate(
            xy, tangle.rows, tangle.cols, pixelCentreX(frame, dx, c), pixelCentreY(frame, dy, r));
        const PixelLocation got = locator.locate(r, c);
        ASSERT_EQ(got.inside(), want.inside) << r << ", " << c;
        if (!want.inside) continue;
        ++found;
        ASSERT_EQ(got.i, want.i) << r << ", " << c;
        ASSERT_EQ(got.j, want.j) << r << ", " << c;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.s), std::bit_cast<std::uint64_t>(want.s));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.t), std::bit_cast<std::uint64_t>(want.t));
      }
    }
    // More than 100 located pixels per tangle keeps the comparison from passing on a grid that the
    // picture mostly misses.
    EXPECT_GT(found, 100);
  }
}

// Node (0, 2) is NaN. The 8 centres run from x = -0.75 to 2.75 in steps of 0.5: those between 1
// and 2 lie in column 1 and take NaN through that corner, those between 0 and 1 stay finite, and
// those outside the grid are NaN; no mask stops the NaN from spreading.
TEST(LatticeSamplingTest, AColourScalarIsInterpolatedWhateverItsNodesHold) {
  const FieldCoordinates xy = rectilinear({0, 1, 2}, {0, 1});
  const PictureFrame frame{2, 8, {-1, 3, 0, 1}};
  const std::vector<double> scalar = {1, 2, kNaN, 3, 5, 7};
  const LatticeLocator locator(xy, 2, 3, frame);
  const std::vector<double> values = sampleScalar(locator, frame, 3, scalar);
  for (int r = 0; r < frame.rows; ++r) {
    for (int c = 0; c < frame.cols; ++c) {
      const PixelLocation at = locator.locate(r, c);
      const double value = values[static_cast<std::size_t>(r) * frame.cols + c];
      if (!at.inside()) {
        EXPECT_TRUE(std::isnan(value));
        continue;
      }
      const std::size_t n = static_cast<std::size_t>(at.i) * 3 + at.j;
      const double want = (1 - at.s) * ((1 - at.t) * scalar[n] + at.t * scalar[n + 1]) +
                          at.s * ((1 - at.t) * scalar[n + 3] + at.t * scalar[n + 4]);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(want));
      EXPECT_EQ(std::isnan(value), at.j == 1);
    }
  }
}

// Each refusal must be a std::invalid_argument whose message starts with the named argument; rfind
// at position 0 tests exactly that prefix.
TEST(LatticeSamplingTest, BadCoordinatesAndPicturesAreRefusedNamingTheArgument) {
  struct Bad {
    FieldCoordinates xy;
    int rows;
    int cols;
    const char* named;
  };
  // The refused cases are mismatched lengths, a repeated or unordered value, NaN, a value of 2e60,
  // a single node on an axis, infinity among curvilinear nodes, and an empty y.
  const Bad bad[] = {
      {rectilinear({0, 1, 2}, {0, 1}), 2, 4, "x:"},
      {rectilinear({0, 1, 2}, {0, 1, 2}), 2, 3, "y:"},
      {rectilinear({0, 1, 1}, {0, 1}), 2, 3, "x: values must be strictly"},
      {rectilinear({0, 2, 1}, {0, 1}), 2, 3, "x: values must be strictly"},
      {rectilinear({0, 1, 2}, {1, kNaN}), 2, 3, "y:"},
      {rectilinear({0, 1, 2e60}, {0, 1}), 2, 3, "x:"},
      {rectilinear({0}, {0, 1}), 2, 1, "x:"},
      {rectilinear({0, 1}, {0}), 1, 2, "y:"},
      {{{0, 1, 2, 3}, {0, 1, 2}, true}, 2, 2, "y:"},
      {{{0, 1, kInf, 3}, {0, 1, 2, 3}, true}, 2, 2, "x:"},
      {{{0, 1}, {}, false}, 1, 2, "y: missing"},
  };
  for (const Bad& b : bad) {
    try {
      validateFieldCoordinates(b.xy, b.rows, b.cols);
      ADD_FAILURE() << "accepted, expected " << b.named;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()).rfind(b.named, 0), 0U) << error.what();
    }
  }
  // The refused frames are zero rows or columns, 65536 by 32769 pixels, empty or reversed extents,
  // a width of 1e-61, NaN and a height of 2e60. The last line accepts 65536 by 32768 pixels and an
  // extent from -1e60 to 0 by 1e-59.
  const PictureFrame badFrames[] = {
      {0, 4, {0, 1, 0, 1}},    {4, 0, {0, 1, 0, 1}},    {65536, 32769, {0, 1, 0, 1}},
      {4, 4, {1, 1, 0, 1}},    {4, 4, {0, 1, 2, 1}},    {4, 4, {0, 1e-61, 0, 1}},
      {4, 4, {0, kNaN, 0, 1}}, {4, 4, {0, 1, 0, 2e60}},
  };
  for (const PictureFrame& frame : badFrames) {
    EXPECT_THROW(validatePictureFrame(frame), std::invalid_argument)
        << frame.rows << " x " << frame.cols;
  }
  EXPECT_NO_THROW(validatePictureFrame({65536, 32768, {-1e60, 0, 0, 1e-59}}));
}

// Each grain by grain block of the picture must equal one cell of uniform noise with the same seed
// on a grid rounded up: 20 by 33 with grain 7 uses a 3 by 5 coarse grid.
TEST(GrainedNoiseTest, EachGrainBlockTakesOneValueOfTheCoarseNoise) {
  for (const int grain : {1, 2, 3, 7, 64}) {
    SCOPED_TRACE(grain);
    RegGrid picture(20, 33);
    fillGrainedNoise(picture, 1234, grain);
    RegGrid coarse((20 + grain - 1) / grain, (33 + grain - 1) / grain);
    fillUniformNoise(coarse, 1234);
    for (int r = 0; r < 20; ++r) {
      for (int c = 0; c < 33; ++c) {
        ASSERT_EQ(picture.texture[r][c], coarse.texture[r / grain][c / grain]) << r << ", " << c;
      }
    }
  }
  RegGrid picture(4, 4);
  // The loop above accepts a grain of 64, while 65 is refused, and so is 0.
  EXPECT_THROW(fillGrainedNoise(picture, 1, 0), std::invalid_argument);
  EXPECT_THROW(fillGrainedNoise(picture, 1, 65), std::invalid_argument);
}

}  // namespace
}  // namespace fastlic
