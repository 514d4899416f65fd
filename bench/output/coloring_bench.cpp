// The colour pass against the LIC pass on one 4096 x 4096 picture: the fixed run's row colouring,
// the default options through the colouring, and the options that cost more (a stretch, an
// equalisation, a scalar on a log scale with a floor and alpha). Every figure is the median wall
// time of the run; the ratios at the end compare figures of the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fastlic/grid/magnitude.h"
#include "fastlic/input/field_reader.h"
#include "fastlic/lic/compute_lic.h"
#include "fastlic/output/color_map.h"
#include "fastlic/output/coloring.h"
#include "fastlic/output/pixel_colors.h"
#include "median_reporter.h"

namespace {

using fastlic::ColoringOptions;
using fastlic::RegGrid;
namespace fb = fastlic::bench;

constexpr int kSize = 4096;

// The picture after its LIC pass, made once for every colouring benchmark.
RegGrid& convolvedGrid() {
  static const std::unique_ptr<RegGrid> grid = [] {
    auto made = fb::sampleGrid(fastlic::SampleFlow::kMix, kSize, kSize);
    fastlic::computeLIC(*made);
    return made;
  }();
  return *grid;
}

// A scalar over the grid with a few NaN cells, for the log scale.
const ColoringOptions& scalarOptions() {
  static const ColoringOptions options = [] {
    ColoringOptions o;
    o.color = fastlic::ColorSource::kScalar;
    o.colormap = "viridis";
    o.logScale = true;
    o.floor = 0.3;
    o.alpha = fastlic::AlphaMode::kBackground;
    o.scalar.resize(static_cast<std::size_t>(kSize) * kSize);
    for (std::size_t c = 0; c < o.scalar.size(); ++c) {
      o.scalar[c] = c % 1009 == 0 ? std::nan("") : std::exp(std::sin(0.001 * c) * 3.0);
    }
    return o;
  }();
  return options;
}

void licPass(benchmark::State& state) {
  const auto grid = fb::sampleGrid(fastlic::SampleFlow::kMix, kSize, kSize);
  for (auto _ : state) {
    state.PauseTiming();
    fb::clearResults(*grid);
    state.ResumeTiming();
    fastlic::computeLIC(*grid);
  }
}

void todaysRows(benchmark::State& state) {
  const RegGrid& grid = convolvedGrid();
  std::vector<std::uint8_t> rgb(3 * grid.accum.size());
  for (auto _ : state) {
    const double maxMagnitude = fastlic::largestMagnitude(grid);
    const fastlic::ColorMap colors = fastlic::magnitudeColorMap();
    for (int i = 0; i < grid.rows; ++i) {
      fastlic::colorRow(grid, i, maxMagnitude, colors, rgb.data() + 3 * std::size_t{1} * i * kSize);
    }
    benchmark::DoNotOptimize(rgb.data());
  }
}

void coloring(benchmark::State& state, const ColoringOptions& options) {
  const RegGrid& grid = convolvedGrid();
  std::vector<std::uint8_t> pixels(4 * grid.accum.size());
  for (auto _ : state) {
    const fastlic::PictureCells cells = fastlic::pictureCells(grid);
    const fastlic::Coloring resolved = fastlic::resolveColoring(options, cells);
    fastlic::colorPixels(resolved, cells, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
}

void registerAll() {
  const auto add = [](const std::string& name, auto function) {
    return benchmark::RegisterBenchmark(name.c_str(), function)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  add("lic", licPass)->Iterations(1);
  add("colour/today", todaysRows);
  add("colour/default", [](benchmark::State& state) { coloring(state, {}); });
  add("colour/stretch", [](benchmark::State& state) {
    ColoringOptions o;
    o.contrast = fastlic::Contrast::kStretch;
    o.stretchPercent = 2.0;
    coloring(state, o);
  });
  add("colour/equalize", [](benchmark::State& state) {
    ColoringOptions o;
    o.contrast = fastlic::Contrast::kEqualize;
    coloring(state, o);
  });
  add("colour/scalar_log_floor_alpha",
      [](benchmark::State& state) { coloring(state, scalarOptions()); });
}

void printRatios(const fb::MedianReporter& figures) {
  const auto ratio = [&](const char* label, const std::string& over, const std::string& under) {
    const double a = figures.milliseconds(over);
    const double b = figures.milliseconds(under);
    const double pa = figures.processorMilliseconds(over);
    const double pb = figures.processorMilliseconds(under);
    if (a > 0.0 && b > 0.0 && pa > 0.0 && pb > 0.0)
      std::printf("  %-40s wall %9.1f / %9.1f ms = %6.3f   processor %9.1f / %9.1f ms = %6.3f\n",
                  label, a, b, a / b, pa, pb, pa / pb);
  };
  std::printf("\nratios of medians in this run (4096 x 4096):\n");
  ratio("default colouring / fixed run's rows", "colour/default", "colour/today");
  for (const char* name : {"today", "default", "stretch", "equalize", "scalar_log_floor_alpha"}) {
    const std::string label = std::string(name) + " / LIC pass";
    ratio(label.c_str(), std::string("colour/") + name, "lic");
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  return fb::runWithRatios(argc, argv, printRatios);
}
