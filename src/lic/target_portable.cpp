// The batch kernel in portable code, for any processor and any grid the table can index: one
// chain's (x, y) per pair of doubles, two streamlines per pair in the filter, plain integer
// indexing.
#include "fastlic/lic/batch_convolver.h"

namespace fastlic::targets {
namespace portable {

struct Target {
  using Lanes = double __attribute__((vector_size(16)));
  static constexpr int kChains = 1;
  static constexpr int kSeedsPerBatch = 8;
  using Real = double __attribute__((vector_size(16)));
  using Mask = long long __attribute__((vector_size(16)));
  using Cells = int __attribute__((vector_size(8)));
  static Real toReal(Cells cells) { return __builtin_convertvector(cells, Real); }
  static constexpr int kStreamlines = 2;
  static constexpr bool kPacked = false;
};

}  // namespace portable

void portableBatch(const BatchSetup& setup, const int* seeds, int count,
                   const BatchResults& results, const BatchScratch& scratch) {
  runBatch<portable::Target>(setup, seeds, count, results, scratch);
}

}  // namespace fastlic::targets
