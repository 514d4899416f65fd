// The memory a default call touches besides the caller's inputs and its result: a SIZE x SIZE
// field of the sample flow with its noise, given as arrays (as the Python package and the
// array-taking render give it), rendered into an intensity array (what fastlic.lic returns) or a
// picture array (fastlic.render). The inputs and the result are made and touched first; then the
// process's peak resident set is reset, and what the call adds to it is its memory. A second call
// of the same size shows what is reused; the processor time and the page faults of each call are
// printed too (fresh pages cost system time on virtual machines).
//
//   render_memory [SIZE [THREADS [lic|picture]]]   (4096, 1 and lic by default)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "fastlic/input/field_source.h"
#include "fastlic/output/render.h"

namespace {

// A field of /proc/self/status in kB, or -1.
long long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
      return std::atoll(line.c_str() + length + 1);
  }
  return -1;
}

// Resets the peak resident set to the current one; false where the system does not offer it.
bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

struct CallCost {
  double bytesPerCell;
  double systemMs;
  double userMs;
  double wallMs;
  long faults;
};

double milliseconds(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec * 1e-3; }

CallCost measure(int size, const std::vector<double>& pairs, const std::vector<int>& texture,
                 const fastlic::RenderOptions& options, const fastlic::RenderTargets& targets) {
  resetPeak();
  const long long before = statusKilobytes("VmRSS");
  rusage start{};
  getrusage(RUSAGE_SELF, &start);
  const auto wallStart = std::chrono::steady_clock::now();
  {
    fastlic::ArrayFieldSource source(size, size, pairs, texture);
    fastlic::render(source, options, targets);
  }
  const std::chrono::duration<double, std::milli> wall =
      std::chrono::steady_clock::now() - wallStart;
  rusage end{};
  getrusage(RUSAGE_SELF, &end);
  const long long peak = statusKilobytes("VmHWM");
  const double cells = static_cast<double>(size) * size;
  return {static_cast<double>(peak - before) * 1024.0 / cells,
          milliseconds(end.ru_stime) - milliseconds(start.ru_stime),
          milliseconds(end.ru_utime) - milliseconds(start.ru_utime), wall.count(),
          end.ru_minflt - start.ru_minflt};
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc > 1 ? std::atoi(argv[1]) : 4096;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 1;
  const std::string product = argc > 3 ? argv[3] : "lic";
  if (size < 1 || threads < 1 || (product != "lic" && product != "picture")) {
    std::fprintf(stderr, "usage: render_memory [SIZE [THREADS [lic|picture]]]\n");
    return 2;
  }
  const auto cells = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  std::vector<double> pairs(2 * cells);
  std::vector<int> texture(cells);
  // On a thread of its own, so that the sample grid's memory goes back to the system with the
  // thread instead of waiting for the first call in this thread's cache.
  std::thread([&] {
    const auto grid = fastlic::bench::sampleGrid(fastlic::SampleFlow::kMix, size, size);
    for (std::size_t c = 0; c < cells; ++c) {
      pairs[2 * c] = grid->vectors.data()[c].x;
      pairs[2 * c + 1] = grid->vectors.data()[c].y;
      texture[c] = grid->texture.data()[c];
    }
  }).join();
  fastlic::RenderOptions options;
  options.execution.threads = threads;
  std::vector<double> intensity;
  std::vector<std::uint8_t> rgb;
  fastlic::RenderTargets targets;
  if (product == "lic") {
    intensity.assign(cells, 1.0);
    targets.intensity = intensity;
  } else {
    rgb.assign(static_cast<std::size_t>(fastlic::pixelChannels(options)) * cells, 1);
    targets.rgb = rgb;
  }
  if (!resetPeak()) {
    std::fprintf(stderr, "render_memory: the peak resident set cannot be reset here\n");
    return 1;
  }
  std::printf(
      "%d x %d cells, %d thread(s), %s result; memory the call adds to the inputs and the "
      "result:\n",
      size, size, threads, product.c_str());
  for (const char* call : {"first call ", "second call"}) {
    const CallCost cost = measure(size, pairs, texture, options, targets);
    std::printf(
        "  %s: %6.1f bytes per cell, %8.1f ms wall, %7.1f ms user, %7.1f ms system, "
        "%ld page faults\n",
        call, cost.bytesPerCell, cost.wallMs, cost.userMs, cost.systemMs, cost.faults);
  }
  return 0;
}
