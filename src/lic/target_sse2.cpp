// The batch kernel for x86-64's baseline instruction set: one chain's (x, y) per 128-bit register,
// two streamlines per register in the filter.
#include <emmintrin.h>

#include "fastlic/lic/batch_convolver.h"

namespace fastlic::targets {
namespace sse2 {

// The settings runBatch reads for SSE2: one chain's (x, y) per 128-bit register and, with kPacked
// true, the Packing below to turn positions into table keys.
struct Target {
  using Lanes = double __attribute__((vector_size(16)));
  static constexpr int kChains = 1;
  static constexpr int kSeedsPerBatch = 8;
  using Real = double __attribute__((vector_size(16)));
  using Mask = long long __attribute__((vector_size(16)));
  using Cells = int __attribute__((vector_size(8)));
  // The two ints are copied bit for bit into one 64-bit integer, placed in the register's low
  // half, and converted to two doubles.
  static Real toReal(Cells cells) {
    long long both;
    std::memcpy(&both, &cells, sizeof both);
    return Real(_mm_cvtepi32_pd(_mm_cvtsi64_si128(both)));
  }
  static constexpr int kStreamlines = 2;
  static constexpr bool kPacked = true;
  struct Packing;
};

// One chain's packed key at a time.
struct Target::Packing {
  struct Key {
    int chain[1];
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
    // Both doubles are truncated toward zero into ints 0 and 1; the upper two ints are zero.
    __m128i truncated = _mm_cvttpd_epi32(__m128d(p));
    // The signed saturating pack narrows each int to a short, so ints beyond the 16-bit range stop
    // at -32768 or 32767.
    truncated = _mm_packs_epi32(truncated, truncated);
    // Each short is held at or above lowest. highest fills each 32-bit lane, so short 0 is capped
    // by highest's low 16 bits and short 1 by its high 16 bits.
    if constexpr (kClamp) truncated = _mm_min_epi16(_mm_max_epi16(truncated, c.lowest), c.highest);
    // madd multiplies shorts 0 and 1 by weights' low and high halves and adds the two products
    // into int 0. With halves 1 and 100 and shorts (3, 5), the key is 503.
    return {{_mm_cvtsi128_si32(_mm_madd_epi16(truncated, c.weights))}};
  }
  // Two adjacent doubles at the key's offset, with no alignment needed.
  static Lanes load(const double* origin, const Key& key) {
    return Lanes(_mm_loadu_pd(origin + key.chain[0]));
  }
  static void store(const Key& key, int* keys) { keys[0] = key.chain[0]; }
};

}  // namespace sse2

void sse2Batch(const BatchSetup& setup, const int* seeds, int count, const BatchResults& results,
               const BatchScratch& scratch) {
  runBatch<sse2::Target>(setup, seeds, count, results, scratch);
}

}  // namespace fastlic::targets
