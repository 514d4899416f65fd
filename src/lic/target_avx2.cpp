// The batch kernel for processors with AVX2: a seed's forward and backward chain share one 256-bit
// register, and the filter holds four streamlines per register. Compiled with -mavx2 and never
// with fused multiply-add, so every lane is the same IEEE operation as the portable code's.
#include <immintrin.h>

#include "lic/batch_convolver.h"

namespace fastlic::targets {
namespace avx2 {

struct Target {
  using Lanes = double __attribute__((vector_size(32)));
  static constexpr int kChains = 2;
  static constexpr int kSeedsPerBatch = 16;
  using Real = double __attribute__((vector_size(32)));
  using Mask = long long __attribute__((vector_size(32)));
  using Cells = int __attribute__((vector_size(16)));
  static Real toReal(Cells cells) { return Real(_mm256_cvtepi32_pd(__m128i(cells))); }
  static constexpr int kStreamlines = 4;
  static constexpr bool kPacked = true;
  template <bool kClamp>
  struct PackedField;
};

// Two chains' packed keys at a time.
template <bool kClamp>
struct Target::PackedField {
  using Lanes = Target::Lanes;
  static constexpr int kChains = 2;
  struct Key {
    alignas(8) int chain[kChains];
  };
  explicit PackedField(const FlowTable::View& table)
      : weights(_mm_set1_epi32(PackedKeys<Target>::weights(table))),
        lowest(_mm_set1_epi16(PackedKeys<Target>::kLowest)),
        highest(_mm_set1_epi32(PackedKeys<Target>::highest(table))),
        directionOrigin(PackedKeys<Target>::directionOrigin(table)) {
    FASTLIC_DCHECK(PackedKeys<Target>::fit(table));
  }
  Key key(Lanes p) const {
    __m128i truncated = _mm256_cvttpd_epi32(__m256d(p));
    truncated = _mm_packs_epi32(truncated, truncated);
    if constexpr (kClamp) truncated = _mm_min_epi16(_mm_max_epi16(truncated, lowest), highest);
    // Stored whole and read back as needed, which costs no vector operation.
    Key key;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(key.chain), _mm_madd_epi16(truncated, weights));
    return key;
  }
  Lanes direction(const Key& key) const {
    const __m256d low = _mm256_castpd128_pd256(_mm_loadu_pd(directionOrigin + key.chain[0]));
    return Lanes(_mm256_insertf128_pd(low, _mm_loadu_pd(directionOrigin + key.chain[1]), 1));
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

}  // namespace avx2

void avx2Batch(const FlowTable::View& table, const int* seeds, int count, BatchResults& results) {
  runBatch<avx2::Target>(table, seeds, count, results);
}

}  // namespace fastlic::targets
