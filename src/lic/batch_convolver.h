#pragma once

// The batch convolver, written once over a target's lanes, one streamline per lane; included only
// by the files of the instruction-set targets, each of which instantiates it with types of its own
// namespace.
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

/// Whether Target's packed keys (16-bit truncated coordinates, one 16-bit multiply-add) can index
/// the table: every clamped coordinate and twice the table width must fit 16 bits.
template <typename Target>
bool packedKeysFit(const FlowTable::View& table) {
  return table.rows + FlowTable::kMargin <= 32767 && 2 * table.width <= 32767;
}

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
/// one.
template <typename Target>
void runBatch(const FlowTable::View& table, const int* seeds, int count, BatchResults& results) {
  if constexpr (Target::kPacked) {
    if (packedKeysFit<Target>(table)) {
      runWith<Target, Target::template PackedField>(table, seeds, count, results);
      return;
    }
  }
  runWith<Target, PlainFieldOf<Target>::template Field>(table, seeds, count, results);
}

}  // namespace fastlic
