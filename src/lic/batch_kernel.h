#pragma once

#include "lic/box_filter.h"
#include "lic/flow_table.h"
#include "lic/streamline.h"

namespace fastlic {

/// Points of one streamline, seed included.
inline constexpr int kStreamlinePoints = 2 * kStreamlineSteps + 1;
/// The most seeds a batch kernel takes at once.
inline constexpr int kMaxSeedsPerBatch = 32;

/// The results of a batch of streamlines, indexed [result][seed]: result 0 is the seed's, 1..9
/// the forward centres, 10..18 the backward ones, the order in which they are recorded. cell is
/// the row-major cell a result goes to, or -1 where the filter records nothing.
struct BatchResults {
  double value[kResultsPerStreamline][kMaxSeedsPerBatch];
  int cell[kResultsPerStreamline][kMaxSeedsPerBatch];
};

/// Where the result centred on signed step k (-9..9) goes in BatchResults. Always inlined, so that
/// no instruction-set target shares a copy with another.
[[gnu::always_inline]] constexpr int resultIndex(int k) {
  return k >= 0 ? k : kCentresPerDirection - k;
}

/// Traces the streamlines of the cells seeds[0..count) (count from 1 to kMaxSeedsPerBatch)
/// through table and filters the texture along them into results. Reads nothing but the table and
/// the texture and writes nothing but results, so batches may run on several threads at once.
using BatchKernel = void (*)(const FlowTable::View& table, const int* seeds, int count,
                             BatchResults& results);

// One per instruction-set target, each in its own file compiled for that target; only call the
// ones the processor supports.
namespace targets {
void portableBatch(const FlowTable::View& table, const int* seeds, int count,
                   BatchResults& results);
#if defined(__x86_64__)
void sse2Batch(const FlowTable::View& table, const int* seeds, int count, BatchResults& results);
void avx2Batch(const FlowTable::View& table, const int* seeds, int count, BatchResults& results);
void avx512Batch(const FlowTable::View& table, const int* seeds, int count, BatchResults& results);
#endif
}  // namespace targets

}  // namespace fastlic
