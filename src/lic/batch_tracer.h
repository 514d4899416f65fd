#pragma once

// The batch tracer, written once over a target's lanes; included only by the files of the
// instruction-set targets, each of which instantiates it with types of its own namespace.
#include <cstring>
#include <type_traits>

#include "fastlic/lic/batch_kernel.h"
#include "fastlic/lic/runge_kutta.h"

namespace fastlic {

/// What a field does to a position before truncating it.
enum class Guard {
  kNone,      // nothing: every position is finite and within the table's margin
  kClampNaN,  // NaN coordinates go to the table's sink ring, where every entry is outside
  kClosed,    // coordinates below a closed axis's 0 (including -1 < p < 0, which truncate to 0),
              // and NaN ones, go to the sink ring
};

/// The headless field's operations on the lanes of Target, which hold the (x, y) of kChains
/// chains; with kZ the directions carry their z too (as each chain's z twice), for the dot
/// products of fields whose vectors have one.
template <typename Target, bool kZ>
struct Orientation {
  using Lanes = typename Target::Lanes;
  struct WithZ {
    Lanes xy;
    Lanes z;
  };
  using Direction = std::conditional_t<kZ, WithZ, Lanes>;

  /// Each chain's x and y swapped.
  static Lanes swapPairs(Lanes v) {
    if constexpr (Target::kChains == 1) {
      return __builtin_shufflevector(v, v, 1, 0);
    } else if constexpr (Target::kChains == 2) {
      return __builtin_shufflevector(v, v, 1, 0, 3, 2);
    } else {
      static_assert(Target::kChains == 4, "one, two or four chains per register");
      return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    }
  }
  /// v negated in the chains where dot(v, r) = v.x r.x + v.y r.y + v.z r.z is negative. Both
  /// lanes of a chain add the same two products (in either order, which gives the same sum).
  static Direction orient(const Direction& v, const Direction& r) {
    if constexpr (kZ) {
      const Lanes products = v.xy * r.xy;
      const Lanes dot = (products + swapPairs(products)) + v.z * r.z;
      const auto negative = dot < Lanes{};
      return {negative ? -v.xy : v.xy, negative ? -v.z : v.z};
    } else {
      // Without a z the third product is a zero, which changes no sign the comparison sees.
      const Lanes products = v * r;
      const Lanes dot = products + swapPairs(products);
      return dot < Lanes{} ? -v : v;
    }
  }
  static Lanes motion(const Direction& v) {
    if constexpr (kZ) {
      return v.xy;
    } else {
      return v;
    }
  }
};

/// A field that finds the table index of a position by plain integer arithmetic, for any grid the
/// table can index, on the lanes of Target (which holds the (x, y) of Target::kChains chains).
template <typename Target, Guard kGuard, bool kZ>
struct PlainField : Orientation<Target, kZ> {
  using Lanes = typename Target::Lanes;
  using Direction = typename Orientation<Target, kZ>::Direction;
  static constexpr int kChains = Target::kChains;
  struct Key {
    int index[kChains];
  };

  explicit PlainField(const FlowTable::View& table)
      : directions(table.directions),
        zPairs(table.zPairs),
        width(table.width),
        origin(table.origin),
        lowest(-table.margin),
        highestRow(table.rows + table.margin - 1),
        highestCol(table.cols + table.margin - 1),
        // The compiler's constant, not numeric_limits, whose out-of-line copy in an unoptimised
        // build the linker might share with another target.
        lowRow(table.closedRows ? 0.0 : -__builtin_inf()),
        lowCol(table.closedCols ? 0.0 : -__builtin_inf()) {}

  Key key(Lanes p) const {
    double xy[2 * kChains];
    std::memcpy(xy, &p, sizeof xy);
    Key key;
    for (int c = 0; c < kChains; ++c) {
      double x = xy[2 * c];
      double y = xy[2 * c + 1];
      if constexpr (kGuard == Guard::kClampNaN) {
        // Written so that NaN fails the first comparison and lands on the lowest entry.
        x = x >= lowest ? (x <= highestRow ? x : highestRow) : lowest;
        y = y >= lowest ? (y <= highestCol ? y : highestCol) : lowest;
      } else if constexpr (kGuard == Guard::kClosed) {
        x = x >= lowRow ? x : lowest;
        y = y >= lowCol ? y : lowest;
      }
      key.index[c] = static_cast<int>(x) * width + static_cast<int>(y) + origin;
    }
    return key;
  }
  Direction direction(const Key& key) const {
    if constexpr (kZ) {
      return {pairs(directions, key), pairs(zPairs, key)};
    } else {
      return pairs(directions, key);
    }
  }
  Lanes pairs(const double* from, const Key& key) const {
    double xy[2 * kChains];
    for (int c = 0; c < kChains; ++c) {
      xy[2 * c] = from[2 * key.index[c]];
      xy[2 * c + 1] = from[2 * key.index[c] + 1];
    }
    Lanes lanes;
    std::memcpy(&lanes, xy, sizeof lanes);
    return lanes;
  }
  /// Writes the keys of key's chains to keys[0..kChains).
  void storeKeys(const Key& key, int* keys) const {
    std::memcpy(keys, key.index, sizeof key.index);
  }
  static constexpr bool kPackedKeys = false;

  const double* directions;
  const double* zPairs;
  int width;
  int origin;
  double lowest;
  double highestRow;
  double highestCol;
  double lowRow;
  double lowCol;
};

/// A field for streamlines that reach beyond the table's margin: each coordinate located exactly
/// by its axis's rule, then looked up in the grid's part of the table; outside goes to the sink
/// corner, index 0.
template <typename Target, bool kZ>
struct WideField : PlainField<Target, Guard::kNone, kZ> {
  using Base = PlainField<Target, Guard::kNone, kZ>;
  using Lanes = typename Target::Lanes;
  using Key = typename Base::Key;
  static constexpr int kChains = Target::kChains;

  explicit WideField(const FlowTable::View& table)
      : Base(table),
        rows(table.rows),
        cols(table.cols),
        closedRows(table.closedRows),
        closedCols(table.closedCols) {}

  /// The index along an axis of size cells, or -1 outside.
  static int axisIndex(double p, int size, bool closed) {
    if (closed) return p >= 0.0 && p < static_cast<double>(size) ? static_cast<int>(p) : -1;
    // Truncation that does not fit an int (NaN included) is outside.
    if (!(p > -2147483649.0 && p < 2147483648.0)) return -1;
    long long wrapped = static_cast<long long>(static_cast<int>(p)) + size;
    if (wrapped >= size) {
      wrapped = wrapped < 2LL * size ? wrapped - size : wrapped % size;
    } else if (wrapped < 0) {
      wrapped = wrapped % size;  // the remainder's sign follows the dividend: 0 or outside
    }
    return wrapped >= 0 ? static_cast<int>(wrapped) : -1;
  }

  Key key(Lanes p) const {
    double xy[2 * kChains];
    std::memcpy(xy, &p, sizeof xy);
    Key key;
    for (int c = 0; c < kChains; ++c) {
      const int i = axisIndex(xy[2 * c], rows, closedRows);
      const int j = axisIndex(xy[2 * c + 1], cols, closedCols);
      key.index[c] = i < 0 || j < 0 ? 0 : i * this->width + j + this->origin;
    }
    return key;
  }

  int rows;
  int cols;
  bool closedRows;
  bool closedCols;
};

/// traceStreamline for the cells seeds[0..kSeeds), keeping only each point's key: the forward and
/// the backward chain of every seed, stepped together by the one Runge-Kutta step. Field::Lanes
/// holds Field::kChains consecutive chains. keys[k * 2 kSeeds + chain] receives the key of the
/// point k steps along chain (k = 0 is the seed, up to steps); chain 2 s runs forward from seed s,
/// chain 2 s + 1 backward.
template <int kSeeds, bool kHeadless, typename Field>
void traceBatch(const Field& field, int cols, const int* seeds, int steps, double stepLength,
                int* keys) {
  using Lanes = typename Field::Lanes;
  using Key = typename Field::Key;
  constexpr int kChains = Field::kChains;
  constexpr int kValues = 2 * kSeeds / kChains;
  static_assert(kValues * kChains == 2 * kSeeds, "a batch fills whole registers");

  Lanes position[kValues];
  Lanes step[kValues];
  Key at[kValues];
  for (int n = 0; n < kValues; ++n) {
    double xy[2 * kChains];
    double h[2 * kChains];
    for (int slot = 0; slot < kChains; ++slot) {
      const int chain = n * kChains + slot;
      const int cell = seeds[chain / 2];
      // The seed is the cell's centre, pixelCentre(i, j).
      const int i = cell / cols;
      const int j = cell % cols;
      xy[2 * slot] = i + 0.5;
      xy[2 * slot + 1] = j + 0.5;
      h[2 * slot] = h[2 * slot + 1] = chain % 2 == 0 ? stepLength : -stepLength;
    }
    std::memcpy(&position[n], xy, sizeof xy);
    std::memcpy(&step[n], h, sizeof h);
    at[n] = field.key(position[n]);
    field.storeKeys(at[n], &keys[n * kChains]);
  }
  if constexpr (kHeadless) {
    // Both chains of a seed start with the seed's own direction as their reference.
    typename Field::Direction reference[kValues];
    for (int n = 0; n < kValues; ++n) reference[n] = field.direction(at[n]);
    for (int k = 1; k <= steps; ++k) {
      headlessRungeKuttaStep(field, position, at, step, reference);
      for (int n = 0; n < kValues; ++n) field.storeKeys(at[n], &keys[k * 2 * kSeeds + n * kChains]);
    }
  } else {
    for (int k = 1; k <= steps; ++k) {
      rungeKuttaStep(field, position, at, step);
      for (int n = 0; n < kValues; ++n) field.storeKeys(at[n], &keys[k * 2 * kSeeds + n * kChains]);
    }
  }
}

}  // namespace fastlic
