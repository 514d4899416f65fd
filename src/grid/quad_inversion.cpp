/*
 * Inverts a quad's bilinear map. With e = b - a, f = c - a, g = a - b - c + d and h = p - a, the
 * map is h = t e + s f + s t g. Crossing both sides with e + s g removes t and leaves k2 s^2 + k1
 * s + k0 = 0. invertQuad solves this for s, and tryCandidate recovers t from s and accepts the
 * first pair that lies within tolerance of [0, 1].
 */
#include "fastlic/grid/quad_inversion.h"

#include <algorithm>
#include <cmath>

namespace fastlic {

namespace {

double cross(PlanePoint p, PlanePoint q) { return p.x * q.y - p.y * q.x; }

bool withinTolerance(double value) {
  return value >= -kQuadTolerance && value <= 1.0 + kQuadTolerance;
}

// t follows from s along the larger component of the t-direction at s, which loses the least.
bool tryCandidate(double s, PlanePoint e, PlanePoint f, PlanePoint g, PlanePoint h,
                  QuadPosition& position) {
  if (!withinTolerance(s)) return false;
  const double dx = e.x + g.x * s;
  const double dy = e.y + g.y * s;
  double t = 0.0;
  // Dividing by the larger component keeps the divisor farthest from zero. When both components
  // are zero, the t-direction vanishes at s and the candidate is dropped.
  if (std::fabs(dx) >= std::fabs(dy)) {
    if (dx == 0.0) return false;
    t = (h.x - f.x * s) / dx;
  } else {
    t = (h.y - f.y * s) / dy;
  }
  if (!withinTolerance(t)) return false;
  // Values that are accepted but lie slightly outside are clamped: an s of -1e-7 becomes 0.
  position.s = std::clamp(s, 0.0, 1.0);
  position.t = std::clamp(t, 0.0, 1.0);
  return true;
}

}  // namespace

bool invertQuad(PlanePoint a, PlanePoint b, PlanePoint c, PlanePoint d, PlanePoint p,
                QuadPosition& position) {
  const PlanePoint e{b.x - a.x, b.y - a.y};
  const PlanePoint f{c.x - a.x, c.y - a.y};
  const PlanePoint g{((a.x - b.x) - c.x) + d.x, ((a.y - b.y) - c.y) + d.y};
  const PlanePoint h{p.x - a.x, p.y - a.y};
  const double k2 = cross(g, f);
  const double k1 = cross(e, f) + cross(h, g);
  const double k0 = cross(h, e);
  // With no s^2 term the equation is linear, k1 s + k0 = 0; if k1 is also zero, no single s
  // follows.
  if (k2 == 0.0) {
    if (k1 == 0.0) return false;
    return tryCandidate((-k0) / k1, e, f, g, h, position);
  }
  const double w = k1 * k1 - (4.0 * k0) * k2;
  if (w < 0.0) return false;
  const double r = std::sqrt(w);
  // q takes k1's sign, so the two magnitudes add without cancellation; the roots are then q / k2
  // and k0 / q.
  const double q = k1 >= 0.0 ? -0.5 * (k1 + r) : -0.5 * (k1 - r);
  if (tryCandidate(q / k2, e, f, g, h, position)) return true;
  // q is zero only when k1 and the discriminant are both zero, a double root at s = 0 that q / k2
  // already tried.
  if (q == 0.0) return false;
  return tryCandidate(k0 / q, e, f, g, h, position);
}

}  // namespace fastlic
