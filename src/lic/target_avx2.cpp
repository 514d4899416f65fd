// The batch kernel for processors with AVX2: a seed's forward and backward chain share one 256-bit
// register, and the filter holds four streamlines per register. Compiled with -mavx2 and never
// with fused multiply-add, so every lane is the same IEEE operation as the portable code's.
#include <immintrin.h>

#include "fastlic/lic/batch_convolver.h"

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
  struct Packing;
};

// Two chains' packed keys at a time.
struct Target::Packing {
  struct Key {
    alignas(8) int chain[2];
  };
  struct Constants {
    __m128i weights;
    __m128i lowest;
    __m128i highest;
  };
  static Constants constants(int weights, short lowest, int highest) {
    return {_mm_set1_epi32(weights), _mm_set1_epi16(lowest), _mm_set1_epi32(highest)};
  }
  template <bool kClamp>
  static Key key(Lanes p, const Constants& c) {
    __m128i truncated = _mm256_cvttpd_epi32(__m256d(p));
    truncated = _mm_packs_epi32(truncated, truncated);
    if constexpr (kClamp) truncated = _mm_min_epi16(_mm_max_epi16(truncated, c.lowest), c.highest);
    // Stored whole and read back as needed, which costs no vector operation.
    Key key;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(key.chain), _mm_madd_epi16(truncated, c.weights));
    return key;
  }
  static Lanes load(const double* origin, const Key& key) {
    const __m256d low = _mm256_castpd128_pd256(_mm_loadu_pd(origin + key.chain[0]));
    return Lanes(_mm256_insertf128_pd(low, _mm_loadu_pd(origin + key.chain[1]), 1));
  }
  static void store(const Key& key, int* keys) {
    keys[0] = key.chain[0];
    keys[1] = key.chain[1];
  }
};

}  // namespace avx2

void avx2Batch(const BatchSetup& setup, const int* seeds, int count, const BatchResults& results,
               const BatchScratch& scratch) {
  runBatch<avx2::Target>(setup, seeds, count, results, scratch);
}

}  // namespace fastlic::targets
