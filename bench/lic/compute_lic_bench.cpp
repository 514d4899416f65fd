// The LIC pass alone: every kernel this processor offers against the plain reference evaluation at
// 256 x 256, one thread against two at 2048 x 2048, the cost per cell from 256 x 256 to
// 4096 x 4096, a field with a few NaN and infinite vectors against the same field clean, and the
// cost per recorded result of tuned parameters against the defaults'. Every figure is the median
// time of the run; the ratios at the end compare figures of the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fastlic/lic/compute_lic.h"
#include "median_reporter.h"
#include "reference/reference_lic.h"

namespace {

using fastlic::LicOptions;
using fastlic::LicParameters;
using fastlic::RegGrid;
using fastlic::SampleFlow;
namespace fb = fastlic::bench;

// Side used to compare the kernels with the reference evaluation.
constexpr int kKernelSize = 256;
constexpr int kThreadSize = 2048;
constexpr int kNonFiniteSize = 1024;
// Each step doubles the side and so quadruples the cell count, which is why printRatios compares
// per-cell cost.
constexpr int kSizes[] = {256, 512, 1024, 2048, 4096};
constexpr int kTunedSize = 512;

// Results a tuned pass records, by benchmark name, counted in its first pass.
std::map<std::string, double>& recordedResults() {
  // tunedPass fills this after its loop, and printRatios reads it once all runs are done.
  static std::map<std::string, double> records;
  return records;
}

// The parameter sets whose cost per recorded result is compared with the defaults'.
std::vector<std::pair<std::string, LicParameters>> tunedSettings() {
  std::vector<std::pair<std::string, LicParameters>> settings;
  // Default parameters are the baseline that printRatios divides every other setting by.
  settings.emplace_back("default", LicParameters{});
  LicParameters longBox;
  longBox.halfLength = 30;
  settings.emplace_back("box_K30", longBox);
  LicParameters closed;
  closed.rowBoundary = closed.colBoundary = fastlic::LicBoundary::kClosed;
  settings.emplace_back("closed", closed);
  LicParameters masked;
  masked.mask = fastlic::LicMask::kCells;
  // One flag per cell of the 512 x 512 grid, with every 97th cell set. Indices 0 through 262,091
  // give 2,703 flagged cells.
  masked.maskCells.assign(static_cast<std::size_t>(kTunedSize) * kTunedSize, 0);
  for (std::size_t c = 0; c < masked.maskCells.size(); c += 97) masked.maskCells[c] = 1;
  settings.emplace_back("masked", masked);
  LicParameters headless;
  headless.headless = true;
  settings.emplace_back("headless", headless);
  LicParameters tent;
  tent.kernel = fastlic::LicKernelShape::kTent;
  settings.emplace_back("tent", tent);
  // Copying tent keeps the tent shape, so only halfLength differs from the tent setting.
  LicParameters longTent = tent;
  longTent.halfLength = 30;
  settings.emplace_back("tent_K30", longTent);
  return settings;
}

void tunedPass(benchmark::State& state, const std::string& name, const LicParameters& parameters) {
  const auto grid = fb::sampleGrid(SampleFlow::kMix, kTunedSize, kTunedSize);
  double records = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    fb::clearResults(*grid);
    state.ResumeTiming();
    fastlic::computeLIC(*grid, parameters);
    state.PauseTiming();
    // Hits are summed once, untimed, after the first pass. If that pass recorded no hits, the sum
    // is taken again on every later pass.
    if (records == 0.0) {
      for (std::size_t c = 0; c < grid->hits.size(); ++c) records += grid->hits.data()[c];
    }
    state.ResumeTiming();
  }
  // Stored under the full tuned/ name that printRatios looks up.
  recordedResults()[name] = records;
  // Rate inverted against records gives the time per recorded result rather than results per
  // second.
  state.counters["per_result"] = benchmark::Counter(
      records, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A few NaN and infinite vectors spread over the field.
void spoil(RegGrid& grid) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (int n = 0; n < 16; ++n) {
    // Prime multipliers modulo the grid size scatter 16 NaN and 16 infinite vectors. At 1024, n =
    // 1 lands at row 764, column 286. Positions may coincide, so there can be fewer than 32
    // spoiled cells.
    grid.vectors[(n * 7919 + 13) % grid.rows][(n * 104729 + 5) % grid.cols] = {nan, 0.0, 0.0};
    grid.vectors[(n * 3571 + 2) % grid.rows][(n * 15485863 + 9) % grid.cols] = {inf, -1.0, 0.0};
  }
}

void licPass(benchmark::State& state, int size, const LicOptions& options, bool spoiled) {
  const auto grid = fb::sampleGrid(SampleFlow::kMix, size, size);
  if (spoiled) spoil(*grid);
  for (auto _ : state) {
    state.PauseTiming();
    fb::clearResults(*grid);
    state.ResumeTiming();
    fastlic::computeLIC(*grid, options);
  }
  // An inverted, iteration-invariant rate over size squared reports the time per cell.
  state.counters["per_cell"] = benchmark::Counter(
      static_cast<double>(size) * size,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void referencePass(benchmark::State& state) {
  // The reference input is copied from the same sample grid, so both sides convolve identical
  // vectors and texture.
  const auto grid = fb::sampleGrid(SampleFlow::kMix, kKernelSize, kKernelSize);
  reference::Grid loaded;
  loaded.rows = grid->rows;
  loaded.cols = grid->cols;
  for (int i = 0; i < grid->rows; ++i) {
    loaded.vectors.emplace_back();
    loaded.texture.emplace_back(grid->texture[i], grid->texture[i] + grid->cols);
    loaded.hits.emplace_back(grid->cols, 0);
    loaded.accum.emplace_back(grid->cols, 0.0);
    for (int j = 0; j < grid->cols; ++j) {
      const fastlic::Vector3D& v = grid->vectors[i][j];
      loaded.vectors.back().push_back({v.x, v.y, v.z});
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh untimed copy per iteration means every convolve starts from zero results.
    reference::Grid pass = loaded;
    state.ResumeTiming();
    reference::convolve(pass);
  }
}

void registerAll() {
  // Every benchmark gets milliseconds and wall time, matching the wall-time ratios printed at the
  // end.
  const auto add = [](const std::string& name, auto function) {
    return benchmark::RegisterBenchmark(name.c_str(), function)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  add("kernel/reference", referencePass);
  for (const fastlic::LicKernelInfo& kernel : fastlic::availableLicKernels()) {
    LicOptions options;
    options.kernel = kernel.kernel;
    add(std::string("kernel/") + kernel.name,
        [options](benchmark::State& state) { licPass(state, kKernelSize, options, false); });
  }
  for (const int threads : {1, 2}) {
    LicOptions options;
    options.threads = threads;
    add("threads/" + std::to_string(threads),
        [options](benchmark::State& state) { licPass(state, kThreadSize, options, false); });
  }
  for (const int size : kSizes) {
    add("size/" + std::to_string(size),
        [size](benchmark::State& state) { licPass(state, size, {}, false); });
  }
  add("nonfinite/clean",
      [](benchmark::State& state) { licPass(state, kNonFiniteSize, {}, false); });
  add("nonfinite/few_nan_and_inf",
      [](benchmark::State& state) { licPass(state, kNonFiniteSize, {}, true); });
  // Structured bindings cannot be captured by every compiler the tree supports.
  for (const auto& setting : tunedSettings()) {
    const std::string full = "tuned/" + setting.first;
    const LicParameters parameters = setting.second;
    // full is passed on so that tunedPass stores its count under the name printRatios later uses.
    add(full, [full, parameters](benchmark::State& state) { tunedPass(state, full, parameters); });
  }
}

void printRatios(const fb::MedianReporter& figures) {
  const auto ratio = [&](const char* label, const std::string& over, const std::string& under) {
    const double a = figures.milliseconds(over);
    const double b = figures.milliseconds(under);
    if (a > 0.0 && b > 0.0)
      std::printf("  %-34s %10.3f ms / %9.3f ms = %7.2f\n", label, a, b, a / b);
  };
  std::printf("\nratios of median wall times in this run:\n");
  for (const fastlic::LicKernelInfo& kernel : fastlic::availableLicKernels()) {
    const std::string label = std::string("reference / ") + kernel.name + " (256 x 256)";
    ratio(label.c_str(), "kernel/reference", std::string("kernel/") + kernel.name);
  }
  ratio("1 thread / 2 threads (2048 x 2048)", "threads/1", "threads/2");
  // Baseline per-cell time: 2 ms at 256 x 256, for example, is about 30.5 ns per cell.
  const double small = figures.milliseconds("size/256") / (256.0 * 256.0);
  for (const int size : kSizes) {
    const double perCell =
        figures.milliseconds("size/" + std::to_string(size)) / (double(size) * size);
    if (small > 0.0 && perCell > 0.0) {
      // Multiplying by 1e6 turns milliseconds into nanoseconds.
      std::printf("  per cell %4d x %-4d / 256 x 256     %10.1f ns / %7.1f ns = %7.2f\n", size,
                  size, perCell * 1e6, small * 1e6, perCell / small);
    }
  }
  ratio("few NaN and inf / clean (1024 x 1024)", "nonfinite/few_nan_and_inf", "nonfinite/clean");
  // Per recorded result, on processor time, which a shared machine disturbs less.
  const auto perResult = [&](const std::string& name) {
    const auto found = recordedResults().find(name);
    const double ms = figures.processorMilliseconds(name);
    // Zero when a setting recorded nothing or never ran, which makes the caller skip it.
    return found == recordedResults().end() || found->second == 0.0 ? 0.0 : ms / found->second;
  };
  // Without a default figure the whole per-result section is skipped.
  const double base = perResult("tuned/default");
  if (base > 0.0) {
    std::printf("\nper recorded result, %d x %d, processor time (ratio to the defaults):\n",
                kTunedSize, kTunedSize);
    // tunedSettings is rebuilt only to walk the same names in the same order as registration.
    for (const auto& [name, parameters] : tunedSettings()) {
      const double cost = perResult("tuned/" + name);
      if (cost > 0.0) {
        std::printf("  %-12s %8.1f ns  %6.2f\n", name.c_str(), cost * 1e6, cost / base);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Registration has to happen before runWithRatios so the benchmarks exist when the run starts.
  registerAll();
  return fastlic::bench::runWithRatios(argc, argv, printRatios);
}
