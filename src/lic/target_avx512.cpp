// The batch kernel for processors with AVX-512 (F, DQ, VL): two seeds' forward and backward chains
// share one 512-bit register, and the filter holds eight streamlines per register. Compiled for
// AVX-512 with contraction off, so no multiply and add are fused and every lane is the same IEEE
// operation as the portable code's.
// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined register, which
// its own -Wuninitialized then wrongly reports where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#include "fastlic/lic/batch_convolver.h"

namespace fastlic::targets {
namespace avx512 {

struct Target {
  using Lanes = double __attribute__((vector_size(64)));
  static constexpr int kChains = 4;
  static constexpr int kSeedsPerBatch = 32;
  using Real = double __attribute__((vector_size(64)));
  using Mask = long long __attribute__((vector_size(64)));
  using Cells = int __attribute__((vector_size(32)));
  static Real toReal(Cells cells) { return Real(_mm512_cvtepi32_pd(__m256i(cells))); }
  static constexpr int kStreamlines = 8;
  static constexpr bool kPacked = true;
  struct Packing;
};

// Four chains' packed keys at a time.
struct Target::Packing {
  // The keys as the multiply-add leaves them: chains 0 and 1 in ints 0 and 1, chains 2 and 3 in
  // ints 4 and 5.
  struct Key {
    alignas(32) int chain[8];
  };
  struct Constants {
    __m256i weights;
    __m256i lowest;
    __m256i highest;
  };
  static Constants constants(int weights, short lowest, int highest) {
    return {_mm256_set1_epi32(weights), _mm256_set1_epi16(lowest), _mm256_set1_epi32(highest)};
  }
  template <bool kClamp>
  static Key key(Lanes p, const Constants& c) {
    __m256i truncated = _mm512_cvttpd_epi32(__m512d(p));
    // Packing works within each 128-bit half: chains 0 and 1 in the low half, 2 and 3 in the high.
    truncated = _mm256_packs_epi32(truncated, truncated);
    if constexpr (kClamp) {
      truncated = _mm256_min_epi16(_mm256_max_epi16(truncated, c.lowest), c.highest);
    }
    Key key;
    _mm256_store_si256(reinterpret_cast<__m256i*>(key.chain),
                       _mm256_madd_epi16(truncated, c.weights));
    return key;
  }
  // The halves from plain 128-bit loads and inserts, then joined: 2-3 % off the whole pass,
  // measured, against broadcasting each pair into place under a mask.
  static Lanes load(const double* origin, const Key& key) {
    const __m256d low =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(origin + key.chain[0])),
                             _mm_loadu_pd(origin + key.chain[1]), 1);
    const __m256d high =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(origin + key.chain[4])),
                             _mm_loadu_pd(origin + key.chain[5]), 1);
    return Lanes(_mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1));
  }
  static void store(const Key& key, int* keys) {
    const __m256i all = _mm256_load_si256(reinterpret_cast<const __m256i*>(key.chain));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(keys),
                     _mm256_castsi256_si128(_mm256_permute4x64_epi64(all, 0b1000)));
  }
};

}  // namespace avx512

void avx512Batch(const BatchSetup& setup, const int* seeds, int count, const BatchResults& results,
                 const BatchScratch& scratch) {
  runBatch<avx512::Target>(setup, seeds, count, results, scratch);
}

}  // namespace fastlic::targets
