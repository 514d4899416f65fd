#pragma once

// The batch convolver, written once over a target's lanes, one streamline per lane; included only
// by the files of the instruction-set targets, each of which instantiates it with types of its own
// namespace.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "fastlic/lic/batch_kernel.h"
#include "fastlic/lic/batch_tracer.h"
#include "fastlic/lic/packed_field.h"
#include "fastlic/lic/streamline_filters.h"

namespace fastlic {

/// The traced points of Target::kStreamlines streamlines, one per lane, as the filters read them:
/// samples and cells at [(S + k) kLanes + lane] for the point k steps from the seed. With
/// kEveryInside every point is known to lie inside, which folds the filter's checks away, and the
/// counts, equal in every lane, are plain ints the compiler follows. With kCellsRecorded the
/// gathering already wrote every centre's cell into the results, and record writes values alone.
template <typename Target, bool kEveryInside, bool kCellsRecorded, typename Sample, typename Reach>
struct BatchPoints {
  using Real = typename Target::Real;
  using Count = std::conditional_t<kEveryInside, int, Real>;
  using Mask = typename Target::Mask;
  using Cells = typename Target::Cells;
  static constexpr int kLanes = Target::kStreamlines;

  int row(int k) const { return (reach.halfLength + reach.centres + k) * kLanes; }
  Real sample(int k) const {
    if constexpr (std::is_same_v<Sample, int>) {
      Cells values;
      std::memcpy(&values, samples + row(k), sizeof values);
      return Target::toReal(values);
    } else {
      Real values;
      std::memcpy(&values, samples + row(k), sizeof values);
      return values;
    }
  }
  auto inside(int k) const {
    if constexpr (kEveryInside) {
      return EveryLane{};
    } else {
      return __builtin_convertvector(cellsAt(k), Mask) >= 0;
    }
  }
  Real reciprocal(Count count) const { return Real{} + 1.0 / count; }
  Real inverse(Real x) const { return 1.0 / x; }
  template <typename Where>
  void record(int k, Real value, Where where) const {
    const std::size_t at =
        static_cast<std::size_t>(resultIndex(k, reach.centres)) * kMaxSeedsPerBatch +
        static_cast<std::size_t>(first);
    std::memcpy(&results.value[at], &value, sizeof value);
    if constexpr (kCellsRecorded) return;
    Cells cells = cellsAt(k);
    if constexpr (!std::is_same_v<Where, EveryLane>) {
      const Cells none = Cells{} - 1;
      cells = __builtin_convertvector(where, Cells) ? cells : none;
    }
    std::memcpy(&results.cell[at], &cells, sizeof cells);
  }
  Cells cellsAt(int k) const {
    Cells lanes;
    std::memcpy(&lanes, cells + row(k), sizeof lanes);
    return lanes;
  }

  const Sample* samples;  // texture values, 0 outside
  const int* cells;       // -1 outside
  const BatchResults& results;
  int first;
  Reach reach;
};

/// The filter the setup names, over one group of gathered streamlines.
template <typename Target, bool kEveryInside, bool kCellsRecorded, typename Sample, typename Reach>
void filterGroup(const BatchSetup& setup, const Reach& reach, const Sample* samples,
                 const int* cells, const BatchResults& results, int first) {
  const BatchPoints<Target, kEveryInside, kCellsRecorded, Sample, Reach> points{
      samples, cells, results, first, reach};
  applyFilter(setup.filter, points, reach, setup.weights);
}

/// Looks up the cell and texture value of every point of the kLanes streamlines from first on,
/// then filters them. Each point's cell and texture value is looked up once. With kTableInside
/// every table entry a real position reaches is inside: the filter needs no cells, and the
/// centres' cells go straight into the results.
template <typename Target, bool kTableInside, bool kPackedKeys, int kSeeds, typename Sample,
          typename Reach>
void gatherAndFilter(const BatchSetup& setup, const Reach& reach, const Sample* texture,
                     const int* keys, int first, int offset, const BatchResults& results,
                     Sample* samples, int* cells) {
  constexpr int kLanes = Target::kStreamlines;
  const FlowTable::View& table = setup.table;
  // Read once: the stores below may alias the table's fields as far as the compiler knows. A
  // packed key is twice the index relative to the origin, which as a byte offset addresses the
  // 4-byte cells with no shift; a plain key is the index itself.
  const char* const cellBase =
      reinterpret_cast<const char*>(kPackedKeys ? table.cells + table.origin : table.cells);
  const auto cellOf = [cellBase](int key) {
    const std::ptrdiff_t bytes =
        static_cast<std::ptrdiff_t>(key) * (kPackedKeys ? 2 : std::ptrdiff_t{sizeof(int)});
    return *reinterpret_cast<const int*>(cellBase + bytes);
  };
  const int steps = reach.halfLength + reach.centres;
  const int centres = reach.centres;
  int outside = 0;  // negative when some point lies outside
  for (int k = -steps; k <= steps; ++k) {
    const int* chainKey = &keys[(k < 0 ? -k : k) * 2 * kSeeds + 2 * first + (k < 0 ? 1 : 0)];
    Sample* sample = samples + (steps + k) * kLanes;
    if constexpr (kTableInside) {
      // Only the centres' cells are recorded.
      int* recorded =
          k >= -centres && k <= centres
              ? results.cell +
                    static_cast<std::size_t>(resultIndex(k, centres)) * kMaxSeedsPerBatch + offset +
                    first
              : nullptr;
      for (int lane = 0; lane < kLanes; ++lane) {
        const int at = cellOf(chainKey[2 * lane]);
        if (recorded != nullptr) recorded[lane] = at;
        sample[lane] = texture[at];
      }
    } else {
      int* cell = cells + (steps + k) * kLanes;
      for (int lane = 0; lane < kLanes; ++lane) {
        const int at = cellOf(chainKey[2 * lane]);
        cell[lane] = at;
        outside |= at;
        // Reads cell 0 where outside, then drops it, so that no branch depends on the data.
        const Sample value = texture[at & ~(at >> 31)];
        sample[lane] = at >= 0 ? value : Sample{};
      }
    }
  }
  if constexpr (kTableInside) {
    filterGroup<Target, true, true>(setup, reach, samples, cells, results, offset + first);
  } else if (outside >= 0) {
    filterGroup<Target, true, false>(setup, reach, samples, cells, results, offset + first);
  } else {
    filterGroup<Target, false, false>(setup, reach, samples, cells, results, offset + first);
  }
}

/// The filters for count traced streamlines of a batch, a lane per streamline, with results in
/// columns offset.. of results.
template <typename Target, bool kTableInside, bool kPackedKeys, int kSeeds>
void convolveBatch(const BatchSetup& setup, const int* keys, int offset, int count,
                   const BatchResults& results, const BatchScratch& scratch) {
  constexpr int kLanes = Target::kStreamlines;
  static_assert(kSeeds % kLanes == 0, "a batch fills whole registers");
  const RuntimeReach reach{setup.halfLength, setup.centres};
  for (int first = 0; first < count; first += kLanes) {
    if (setup.fixedReach) {
      constexpr int kPoints = 2 * (FixedReach::halfLength + FixedReach::centres) + 1;
      alignas(64) int samples[kPoints * kLanes];
      alignas(64) int cells[kPoints * kLanes];
      gatherAndFilter<Target, kTableInside, kPackedKeys, kSeeds>(
          setup, FixedReach{}, setup.table.texture, keys, first, offset, results, samples, cells);
    } else if (setup.table.realTexture != nullptr) {
      gatherAndFilter<Target, kTableInside, kPackedKeys, kSeeds>(
          setup, reach, setup.table.realTexture, keys, first, offset, results, scratch.samples,
          scratch.cells);
    } else {
      gatherAndFilter<Target, kTableInside, kPackedKeys, kSeeds>(
          setup, reach, setup.table.texture, keys, first, offset, results,
          reinterpret_cast<int*>(scratch.samples), scratch.cells);
    }
  }
}

/// Traces and filters seeds[0..count) (count up to kMaxSeedsPerBatch) in batches of the target's
/// size with the given field. A short last batch repeats a seed in its spare lanes, unused.
template <typename Target, bool kTableInside, bool kHeadless, typename Field>
void traceAndConvolve(const Field& field, const BatchSetup& setup, const int* seeds, int count,
                      const BatchResults& results, const BatchScratch& scratch) {
  constexpr int kSeeds = Target::kSeedsPerBatch;
  static_assert(kMaxSeedsPerBatch % kSeeds == 0, "batches tile the results");
  for (int offset = 0; offset < count; offset += kSeeds) {
    const int used = count - offset < kSeeds ? count - offset : kSeeds;
    int batch[kSeeds];
    for (int s = 0; s < kSeeds; ++s) batch[s] = seeds[offset + (s < used ? s : 0)];
    if (setup.fixedReach) {
      alignas(64) int keys[(FixedReach::halfLength + FixedReach::centres + 1) * 2 * kSeeds];
      traceBatch<kSeeds, kHeadless>(field, setup.table.cols, batch, setup.steps, setup.step, keys);
      convolveBatch<Target, kTableInside, Field::kPackedKeys, kSeeds>(setup, keys, offset, used,
                                                                      results, scratch);
    } else {
      traceBatch<kSeeds, kHeadless>(field, setup.table.cols, batch, setup.steps, setup.step,
                                    scratch.keys);
      convolveBatch<Target, kTableInside, Field::kPackedKeys, kSeeds>(setup, scratch.keys, offset,
                                                                      used, results, scratch);
    }
  }
}

/// The field's guard for the table: closed edges, NaN positions, or none; table entries all
/// inside only matter where nothing needs guarding.
template <typename Target, template <Guard, bool> class Field, bool kHeadless, bool kZ>
void runGuarded(const BatchSetup& setup, const int* seeds, int count, const BatchResults& results,
                const BatchScratch& scratch) {
  const FlowTable::View& table = setup.table;
  if (table.closedRows || table.closedCols) {
    traceAndConvolve<Target, false, kHeadless>(Field<Guard::kClosed, kZ>(table), setup, seeds,
                                               count, results, scratch);
  } else if (table.nonFinite) {
    traceAndConvolve<Target, false, kHeadless>(Field<Guard::kClampNaN, kZ>(table), setup, seeds,
                                               count, results, scratch);
  } else if (table.allInside) {
    traceAndConvolve<Target, true, kHeadless>(Field<Guard::kNone, kZ>(table), setup, seeds, count,
                                              results, scratch);
  } else {
    traceAndConvolve<Target, false, kHeadless>(Field<Guard::kNone, kZ>(table), setup, seeds, count,
                                               results, scratch);
  }
}

/// The whole batch kernel of Target with the fields of one kind, directed or headless.
template <typename Target, template <Guard, bool> class Field>
void runWith(const BatchSetup& setup, const int* seeds, int count, const BatchResults& results,
             const BatchScratch& scratch) {
  if (!setup.headless) {
    runGuarded<Target, Field, false, false>(setup, seeds, count, results, scratch);
  } else if (setup.table.zPairs == nullptr) {
    runGuarded<Target, Field, true, false>(setup, seeds, count, results, scratch);
  } else {
    runGuarded<Target, Field, true, true>(setup, seeds, count, results, scratch);
  }
}

/// The exact field for reaches beyond the table, directed or headless.
template <typename Target>
void runWide(const BatchSetup& setup, const int* seeds, int count, const BatchResults& results,
             const BatchScratch& scratch) {
  const FlowTable::View& table = setup.table;
  if (!setup.headless) {
    traceAndConvolve<Target, false, false>(WideField<Target, false>(table), setup, seeds, count,
                                           results, scratch);
  } else if (table.zPairs == nullptr) {
    traceAndConvolve<Target, false, true>(WideField<Target, false>(table), setup, seeds, count,
                                          results, scratch);
  } else {
    traceAndConvolve<Target, false, true>(WideField<Target, true>(table), setup, seeds, count,
                                          results, scratch);
  }
}

template <typename Target>
struct PlainFieldOf {
  template <Guard kGuard, bool kZ>
  using Field = PlainField<Target, kGuard, kZ>;
};

/// The whole batch kernel of Target: the exact wide field where streamlines reach beyond the
/// table, else its packed field where the table allows it, else the plain one. A Target, defined
/// in its instruction set's own file and namespace, supplies
///   Lanes, kChains: a vector of 2 kChains doubles, the (x, y) of kChains chains, for the tracer;
///   kSeedsPerBatch: seeds traced together, a divisor of kMaxSeedsPerBatch;
///   Real, Mask, Cells, kStreamlines: vectors of kStreamlines doubles, 64-bit masks and ints, one
///     lane per streamline, for the filter, and toReal(Cells), their exact conversion;
///   kPacked and, where it is true, Packing: the target's half of PackedField (packed_field.h).
template <typename Target>
void runBatch(const BatchSetup& setup, const int* seeds, int count, const BatchResults& results,
              const BatchScratch& scratch) {
  if (setup.wide) {
    runWide<Target>(setup, seeds, count, results, scratch);
    return;
  }
  if constexpr (Target::kPacked) {
    if (PackedKeys<Target>::fit(setup.table)) {
      runWith<Target, PackedFieldOf<Target>::template Field>(setup, seeds, count, results, scratch);
      return;
    }
  }
  runWith<Target, PlainFieldOf<Target>::template Field>(setup, seeds, count, results, scratch);
}

}  // namespace fastlic
