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

// Keys as in the SSE2 kernel, two at a time: the truncated pairs packed to 16 bits and weighted
// by one multiply-add give twice each table index relative to truncated (0, 0).
template <bool kClamp>
struct Target::PackedField {
  using Lanes = Target::Lanes;
  static constexpr int kChains = 2;
  struct Key {
    alignas(8) int chain[kChains];
  };
  explicit PackedField(const FlowTable::View& table)
      : weights(
            _mm_set1_epi32(static_cast<int>((2u << 16) | static_cast<unsigned>(2 * table.width)))),
        lowest(_mm_set1_epi16(-FlowTable::kMargin)),
        highest(_mm_set1_epi32(
            static_cast<int>((static_cast<unsigned>(table.cols + FlowTable::kMargin - 1) << 16) |
                             static_cast<unsigned>(table.rows + FlowTable::kMargin - 1)))),
        directionOrigin(table.directions + 2 * static_cast<long>(table.origin)) {
    FASTLIC_DCHECK(packedKeysFit<Target>(table));
  }
  Key key(Lanes p) const {
    __m128i truncated = _mm256_cvttpd_epi32(__m256d(p));
    truncated = _mm_packs_epi32(truncated, truncated);
    // NaN truncates to the lowest int, which saturates to the lowest 16-bit value: the sink.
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
  // A key is twice the index relative to the origin: as a byte offset it addresses 4-byte
  // cells with no shift.
  int cell(const FlowTable::View& table, int chainKey) const {
    const char* origin = reinterpret_cast<const char*>(table.cells + table.origin);
    return *reinterpret_cast<const int*>(origin + 2 * static_cast<std::ptrdiff_t>(chainKey));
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
