// The stage that samples a field on its own coordinates onto the picture's lattice (locating,
// interpolating, the lattice components) against the LIC pass on the same 2048 x 2048 lattice,
// one thread each: a rectilinear field (stretched axes) and a curvilinear one (a polar grid).
// The ratios at the end compare processor times of the same run; the stage's memory is what its
// locator and samples hold, per pixel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "fastlic/grid/field_coordinates.h"
#include "fastlic/grid/lattice_locator.h"
#include "fastlic/grid/lattice_sampling.h"
#include "fastlic/grid/picture_frame.h"
#include "fastlic/input/uniform_noise.h"
#include "fastlic/lic/compute_lic.h"
#include "median_reporter.h"

namespace {

using fastlic::FieldCoordinates;
using fastlic::LatticeLocator;
using fastlic::LatticeSamples;
using fastlic::PictureFrame;
using fastlic::RegGrid;
using fastlic::Vector3D;
namespace fb = fastlic::bench;

// Side of the square picture lattice that the fields are sampled onto.
constexpr int kPicture = 2048;
// Nodes per axis of each field. With 512 nodes across 2048 pixels, each node spans about four
// pixels per axis.
constexpr int kNodes = 512;

// Node coordinates, one vector per node with node (i, j) at index i * kNodes + j, and the frame
// that places the coordinates on the picture.
struct Field {
  FieldCoordinates xy;
  std::vector<Vector3D> uv;
  PictureFrame frame;
};

// A vortex on stretched axes, or on a half-annulus in polar coordinates.
const Field& field(bool curvilinear) {
  // Both fields are built on the first call of field, whichever kind is asked for, and live until
  // exit.
  static const auto make = [](bool polar) {
    auto made = std::make_unique<Field>();
    const double pi = std::acos(-1.0);
    made->xy.curvilinear = polar;
    if (!polar) {
      // Rectilinear axes hold one entry per column (x) and per row (y): x runs quadratically from
      // 0 to 1, and y follows sinh from 0 to sinh(3), about 10.0. Both spacings are therefore
      // uneven.
      for (int j = 0; j < kNodes; ++j) made->xy.x.push_back(std::pow(j / (kNodes - 1.0), 2.0));
      for (int i = 0; i < kNodes; ++i) made->xy.y.push_back(std::sinh(3.0 * i / (kNodes - 1.0)));
    }
    for (int i = 0; i < kNodes; ++i) {
      for (int j = 0; j < kNodes; ++j) {
        double x = 0.0;
        double y = 0.0;
        if (polar) {
          // r runs from 0.1 to 1.0 and theta from 0 to pi. Since sin(theta) is at least 0, x is
          // never negative and the nodes cover the right half-annulus, one coordinate pair per
          // node.
          const double r = 0.1 + 0.9 * i / (kNodes - 1.0);
          const double theta = pi * j / (kNodes - 1.0);
          x = r * std::sin(theta);
          y = r * std::cos(theta);
          made->xy.x.push_back(x);
          made->xy.y.push_back(y);
        } else {
          x = made->xy.x[j];
          y = made->xy.y[i];
        }
        // A rotation about (0.5, 0.5) plus a constant 0.1 in x. At (0.5, 0.5) the vector is (0.1,
        // 0, 0), so no node has a zero vector from the rotation alone.
        made->uv.push_back({-(y - 0.5) + 0.1, x - 0.5, 0.0});
      }
    }
    // The frame maps the nodes' coordinate extent onto the whole 2048 x 2048 picture.
    made->frame = {kPicture, kPicture, fastlic::coordinateExtent(made->xy)};
    return made;
  };
  static const std::unique_ptr<Field> rectilinear = make(false);
  static const std::unique_ptr<Field> polar = make(true);
  return curvilinear ? *polar : *rectilinear;
}

// One slot per kind: BM_Stage writes it, and printRatios reads it after all runs.
std::size_t& stageBytes(bool curvilinear) {
  static std::size_t bytes[2] = {0, 0};
  return bytes[curvilinear ? 1 : 0];
}

void BM_Stage(benchmark::State& state, bool curvilinear) {
  const Field& f = field(curvilinear);
  RegGrid picture(kPicture, kPicture);
  for (auto _ : state) {
    // The locator is built inside the timed loop, so its construction counts as part of the stage.
    const LatticeLocator locator(f.xy, kNodes, kNodes, f.frame);
    const LatticeSamples samples =
        fastlic::sampleField(locator, f.frame, {kNodes, kNodes, f.uv, {}}, picture);
    fastlic::writeLatticeVectors(samples, f.frame, picture);
    benchmark::DoNotOptimize(picture.vectors.data());
    // The locator, the flags, the pass's copy of them and a row of locations.
    stageBytes(curvilinear) = locator.bytes() + 2 * samples.mask.capacity() +
                              static_cast<std::size_t>(kPicture) * sizeof(fastlic::PixelLocation);
  }
}

void BM_LicPass(benchmark::State& state, bool curvilinear) {
  const Field& f = field(curvilinear);
  RegGrid picture(kPicture, kPicture);
  const LatticeLocator locator(f.xy, kNodes, kNodes, f.frame);
  const LatticeSamples samples =
      fastlic::sampleField(locator, f.frame, {kNodes, kNodes, f.uv, {}}, picture);
  // Keeps the vectors sampleField wrote. Each iteration restores them untimed, so
  // writeLatticeVectors always starts from the same input.
  const std::vector<Vector3D> physical(picture.vectors.data(),
                                       picture.vectors.data() + picture.vectors.size());
  fastlic::LicParameters lic;
  lic.rowBoundary = lic.colBoundary = fastlic::LicBoundary::kClosed;
  // The mask is used only when sampling flagged some pixels; otherwise the pass runs unmasked.
  if (samples.masked > 0) {
    lic.mask = fastlic::LicMask::kCells;
    lic.maskCells = samples.mask;
  }
  // The texture is filled once with seed 1, and the loop never touches it.
  fastlic::fillUniformNoise(picture, 1);
  fastlic::LicOptions execution;
  execution.threads = 1;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(physical.begin(), physical.end(), picture.vectors.data());
    fastlic::writeLatticeVectors(samples, f.frame, picture);
    std::fill(picture.hits.data(), picture.hits.data() + picture.hits.size(), 0);
    std::fill(picture.accum.data(), picture.accum.data() + picture.accum.size(), 0.0);
    state.ResumeTiming();
    fastlic::computeLIC(picture, lic, execution);
    benchmark::DoNotOptimize(picture.accum.data());
  }
}

// Iteration counts are fixed at three stage runs and one LIC pass, so the pass figure is that
// single run.
BENCHMARK_CAPTURE(BM_Stage, rectilinear, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LicPass, rectilinear, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Stage, curvilinear, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LicPass, curvilinear, true)->Unit(benchmark::kMillisecond)->Iterations(1);

void printRatios(const fb::MedianReporter& figures) {
  // 2048 x 2048 is 4,194,304 pixels. A stage holding 16 MiB, for example, prints 4.0 bytes per
  // pixel.
  const double pixels = static_cast<double>(kPicture) * kPicture;
  for (const bool curvilinear : {false, true}) {
    const char* kind = curvilinear ? "curvilinear" : "rectilinear";
    const double stage = figures.processorMilliseconds(std::string("BM_Stage/") + kind);
    const double pass = figures.processorMilliseconds(std::string("BM_LicPass/") + kind);
    // A kind missing from the run has a zero figure and is skipped.
    if (stage <= 0.0 || pass <= 0.0) continue;
    std::printf(
        "%s %d x %d: stage %.0f ms, LIC pass %.0f ms (one thread): stage / pass %.1f %%; "
        "stage memory %.1f bytes per pixel\n",
        kind, kPicture, kPicture, stage, pass, 100.0 * stage / pass,
        static_cast<double>(stageBytes(curvilinear)) / pixels);
  }
}

}  // namespace

int main(int argc, char** argv) { return fb::runWithRatios(argc, argv, printRatios); }
