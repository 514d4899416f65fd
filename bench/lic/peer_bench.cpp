// fastlic's LIC pass against the per-pixel peer program (naive_lic, built from ../shared/bench),
// on the sample "mix" field with the same noise, in one run: for each size, rounds that run the
// peer at half-length 10 (the same 21 samples per result) and 7 (about the same streak length,
// since a peer step covers about 0.7 cells of arc on this field) and fastlic at each thread count,
// interleaved, each the best of a few repetitions; the ratios are paired within each round and
// their median (and spread) printed, since the machines this runs on slow down by a third for
// seconds at a time.
//
//   peer_bench [--sizes 256,1024,2048,4096] [--threads 1,2] [--rounds N] [--reps N] [--preset]
//
// --preset also times the fast preset at one thread against the peer at equal streak length.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fastlic/lic/compute_lic.h"
#include "fastlic/lic/lic_parameters.h"

#ifndef FASTLIC_PEER
#error "FASTLIC_PEER must name the peer program"
#endif

namespace {

namespace fb = fastlic::bench;

std::vector<int> numberList(const std::string& text) {
  std::vector<int> numbers;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) numbers.push_back(std::stoi(item));
  return numbers;
}

void writeDoubles(const std::filesystem::path& path, const std::vector<double>& values) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(double)));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The peer's inputs for grid: U along the columns (the grid's y), V along the rows (its x), and
// the texture, as raw float64.
void writePeerInputs(const fastlic::RegGrid& grid, const std::filesystem::path& folder) {
  const std::size_t cells = grid.vectors.size();
  std::vector<double> u(cells);
  std::vector<double> v(cells);
  std::vector<double> texture(cells);
  for (std::size_t c = 0; c < cells; ++c) {
    u[c] = grid.vectors.data()[c].y;
    v[c] = grid.vectors.data()[c].x;
    texture[c] = grid.texture.data()[c];
  }
  writeDoubles(folder / "u.f64", u);
  writeDoubles(folder / "v.f64", v);
  writeDoubles(folder / "tex.f64", texture);
}

// The peer's best wall time of reps convolutions, in milliseconds.
double peerMilliseconds(const std::filesystem::path& folder, int size, int halfLength, int reps) {
  const std::string s = std::to_string(size);
  const std::string command = std::string("'") + FASTLIC_PEER + "' " + s + " " + s + " '" +
                              (folder / "u.f64").string() + "' '" + (folder / "v.f64").string() +
                              "' '" + (folder / "tex.f64").string() + "' " +
                              std::to_string(halfLength) + " " + std::to_string(reps);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run the peer");
  char line[512] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  double best = 0.0;
  if (!read || status != 0 || std::sscanf(line, "min_ms %lf", &best) != 1) {
    throw std::runtime_error(std::string("the peer failed: ") + line);
  }
  return best;
}

// fastlic's best wall time of reps passes over grid, in milliseconds.
double fastlicMilliseconds(fastlic::RegGrid& grid, const fastlic::LicParameters& parameters,
                           int threads, int reps) {
  fastlic::LicOptions options;
  options.threads = threads;
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    fb::clearResults(grid);
    const auto start = std::chrono::steady_clock::now();
    fastlic::computeLIC(grid, parameters, options);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

struct Spread {
  double median;
  double low;
  double high;
};

Spread spreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {256, 1024, 2048, 4096};
  std::vector<int> threadCounts = {1, 2};
  int rounds = 0;  // by size when not given
  int reps = 3;
  bool preset = false;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    const bool hasValue = a + 1 < argc;
    if (arg == "--sizes" && hasValue) {
      sizes = numberList(argv[++a]);
    } else if (arg == "--threads" && hasValue) {
      threadCounts = numberList(argv[++a]);
    } else if (arg == "--rounds" && hasValue) {
      rounds = std::atoi(argv[++a]);
    } else if (arg == "--reps" && hasValue) {
      reps = std::atoi(argv[++a]);
    } else if (arg == "--preset") {
      preset = true;
    } else {
      std::fprintf(stderr,
                   "usage: peer_bench [--sizes 256,1024,2048,4096] [--threads 1,2] [--rounds N] "
                   "[--reps N] [--preset]\n");
      return 2;
    }
  }
  if (reps < 1) reps = 1;
  const std::filesystem::path folder = fb::sampleFolder(fastlic::SampleFlow::kMix);
  const fastlic::LicParameters defaults;
  std::printf(
      "peer (naive_lic, one thread) time / fastlic LIC pass time, sample \"mix\" field;\n"
      "median of paired per-round ratios [lowest, highest], each time the best of %d\n",
      reps);
  for (const int size : sizes) {
    const auto grid = fb::sampleGrid(fastlic::SampleFlow::kMix, size, size);
    writePeerInputs(*grid, folder);
    const int roundCount = rounds > 0 ? rounds : (size <= 1024 ? 7 : size <= 2048 ? 5 : 3);
    std::map<std::string, std::vector<double>> ratios;
    std::map<std::string, std::vector<double>> times;
    for (int round = 0; round < roundCount; ++round) {
      const double peer10 = peerMilliseconds(folder, size, 10, reps);
      std::map<int, double> ours;
      for (const int threads : threadCounts)
        ours[threads] = fastlicMilliseconds(*grid, defaults, threads, reps);
      const double peer7 = peerMilliseconds(folder, size, 7, reps);
      times["peer L=10"].push_back(peer10);
      times["peer L=7"].push_back(peer7);
      for (const int threads : threadCounts) {
        const std::string t = std::to_string(threads);
        times["fastlic " + t + "t"].push_back(ours[threads]);
        ratios["equal samples (L=10), " + t + " thread(s)"].push_back(peer10 / ours[threads]);
        ratios["equal streak (L=7),   " + t + " thread(s)"].push_back(peer7 / ours[threads]);
      }
      if (threadCounts.size() > 1 && ours.count(1) != 0) {
        for (const int threads : threadCounts) {
          if (threads == 1) continue;
          ratios["fastlic 1 thread / " + std::to_string(threads) + " threads"].push_back(
              ours[1] / ours[threads]);
        }
      }
      if (preset) {
        const double fast = fastlicMilliseconds(*grid, fastlic::fastPreset(), 1, reps);
        times["fastlic fast preset 1t"].push_back(fast);
        ratios["fast preset, equal streak (L=7), 1 thread"].push_back(peer7 / fast);
      }
    }
    std::printf("\n%d x %d, %d rounds\n", size, size, roundCount);
    for (const auto& [name, values] : times) {
      const Spread s = spreadOf(values);
      std::printf("  %-44s %10.2f ms  [%.2f, %.2f]\n", name.c_str(), s.median, s.low, s.high);
    }
    for (const auto& [name, values] : ratios) {
      const Spread s = spreadOf(values);
      std::printf("  %-44s %7.2f     [%.2f, %.2f]\n", name.c_str(), s.median, s.low, s.high);
    }
    std::fflush(stdout);
  }
  return 0;
}
