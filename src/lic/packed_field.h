#pragma once

// The packed field of the SIMD targets, written once; each target supplies only the operations
// that need its own intrinsics. Included only by the files of the instruction-set targets.
#include <cstddef>

#include "fastlic/grid/check.h"
#include "fastlic/lic/batch_tracer.h"

namespace fastlic {

/// Packed keys, the SIMD targets' table lookup: a chain's truncated x and y saturated to 16 bits
/// side by side in one 32-bit lane, weighted by one 16-bit multiply-add, give the key, twice the
/// table index relative to truncated (0, 0), which is just the offset of the direction in doubles.
/// NaN truncates to the lowest int and saturates to the lowest 16-bit value, so clamping the pair
/// to [lowest, highest] sends it to the sink ring. Each target applies these with its own vectors.
template <typename Target>
struct PackedKeys {
  /// Whether the table allows them: every clamped coordinate and twice the table width must fit
  /// 16 bits.
  static bool fit(const FlowTable::View& table) {
    return table.rows + table.margin <= 32767 && 2 * table.width <= 32767;
  }
  /// The multiply-add's weights, twice the table width for x and 2 for y, as one 32-bit lane.
  static int weights(const FlowTable::View& table) {
    return static_cast<int>((2u << 16) | static_cast<unsigned>(2 * table.width));
  }
  /// The lowest truncated coordinate, x and y alike: the sink ring's.
  static short lowest(const FlowTable::View& table) { return static_cast<short>(-table.margin); }
  /// The highest truncated x and y, the far sink ring's, as one 32-bit lane.
  static int highest(const FlowTable::View& table) {
    return static_cast<int>((static_cast<unsigned>(table.cols + table.margin - 1) << 16) |
                            static_cast<unsigned>(table.rows + table.margin - 1));
  }
  /// Where the pair of key 0 lies in a table-wide array of pairs (directions, z pairs).
  static const double* pairOrigin(const FlowTable::View& table, const double* pairs) {
    return pairs == nullptr ? nullptr : pairs + 2 * static_cast<std::ptrdiff_t>(table.origin);
  }
};

/// The packed field of Target. Target::Packing supplies
///   Key: the keys of kChains chains as the target's multiply-add leaves them;
///   Constants and constants(weights, lowest, highest): the three as the target's registers;
///   key<kClamp>(Lanes, const Constants&): truncate, pack, clamp to the sink ring if kClamp, and
///     weigh;
///   load(const double* origin, const Key&): the pairs at the keys' offsets as Lanes;
///   store(const Key&, int* keys): the keys of the chains in chain order.
template <typename Target, Guard kGuard, bool kZ>
struct PackedField : Orientation<Target, kZ> {
  using Lanes = typename Target::Lanes;
  using Packing = typename Target::Packing;
  using Key = typename Packing::Key;
  using Direction = typename Orientation<Target, kZ>::Direction;
  static constexpr int kChains = Target::kChains;
  static constexpr bool kPackedKeys = true;

  explicit PackedField(const FlowTable::View& table)
      : constants(Packing::constants(PackedKeys<Target>::weights(table),
                                     PackedKeys<Target>::lowest(table),
                                     PackedKeys<Target>::highest(table))),
        directionOrigin(PackedKeys<Target>::pairOrigin(table, table.directions)),
        zOrigin(PackedKeys<Target>::pairOrigin(table, table.zPairs)) {
    FASTLIC_DCHECK(PackedKeys<Target>::fit(table));
    double low[2 * kChains];
    double sink[2 * kChains];
    // The compiler's constant, not numeric_limits: an unoptimised build would emit that function
    // out of line, a copy the linker might share with another target.
    for (int c = 0; c < kChains; ++c) {
      low[2 * c] = table.closedRows ? 0.0 : -__builtin_inf();
      low[2 * c + 1] = table.closedCols ? 0.0 : -__builtin_inf();
      sink[2 * c] = sink[2 * c + 1] = -table.margin;
    }
    std::memcpy(&closedLow, low, sizeof low);
    std::memcpy(&sinkPosition, sink, sizeof sink);
  }
  Key key(Lanes p) const {
    if constexpr (kGuard == Guard::kClosed) {
      // Below a closed edge, between -1 and 0 too, and NaN: the sink, before truncation.
      p = p >= closedLow ? p : sinkPosition;
    }
    return Packing::template key<kGuard == Guard::kClampNaN>(p, constants);
  }
  Direction direction(const Key& key) const {
    if constexpr (kZ) {
      return {Packing::load(directionOrigin, key), Packing::load(zOrigin, key)};
    } else {
      return Packing::load(directionOrigin, key);
    }
  }
  void storeKeys(const Key& key, int* keys) const { Packing::store(key, keys); }

  typename Packing::Constants constants;
  const double* directionOrigin;
  const double* zOrigin;
  Lanes closedLow;
  Lanes sinkPosition;
};

template <typename Target>
struct PackedFieldOf {
  template <Guard kGuard, bool kZ>
  using Field = PackedField<Target, kGuard, kZ>;
};

}  // namespace fastlic
