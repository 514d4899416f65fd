#pragma once

// The batch kernels, the fast path of the LIC pass. How the templates fit together, from the
// entry point down:
//
//   targets::<isa>Batch (target_<isa>.cpp)    one per instruction set, each compiled for its own
//     runBatch<Target>   (batch_convolver.h)   picks the field: packed keys, plain indices, or the
//                                             exact wide lookup for reaches beyond the table
//       runWith<Target, Field>                 picks the guard (none, NaN clamp, closed edges)
//                                             and whether the field is headless
//         traceAndConvolve<Target, ...>        per batch of the target's seeds:
//           traceBatch (batch_tracer.h)          the Runge-Kutta chains, keys per point
//             rungeKuttaStep / headlessRungeKuttaStep (runge_kutta.h)
//           convolveBatch<Target, ...>           gathers cells and texture, then one filter of
//             convolveStreamline / convolveRunningSum / convolveWeighted (streamline_filters.h)
//
// A Target (see runBatch) names its vector types; PackedFieldOf<Target> (packed_field.h) is the
// one packed field, with each target supplying only its truncate-and-pack and its loads.
#include "fastlic/lic/flow_table.h"
#include "fastlic/lic/streamline.h"
#include "fastlic/lic/streamline_filters.h"

namespace fastlic {

/// The most seeds a batch kernel takes at once.
inline constexpr int kMaxSeedsPerBatch = 32;

/// Which filter the kernels run.
enum class BatchFilter : int {
  kBox,         // the periodic, unmasked box filter, incremental
  kRunningSum,  // the box filter as a running sum, for closed axes and masks
  kWeighted,    // a direct weighted mean per result
};

/// Runs the filter named over points, the one dispatch of the batch kernels and the lookup path.
/// Always inlined, so that no instruction-set target shares a copy with another.
template <typename Points, typename Reach>
[[gnu::always_inline]] inline void applyFilter(BatchFilter filter, const Points& points,
                                               const Reach& reach, const double* weights) {
  switch (filter) {
    case BatchFilter::kBox:
      convolveStreamline(points, reach);
      break;
    case BatchFilter::kRunningSum:
      convolveRunningSum(points, reach);
      break;
    case BatchFilter::kWeighted:
      convolveWeighted(points, reach, weights);
      break;
  }
}

/// What a batch kernel computes, as plain numbers (the kernels, compiled for other instruction
/// sets, must not call inline code shared with the rest of the program).
struct BatchSetup {
  FlowTable::View table;
  int steps;       // S = K + C: points traced each way
  int halfLength;  // K
  int centres;     // C
  double step;     // h
  BatchFilter filter;
  const double* weights;  // w(-K) .. w(K), for kWeighted
  bool headless;
  bool wide;        // positions may reach beyond the table's margin: locate each exactly
  bool fixedReach;  // S, K and C are the fixed picture's 19, 10 and 9
};

/// Scratch memory of one thread for batches of any reach: keys for (S + 1) x kMaxSeedsPerBatch x 2
/// chains, and cells and samples (doubles) for (2 S + 1) x 8 lanes.
struct BatchScratch {
  int* keys;
  int* cells;
  double* samples;
};

/// The results of a batch of streamlines, indexed [result * kMaxSeedsPerBatch + seed]: result 0 is
/// the seed's, 1..C the forward centres, C + 1..2C the backward ones, the order in which they are
/// recorded. cell is the row-major cell a result goes to, or -1 where the filter records nothing.
struct BatchResults {
  double* value;
  int* cell;
};

/// Where the result centred on signed step k (-C..C) goes in BatchResults. Always inlined, so that
/// no instruction-set target shares a copy with another.
[[gnu::always_inline]] constexpr int resultIndex(int k, int centres) {
  return k >= 0 ? k : centres - k;
}

/// Traces the streamlines of the cells seeds[0..count) (count from 1 to kMaxSeedsPerBatch) and
/// filters the texture along them into results. Reads nothing but the table and the texture and
/// writes nothing but results and scratch, so batches may run on several threads at once.
using BatchKernel = void (*)(const BatchSetup& setup, const int* seeds, int count,
                             const BatchResults& results, const BatchScratch& scratch);

// One per instruction-set target, each in its own file compiled for that target; only call the
// ones the processor supports.
namespace targets {
void portableBatch(const BatchSetup& setup, const int* seeds, int count,
                   const BatchResults& results, const BatchScratch& scratch);
#if defined(__x86_64__)
void sse2Batch(const BatchSetup& setup, const int* seeds, int count, const BatchResults& results,
               const BatchScratch& scratch);
void avx2Batch(const BatchSetup& setup, const int* seeds, int count, const BatchResults& results,
               const BatchScratch& scratch);
void avx512Batch(const BatchSetup& setup, const int* seeds, int count, const BatchResults& results,
                 const BatchScratch& scratch);
#endif
}  // namespace targets

}  // namespace fastlic
