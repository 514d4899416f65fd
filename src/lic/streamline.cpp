#include "fastlic/lic/streamline.h"

#include "fastlic/grid/reg_grid.h"
#include "fastlic/lic/runge_kutta.h"

namespace fastlic {

namespace {

// A point's three coordinates as the lanes of the Runge-Kutta step.
struct Triple {
  double x, y, z;
};
Triple operator+(const Triple& a, const Triple& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Triple operator*(const Triple& a, const Triple& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Triple operator*(double s, const Triple& v) { return {s * v.x, s * v.y, s * v.z}; }

// The grid's own field: each point located by the grid's lookup, each direction normalised on
// the spot; tiny vectors (zero included, and the zero vector outside) are used as they are.
struct GridField {
  CellLocation key(const Triple& p) const { return grid.locate(Point3D{p.x, p.y, p.z, 1.0}); }
  Triple direction(const CellLocation& at) const {
    const Vector3D v = at.inside ? grid.vectors[at.i][at.j] : Vector3D{};
    const Vector3D d = isTiny(v) ? v : normalized(v);
    return {d.x, d.y, d.z};
  }
  const RegGrid& grid;
};

// The field as a locator with boundaries and a mask sees it, directions oriented by a reference
// for headless fields.
struct LocatorField {
  using Direction = Triple;
  CellLocation key(const Triple& p) const { return locator.locate(Point3D{p.x, p.y, p.z, 1.0}); }
  Triple direction(const CellLocation& at) const {
    const Vector3D v = at.inside ? locator.grid.vectors[at.i][at.j] : Vector3D{};
    const Vector3D d = isTiny(v) ? v : normalized(v);
    return {d.x, d.y, d.z};
  }
  static Triple orient(const Triple& v, const Triple& r) {
    const double dot = v.x * r.x + v.y * r.y + v.z * r.z;
    return dot < 0.0 ? Triple{-v.x, -v.y, -v.z} : v;
  }
  static Triple motion(const Triple& v) { return v; }
  const CellLocator& locator;
};

}  // namespace

void rk4Step(const RegGrid& grid, Point3D& p, double h) {
  const GridField field{grid};
  Triple position[1] = {{p.x, p.y, p.z}};
  CellLocation at[1] = {field.key(position[0])};
  const Triple step[1] = {{h, h, h}};
  rungeKuttaStep(field, position, at, step);
  p = {position[0].x, position[0].y, position[0].z, 1.0};
}

void rk4Step(Point3D& p, double h) { rk4Step(*CurrentGrid, p, h); }

void traceStreamline(const RegGrid& grid, Streamline& s, int i, int j) {
  const GridField field{grid};
  const Point3D centre = pixelCentre(i, j);
  pointAt(s, 0) = centre;
  // The forward and the backward chain, stepped together.
  Triple position[2] = {{centre.x, centre.y, centre.z}, {centre.x, centre.y, centre.z}};
  CellLocation at[2] = {field.key(position[0]), field.key(position[1])};
  const Triple step[2] = {{kStepLength, kStepLength, kStepLength},
                          {-kStepLength, -kStepLength, -kStepLength}};
  for (int k = 1; k <= kStreamlineSteps; ++k) {
    rungeKuttaStep(field, position, at, step);
    pointAt(s, k) = {position[0].x, position[0].y, position[0].z, 1.0};
    pointAt(s, -k) = {position[1].x, position[1].y, position[1].z, 1.0};
  }
}

void traceStreamline(Streamline& s, int i, int j) { traceStreamline(*CurrentGrid, s, i, j); }

}  // namespace fastlic

namespace fastlic {

void traceStreamline(const CellLocator& locator, StreamlinePoints& s, int i, int j, double step,
                     bool headless) {
  const LocatorField field{locator};
  const Point3D centre = pixelCentre(i, j);
  s.points[2 * static_cast<std::size_t>(s.steps)] = centre;
  Triple position[2] = {{centre.x, centre.y, centre.z}, {centre.x, centre.y, centre.z}};
  CellLocation at[2] = {field.key(position[0]), field.key(position[1])};
  const Triple steps[2] = {{step, step, step}, {-step, -step, -step}};
  const Triple seedDirection = field.direction(at[0]);
  Triple reference[2] = {seedDirection, seedDirection};
  for (int k = 1; k <= s.steps; ++k) {
    if (headless) {
      headlessRungeKuttaStep(field, position, at, steps, reference);
    } else {
      rungeKuttaStep(field, position, at, steps);
    }
    s.points[static_cast<std::size_t>(k - 1)] = {position[0].x, position[0].y, position[0].z, 1.0};
    s.points[static_cast<std::size_t>(s.steps + k - 1)] = {position[1].x, position[1].y,
                                                           position[1].z, 1.0};
  }
}

}  // namespace fastlic
