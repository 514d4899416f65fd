// Reading a 2048 x 2048 float64 .npy vector field against the LIC pass over the same grid, in one
// process; prints each read as a fraction of the pass. A read is a copy, not a parse, so it should
// be a small fraction whatever the array's order.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "fastlic/input/npy_reader.h"
#include "fastlic/lic/compute_lic.h"
#include "median_reporter.h"

namespace {

namespace fs = std::filesystem;
// Each file holds 2048 x 2048 x 2 doubles, which is 67,108,864 bytes of data.
constexpr int kSize = 2048;

// The sample grid's vectors as a (rows, cols, 2) float64 array in C or Fortran order.
void writeNpy(const fastlic::RegGrid& grid, bool fortranOrder, const fs::path& path) {
  // The header dictionary of a version 1.0 .npy file, little-endian float64.
  std::string header = "{'descr': '<f8', 'fortran_order': ";
  header += fortranOrder ? "True" : "False";
  header +=
      ", 'shape': (" + std::to_string(grid.rows) + ", " + std::to_string(grid.cols) + ", 2), }";
  // Pads with spaces so that the 10 leading bytes plus the header plus its newline add up to a
  // multiple of 64. For example, a 70-character header gives 81, which leaves 17 over 64, so 47
  // spaces are added for a total of 128.
  header.append((64 - (10 + header.size() + 1) % 64) % 64, ' ');
  header += '\n';
  std::ofstream out(path, std::ios::binary);
  // The NumPy magic string followed by version bytes 1 and 0. The length 8 is given explicitly
  // because the literal contains a zero byte.
  out.write("\x93NUMPY\x01\x00", 8);
  // The header length as a little-endian 16-bit count.
  const char length[2] = {static_cast<char>(header.size() & 0xff),
                          static_cast<char>(header.size() >> 8)};
  out.write(length, 2);
  out << header;
  const auto put = [&](double v) { out.write(reinterpret_cast<const char*>(&v), sizeof v); };
  // C order: the x and y of each cell sit next to each other, with cells in the grid's storage
  // order.
  if (!fortranOrder) {
    for (std::size_t k = 0; k < grid.vectors.size(); ++k) {
      put(grid.vectors.data()[k].x);
      put(grid.vectors.data()[k].y);
    }
  } else {
    // Fortran order makes the first index vary fastest, so rows are the inner loop, then columns,
    // then the component.
    for (int c = 0; c < 2; ++c)
      for (int j = 0; j < grid.cols; ++j)
        for (int i = 0; i < grid.rows; ++i)
          put(c == 0 ? grid.vectors[i][j].x : grid.vectors[i][j].y);
  }
  // Stream errors are sticky, so one check at the end catches any failed write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Created on the first call of files(); the destructor removes the folder and both files at exit.
struct Files {
  fs::path folder;
  fs::path c;
  fs::path fortran;
  Files() {
    std::string pattern = (fs::temp_directory_path() / "fastlic-npy-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    // Both files come from the same sample grid, so they hold identical values and differ only in
    // layout.
    const auto grid = fastlic::bench::sampleGrid(fastlic::SampleFlow::kMix, kSize, kSize);
    c = folder / "c.npy";
    fortran = folder / "fortran.npy";
    writeNpy(*grid, false, c);
    writeNpy(*grid, true, fortran);
  }
  ~Files() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

const Files& files() {
  static const Files shared;
  return shared;
}

void readInto(const fs::path& path, fastlic::RegGrid& grid) {
  std::ifstream in(path, std::ios::binary);
  // readNpyVectors takes the header that readNpyHeader parsed and reads from where the header
  // ended.
  const fastlic::NpyHeader header = fastlic::readNpyHeader(in);
  double maxMagnitude = 0.0;
  fastlic::readNpyVectors(in, header, grid, maxMagnitude);
  benchmark::DoNotOptimize(maxMagnitude);
}

// The file comes from the page cache after the first iteration, as a file just written does.
void npyRead(benchmark::State& state, const fs::path& path) {
  // One grid is reused across iterations so that allocation stays outside the measurement.
  fastlic::RegGrid grid(kSize, kSize);
  for (auto _ : state) {
    readInto(path, grid);
    // Makes the writes into grid count as observable, so the copy cannot be elided.
    benchmark::ClobberMemory();
  }
}

void lic(benchmark::State& state) {
  fastlic::RegGrid grid(kSize, kSize);
  // The pass runs on vectors that came through the same reader, with the texture copied from a
  // sample grid of the same size.
  readInto(files().c, grid);
  const auto sample = fastlic::bench::sampleGrid(fastlic::SampleFlow::kMix, kSize, kSize);
  std::memcpy(grid.texture.data(), sample->texture.data(), grid.texture.size() * sizeof(int));
  for (auto _ : state) {
    state.PauseTiming();
    fastlic::bench::clearResults(grid);
    state.ResumeTiming();
    fastlic::computeLIC(grid);
  }
}

void printRatios(const fastlic::bench::MedianReporter& figures) {
  const double pass = figures.milliseconds("lic/2048x2048");
  // A zero figure means the benchmark did not run, and nothing is printed.
  if (pass == 0.0) return;
  std::printf("\nread / LIC pass, median wall time:\n");
  for (const char* name : {"npy_read/float64_c_order", "npy_read/float64_fortran_order"}) {
    const double read = figures.milliseconds(name);
    if (read == 0.0) continue;
    // For example, a 20 ms read against a 400 ms pass prints 5.0 %.
    std::printf("  %-32s %8.2f ms / %8.2f ms = %5.1f %%\n", name, read, pass, 100.0 * read / pass);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Writing both files before registration keeps file creation out of the first timed iteration.
  files();
  for (benchmark::internal::Benchmark* b :
       {benchmark::RegisterBenchmark("npy_read/float64_c_order",
                                     [](benchmark::State& state) { npyRead(state, files().c); }),
        benchmark::RegisterBenchmark(
            "npy_read/float64_fortran_order",
            [](benchmark::State& state) { npyRead(state, files().fortran); }),
        benchmark::RegisterBenchmark("lic/2048x2048", lic)}) {
    b->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  return fastlic::bench::runWithRatios(argc, argv, printRatios);
}
