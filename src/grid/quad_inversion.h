#pragma once

namespace fastlic {

/// A point of the plane in the field's coordinates.
struct PlanePoint {
  double x = 0.0;
  double y = 0.0;
};

/// Where a point falls within one quad: s from corner a towards c, t from a towards b, each in
/// [0, 1].
struct QuadPosition {
  double s = 0.0;
  double t = 0.0;
};

/// How far outside [0, 1] a solution may lie and still be taken, 2^-20.
inline constexpr double kQuadTolerance = 1.0 / 1048576.0;

/// Whether the quad with corners a = (i, j), b = (i, j + 1), c = (i + 1, j), d = (i + 1, j + 1)
/// holds p: the bilinear inversion's candidates for s tried in order, the first with s and t
/// within kQuadTolerance of [0, 1] accepted and clamped into position. All in IEEE double in the
/// order of the rule, no fused operations.
bool invertQuad(PlanePoint a, PlanePoint b, PlanePoint c, PlanePoint d, PlanePoint p,
                QuadPosition& position);

}  // namespace fastlic
