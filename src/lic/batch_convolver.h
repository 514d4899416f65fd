#pragma once

// The batch convolver, written once over a target's lanes, one streamline per lane; included only
// by the files of the instruction-set targets, each of which instantiates it with types of its own
// namespace.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "lic/batch_kernel.h"
#include "lic/batch_tracer.h"
#include "lic/box_filter.h"

namespace fastlic {

/// The traced points of Target::kStreamlines streamlines, one per lane, as the box filter reads
/// them. With kEveryInside every point is known to lie inside, which folds the filter's checks
/// away, and the counts, equal in every lane, are plain ints the compiler follows (every one is
/// then 21).
template <typename Target, bool kEveryInside>
struct BatchPoints {
  using Real = typename Target::Real;
  using Count = std::conditional_t<kEveryInside, int, Real>;
  using Mask = typename Target::Mask;
  using Cells = typename Target::Cells;
  static constexpr int kLanes = Target::kStreamlines;

  Real sample(int k) const {
    Cells values;
    std::memcpy(&values, samples[kStreamlineSteps + k], sizeof values);
    return Target::toReal(values);
  }
  auto inside(int k) const {
    if constexpr (kEveryInside) {
      return EveryLane{};
    } else {
      return __builtin_convertvector(cellsAt(k), Mask) >= 0;
    }
  }
  Real reciprocal(Count count) const { return Real{} + 1.0 / count; }
  template <typename Where>
  void record(int k, Real value, Where where) const {
    const int r = resultIndex(k);
    std::memcpy(&results.value[r][first], &value, sizeof value);
    Cells cells = cellsAt(k);
    if constexpr (!std::is_same_v<Where, EveryLane>) {
      const Cells none = Cells{} - 1;
      cells = __builtin_convertvector(where, Cells) ? cells : none;
    }
    std::memcpy(&results.cell[r][first], &cells, sizeof cells);
  }
  Cells cellsAt(int k) const {
    Cells lanes;
    std::memcpy(&lanes, cells[kStreamlineSteps + k], sizeof lanes);
    return lanes;
  }

  const int (*samples)[kLanes];  // texture values, 0 outside
  const int (*cells)[kLanes];    // -1 outside
  BatchResults& results;
  int first;
};

/// seedConvolve, advanceForward and advanceBackward for count traced streamlines of a batch, a
/// lane per streamline, with results in columns offset.. of results. Each point's cell and texture
/// value is looked up once. With kTableInside every table entry a real position reaches is inside.
template <typename Target, bool kTableInside, int kSeeds, typename Field>
void convolveBatch(const Field& field, const FlowTable::View& table, const TracedKeys<kSeeds>& keys,
                   int offset, int count, BatchResults& results) {
  constexpr int kLanes = Target::kStreamlines;
  static_assert(kSeeds % kLanes == 0, "a batch fills whole registers");
  for (int first = 0; first < count; first += kLanes) {
    alignas(64) int samples[kStreamlinePoints][kLanes];
    alignas(64) int cells[kStreamlinePoints][kLanes];
    int outside = 0;  // negative when some point lies outside
    for (int k = -kStreamlineSteps; k <= kStreamlineSteps; ++k) {
      const int* chainKey = &keys[k < 0 ? -k : k][2 * first + (k < 0 ? 1 : 0)];
      int* cell = cells[kStreamlineSteps + k];
      int* sample = samples[kStreamlineSteps + k];
      for (int lane = 0; lane < kLanes; ++lane) {
        const int at = field.cell(table, chainKey[2 * lane]);
        cell[lane] = at;
        if constexpr (kTableInside) {
          sample[lane] = table.texture[at];
        } else {
          outside |= at;
          // Reads cell 0 where outside, then drops it, so that no branch depends on the data.
          const int value = table.texture[at & ~(at >> 31)];
          sample[lane] = at >= 0 ? value : 0;
        }
      }
    }
    if (outside >= 0) {
      convolveStreamline(BatchPoints<Target, true>{samples, cells, results, offset + first});
    } else {
      convolveStreamline(BatchPoints<Target, false>{samples, cells, results, offset + first});
    }
  }
}

/// Traces and filters seeds[0..count) (count up to kMaxSeedsPerBatch) in batches of the target's
/// size with the given field. A short last batch repeats a seed in its spare lanes, unused.
template <typename Target, bool kTableInside, typename Field>
void traceAndConvolve(const Field& field, const FlowTable::View& table, const int* seeds, int count,
                      BatchResults& results) {
  constexpr int kSeeds = Target::kSeedsPerBatch;
  static_assert(kMaxSeedsPerBatch % kSeeds == 0, "batches tile the results");
  for (int offset = 0; offset < count; offset += kSeeds) {
    const int used = count - offset < kSeeds ? count - offset : kSeeds;
    int batch[kSeeds];
    for (int s = 0; s < kSeeds; ++s) batch[s] = seeds[offset + (s < used ? s : 0)];
    alignas(64) TracedKeys<kSeeds> keys;
    traceBatch<kSeeds>(field, table.cols, batch, keys);
    convolveBatch<Target, kTableInside, kSeeds>(field, table, keys, offset, used, results);
  }
}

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
    return table.rows + FlowTable::kMargin <= 32767 && 2 * table.width <= 32767;
  }
  /// The multiply-add's weights, twice the table width for x and 2 for y, as one 32-bit lane.
  static int weights(const FlowTable::View& table) {
    return static_cast<int>((2u << 16) | static_cast<unsigned>(2 * table.width));
  }
  /// The lowest truncated coordinate, x and y alike: the sink ring's.
  static constexpr short kLowest = -FlowTable::kMargin;
  /// The highest truncated x and y, the far sink ring's, as one 32-bit lane.
  static int highest(const FlowTable::View& table) {
    return static_cast<int>((static_cast<unsigned>(table.cols + FlowTable::kMargin - 1) << 16) |
                            static_cast<unsigned>(table.rows + FlowTable::kMargin - 1));
  }
  /// Where the direction of key 0 lies.
  static const double* directionOrigin(const FlowTable::View& table) {
    return table.directions + 2 * static_cast<std::ptrdiff_t>(table.origin);
  }
  /// The grid cell of a key (-1 outside). As a byte offset, twice the relative index addresses
  /// 4-byte cells with no shift.
  static int cell(const FlowTable::View& table, int key) {
    const char* origin = reinterpret_cast<const char*>(table.cells + table.origin);
    return *reinterpret_cast<const int*>(origin + 2 * static_cast<std::ptrdiff_t>(key));
  }
};

/// The whole batch kernel of Target with the fields of one kind: positions clamped only when the
/// field has NaN directions, points checked only when some may lie outside.
template <typename Target, template <bool> class Field>
void runWith(const FlowTable::View& table, const int* seeds, int count, BatchResults& results) {
  if (table.nonFinite) {
    traceAndConvolve<Target, false>(Field<true>(table), table, seeds, count, results);
  } else if (table.allInside) {
    traceAndConvolve<Target, true>(Field<false>(table), table, seeds, count, results);
  } else {
    traceAndConvolve<Target, false>(Field<false>(table), table, seeds, count, results);
  }
}

template <typename Target>
struct PlainFieldOf {
  template <bool kClamp>
  using Field = PlainField<Target, kClamp>;
};

/// The whole batch kernel of Target: its packed field where the table allows it, else the plain
/// one. A Target, defined in its instruction set's own file and namespace, supplies
///   Lanes, kChains: a vector of 2 kChains doubles, the (x, y) of kChains chains, for the tracer;
///   kSeedsPerBatch: seeds traced together, a divisor of kMaxSeedsPerBatch;
///   Real, Mask, Cells, kStreamlines: vectors of kStreamlines doubles, 64-bit masks and ints, one
///     lane per streamline, for the filter, and toReal(Cells), their exact conversion;
///   kPacked and, where it is true, PackedField<kClamp>: a field with the members of PlainField
///     that indexes by PackedKeys.
template <typename Target>
void runBatch(const FlowTable::View& table, const int* seeds, int count, BatchResults& results) {
  if constexpr (Target::kPacked) {
    if (PackedKeys<Target>::fit(table)) {
      runWith<Target, Target::template PackedField>(table, seeds, count, results);
      return;
    }
  }
  runWith<Target, PlainFieldOf<Target>::template Field>(table, seeds, count, results);
}

}  // namespace fastlic
