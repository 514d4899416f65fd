// Each stage of a 256 x 256 run and the whole run, measured for the engine and for the plain
// reference evaluation on the same inputs in the same process, and the LIC pass with each kernel
// this processor offers; prints reference / engine ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/common/fixed_run.h"
#include "bench_support.h"
#include "fastlic/input/field_reader.h"
#include "fastlic/lic/compute_lic.h"
#include "fastlic/output/color_map.h"
#include "fastlic/output/ppm_writer.h"
#include "median_reporter.h"
#include "reference/reference_lic.h"

namespace {

using fastlic::SampleFlow;
namespace fb = fastlic::bench;

// Each call rebuilds the path string, and the read benchmarks call it inside their timed loops, so
// building the path is timed along with the read. The mix folder is created and filled on the
// first call in the process.
std::string path(const char* name) { return (fb::sampleFolder(SampleFlow::kMix) / name).string(); }

void engineRead(benchmark::State& state) {
  for (auto _ : state) {
    // A new grid is built on each iteration, so its allocation is timed along with the read. The
    // reference side does the same by declaring its Grid inside the loop.
    fastlic::RegGrid grid(fastlic::kRunRows, fastlic::kRunCols);
    fastlic::readField(path(fastlic::kVectorFileName), path(fastlic::kTextureFileName), grid);
    benchmark::DoNotOptimize(grid.vectors.data());
  }
}

void referenceRead(benchmark::State& state) {
  for (auto _ : state) {
    reference::Grid grid;
    // The reference reader takes the row and column counts as arguments, while the engine grid
    // gets them from its constructor.
    reference::read(path(fastlic::kVectorFileName), path(fastlic::kTextureFileName), 256, 256,
                    grid);
    benchmark::DoNotOptimize(grid.vectors.data());
  }
}

void engineLic(benchmark::State& state) {
  fastlic::RegGrid grid(fastlic::kRunRows, fastlic::kRunCols);
  fastlic::readField(path(fastlic::kVectorFileName), path(fastlic::kTextureFileName), grid);
  // The no-argument computeLIC works on the global CurrentGrid, so the pointer must be set before
  // the loop. It is reset afterwards because grid is destroyed when the function returns.
  fastlic::CurrentGrid = &grid;
  for (auto _ : state) {
    // hits and accum are zeroed outside the timed part, so every pass starts from the same empty
    // results as the first and the clearing cost is not counted.
    state.PauseTiming();
    fb::clearResults(grid);
    state.ResumeTiming();
    fastlic::computeLIC();
  }
  fastlic::CurrentGrid = nullptr;
}

// The LIC pass of the run with one kernel forced.
void kernelLic(benchmark::State& state, fastlic::LicKernel kernel) {
  // Unlike engineLic, this uses the overload that takes the grid and options directly, so no
  // global pointer is involved.
  fastlic::RegGrid grid(fastlic::kRunRows, fastlic::kRunCols);
  fastlic::readField(path(fastlic::kVectorFileName), path(fastlic::kTextureFileName), grid);
  fastlic::LicOptions options;
  options.kernel = kernel;
  for (auto _ : state) {
    state.PauseTiming();
    fb::clearResults(grid);
    state.ResumeTiming();
    fastlic::computeLIC(grid, options);
  }
}

void referenceLic(benchmark::State& state) {
  reference::Grid loaded;
  reference::read(path(fastlic::kVectorFileName), path(fastlic::kTextureFileName), 256, 256,
                  loaded);
  for (auto _ : state) {
    state.PauseTiming();
    // The copy is untimed, and each timed convolve starts from the loaded inputs rather than from
    // the previous pass's results.
    reference::Grid grid = loaded;
    state.ResumeTiming();
    reference::convolve(grid);
  }
}

void engineWrite(benchmark::State& state) {
  fastlic::RegGrid grid(fastlic::kRunRows, fastlic::kRunCols);
  fastlic::readField(path(fastlic::kVectorFileName), path(fastlic::kTextureFileName), grid);
  // The color map is set up and the LIC runs once, all before timing, so the timed loop measures
  // only writePPM formatting real results.
  fastlic::setupColorMap();
  fastlic::CurrentGrid = &grid;
  fastlic::computeLIC();
  fastlic::CurrentGrid = nullptr;
  // Both writers go to the null device, so only the formatting and the stream layer count.
  std::ofstream out("/dev/null", std::ios::binary);
  // Every iteration writes the whole picture again to the same open stream.
  for (auto _ : state) fastlic::writePPM(grid, out);
}

void referenceWrite(benchmark::State& state) {
  reference::Grid grid;
  reference::read(path(fastlic::kVectorFileName), path(fastlic::kTextureFileName), 256, 256, grid);
  reference::convolve(grid);
  // The reference writer uses a C stdio stream, opened once before the loop and closed after it.
  FILE* out = std::fopen("/dev/null", "w");
  for (auto _ : state) reference::writePicture(grid, out);
  std::fclose(out);
}

void enginePipeline(benchmark::State& state) {
  // runPipeline takes only the output stream, and the sample files sit in the mix folder, so the
  // working directory is switched there and restored afterwards. That way later benchmarks see the
  // original directory.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(fb::sampleFolder(SampleFlow::kMix));
  std::ofstream out("/dev/null", std::ios::binary);
  for (auto _ : state) fastlic::runPipeline(out);
  std::filesystem::current_path(previous);
}

void referencePipeline(benchmark::State& state) {
  FILE* out = std::fopen("/dev/null", "w");
  // A fresh grid per iteration makes each pass do the full read, convolve and write, like one
  // whole run.
  for (auto _ : state) {
    reference::Grid grid;
    reference::read(path(fastlic::kVectorFileName), path(fastlic::kTextureFileName), 256, 256,
                    grid);
    reference::convolve(grid);
    reference::writePicture(grid, out);
  }
  std::fclose(out);
}

// Figures are looked up by the registered names. A pair is printed only when both are positive:
// for example, 12 ms over 3 ms prints 4.0 x.
void printRatios(const fb::MedianReporter& figures) {
  const auto ratio = [&](const std::string& label, const std::string& reference,
                         const std::string& engine) {
    const double a = figures.milliseconds(reference);
    const double b = figures.milliseconds(engine);
    if (a > 0.0 && b > 0.0)
      std::printf("  %-12s %9.3f ms / %7.3f ms = %6.1f x\n", label.c_str(), a, b, a / b);
  };
  std::printf("\nreference / engine, median wall time:\n");
  for (const char* stage : {"read", "lic", "write", "pipeline"})
    ratio(stage, std::string(stage) + "/reference", std::string(stage) + "/engine");
  // Every kernel is divided into the same lic/reference figure, so the kernels can be compared
  // with each other too.
  for (const fastlic::LicKernelInfo& kernel : fastlic::availableLicKernels())
    ratio(std::string("lic ") + kernel.name, "lic/reference", std::string("lic/") + kernel.name);
}

}  // namespace

int main(int argc, char** argv) {
  // Names follow the pattern stage/side so that printRatios can rebuild them from the stage name.
  const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
      {"read/reference", referenceRead},         {"read/engine", engineRead},
      {"lic/reference", referenceLic},           {"lic/engine", engineLic},
      {"write/reference", referenceWrite},       {"write/engine", engineWrite},
      {"pipeline/reference", referencePipeline}, {"pipeline/engine", enginePipeline},
  };
  for (const auto& [name, function] : benchmarks)
    benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->UseRealTime();
  for (const fastlic::LicKernelInfo& kernel : fastlic::availableLicKernels()) {
    const std::string name = std::string("lic/") + kernel.name;
    // RegisterBenchmark passes kernel.kernel on to kernelLic as its extra argument.
    benchmark::RegisterBenchmark(name.c_str(), kernelLic, kernel.kernel)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return fastlic::bench::runWithRatios(argc, argv, printRatios);
}
