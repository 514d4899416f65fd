// The batch kernel for x86-64's baseline instruction set: one chain's (x, y) per 128-bit register,
// two streamlines per register in the filter.
#include <emmintrin.h>

#include "lic/batch_convolver.h"

namespace fastlic::targets {
namespace sse2 {

struct Target {
  using Lanes = double __attribute__((vector_size(16)));
  static constexpr int kChains = 1;
  static constexpr int kSeedsPerBatch = 8;
  using Real = double __attribute__((vector_size(16)));
  using Mask = long long __attribute__((vector_size(16)));
  using Cells = int __attribute__((vector_size(8)));
  static Real toReal(Cells cells) {
    long long both;
    std::memcpy(&both, &cells, sizeof both);
    return Real(_mm_cvtepi32_pd(_mm_cvtsi64_si128(both)));
  }
  static constexpr int kStreamlines = 2;
  static constexpr bool kPacked = true;
  template <bool kClamp>
  struct PackedField;
};

// One chain's packed key at a time.
template <bool kClamp>
struct Target::PackedField {
  using Lanes = Target::Lanes;
  static constexpr int kChains = 1;
  struct Key {
    int chain[kChains];
  };
  explicit PackedField(const FlowTable::View& table)
      : weights(_mm_set1_epi32(PackedKeys<Target>::weights(table))),
        lowest(_mm_set1_epi16(PackedKeys<Target>::kLowest)),
        highest(_mm_set1_epi32(PackedKeys<Target>::highest(table))),
        directionOrigin(PackedKeys<Target>::directionOrigin(table)) {
    FASTLIC_DCHECK(PackedKeys<Target>::fit(table));
  }
  Key key(Lanes p) const {
    __m128i truncated = _mm_cvttpd_epi32(__m128d(p));
    truncated = _mm_packs_epi32(truncated, truncated);
    if constexpr (kClamp) truncated = _mm_min_epi16(_mm_max_epi16(truncated, lowest), highest);
    return {{_mm_cvtsi128_si32(_mm_madd_epi16(truncated, weights))}};
  }
  Lanes direction(const Key& key) const {
    return Lanes(_mm_loadu_pd(directionOrigin + key.chain[0]));
  }
  void storeKeys(const Key& key, int* keys) const {
    for (int c = 0; c < kChains; ++c) keys[c] = key.chain[c];
  }
  int cell(const FlowTable::View& table, int chainKey) const {
    return PackedKeys<Target>::cell(table, chainKey);
  }

  __m128i weights;
  __m128i lowest;
  __m128i highest;
  const double* directionOrigin;
};

}  // namespace sse2

void sse2Batch(const FlowTable::View& table, const int* seeds, int count, BatchResults& results) {
  runBatch<sse2::Target>(table, seeds, count, results);
}

}  // namespace fastlic::targets
