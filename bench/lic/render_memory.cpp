// Peak memory of rendering one field: a rows x cols grid of the sample flow with uniform noise,
// rendered (the LIC pass, then the colours) as the library and the runner's options mode do it.
// Prints the peak resident set and its share per cell; run it under /usr/bin/time -v to see the
// same figure from outside.
//
//   render_memory [SIZE [THREADS]]   (SIZE x SIZE cells, 4096 and 1 by default)
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "output/render.h"

int main(int argc, char** argv) {
  const int size = argc > 1 ? std::atoi(argv[1]) : 4096;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 1;
  if (size < 1 || threads < 1) {
    std::fprintf(stderr, "usage: render_memory [SIZE [THREADS]]\n");
    return 2;
  }
  long long rendered = 0;
  {
    fastlic::FilledGridSource source(
        fastlic::bench::sampleGrid(fastlic::SampleFlow::kMix, size, size));
    fastlic::RenderOptions options;
    options.execution.threads = threads;
    std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(size) *
                                  static_cast<std::size_t>(size));
    fastlic::RenderTargets targets;
    targets.rgb = rgb;
    fastlic::render(source, options, targets);
    rendered = static_cast<long long>(rgb.size());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double cells = static_cast<double>(size) * size;
  const double peak = static_cast<double>(usage.ru_maxrss) * 1024.0;
  std::printf(
      "%d x %d cells, %d thread(s), %lld colour bytes: peak resident set %.1f MiB, %.1f "
      "bytes per cell\n",
      size, size, threads, rendered, peak / (1 << 20), peak / cells);
  return 0;
}
