// Reading a 256 x 256 vector file of each kind people write (six decimals, "%.17g", NumPy's
// "%.18e"), against the floor: a bare loop of white-space skipping and std::from_chars over the
// same bytes, in the same run. Prints reader / floor ratios.
//
//   read_bench [benchmark flags]     runs the benchmarks
//   read_bench --write-inputs DIR    writes DIR/<kind>/ps.vec.256.256.3 and noise.256.256 for
//                                    whole-process timing, and runs nothing
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "app/common/fixed_run.h"
#include "app/sample/sample_fields.h"
#include "fastlic/grid/reg_grid.h"
#include "fastlic/input/field_reader.h"
#include "fastlic/input/number_scanner.h"
#include "median_reporter.h"

namespace {

using fastlic::SampleFlow;

struct Kind {
  const char* name;
  const char* format;
};
constexpr Kind kKinds[] = {{"six-decimals", "%.6f"}, {"g17", "%.17g"}, {"e18", "%.18e"}};

// The sample "mix" flow, one "x y" pair per line in format.
std::string vectorText(const char* format) {
  std::string text;
  std::array<char, 128> number{};
  for (int i = 0; i < fastlic::kRunRows; ++i) {
    for (int j = 0; j < fastlic::kRunCols; ++j) {
      const fastlic::Vector3D v =
          fastlic::sampleFlowVector(SampleFlow::kMix, i, j, fastlic::kRunRows, fastlic::kRunCols);
      for (const double component : {v.x, v.y}) {
        const int length = std::snprintf(number.data(), number.size(), format, component);
        text.append(number.data(), static_cast<std::size_t>(length));
        text += component == v.x ? ' ' : '\n';
      }
    }
  }
  return text;
}

const std::string& vectorTextOf(const Kind& kind) {
  static std::map<std::string, std::string> texts;
  auto found = texts.find(kind.name);
  if (found == texts.end()) found = texts.emplace(kind.name, vectorText(kind.format)).first;
  return found->second;
}

bool isSpace(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The floor: nothing but white-space skipping and from_chars.
void floorLoop(benchmark::State& state, const Kind& kind) {
  const std::string& text = vectorTextOf(kind);
  for (auto _ : state) {
    const char* c = text.data();
    const char* const last = c + text.size();
    double sum = 0.0;
    for (;;) {
      while (c < last && isSpace(*c)) ++c;
      double value = 0.0;
      const auto [ptr, ec] = std::from_chars(c, last, value);
      if (ec != std::errc()) break;
      sum += value;
      c = ptr;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The scanner alone, through a stream over the same bytes.
void scannerLoop(benchmark::State& state, const Kind& kind) {
  std::istringstream in(vectorTextOf(kind));
  for (auto _ : state) {
    in.clear();
    in.seekg(0);
    fastlic::NumberScanner scanner(in);
    double sum = 0.0;
    double value = 0.0;
    while (scanner.readDouble(value)) sum += value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.str().size()));
}

// The program's vector reader: the scanner, the grid and the largest magnitude.
void readerLoop(benchmark::State& state, const Kind& kind) {
  std::istringstream in(vectorTextOf(kind));
  fastlic::RegGrid grid(fastlic::kRunRows, fastlic::kRunCols);
  for (auto _ : state) {
    in.clear();
    in.seekg(0);
    double largest = 0.0;
    benchmark::DoNotOptimize(fastlic::readVectorStream(in, grid, largest));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.str().size()));
}

void printRatios(const fastlic::bench::MedianReporter& figures) {
  std::printf("\nagainst the from_chars floor, medians (wall time; processor time):\n");
  for (const Kind& kind : kKinds) {
    const std::string floor = std::string("floor/") + kind.name;
    const double floorWall = figures.milliseconds(floor);
    const double floorProcessor = figures.processorMilliseconds(floor);
    if (floorWall == 0.0) continue;
    for (const char* stage : {"scanner", "reader"}) {
      const std::string name = std::string(stage) + '/' + kind.name;
      const double wall = figures.milliseconds(name);
      const double processor = figures.processorMilliseconds(name);
      if (wall == 0.0) continue;
      std::printf("  %-8s %-13s %6.3f / %6.3f ms = %4.2f x;  %6.3f / %6.3f ms = %4.2f x\n", stage,
                  kind.name, wall, floorWall, wall / floorWall, processor, floorProcessor,
                  processor / floorProcessor);
    }
  }
}

// The three vector files, each beside the sample noise, in their own folders under folder.
int writeInputs(const std::filesystem::path& folder) {
  try {
    for (const Kind& kind : kKinds) {
      const std::filesystem::path kindFolder = folder / kind.name;
      fastlic::writeSampleInputs(kindFolder, SampleFlow::kMix, 1);
      std::ofstream vectors(kindFolder / fastlic::kVectorFileName, std::ios::binary);
      vectors << vectorTextOf(kind);
      vectors.close();
      if (!vectors) throw std::runtime_error("cannot write " + kindFolder.string());
      std::printf("%s\n", kindFolder.c_str());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "read_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-inputs") == 0) return writeInputs(argv[2]);
  using Loop = void (*)(benchmark::State&, const Kind&);
  const std::pair<const char*, Loop> stages[] = {
      {"floor", floorLoop}, {"scanner", scannerLoop}, {"reader", readerLoop}};
  for (const Kind& kind : kKinds) {
    for (const auto& [stage, function] : stages) {
      benchmark::RegisterBenchmark((std::string(stage) + '/' + kind.name).c_str(), function, kind)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  return fastlic::bench::runWithRatios(argc, argv, printRatios);
}
