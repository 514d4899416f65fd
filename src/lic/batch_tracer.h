#pragma once

// The batch tracer, written once over a target's lanes; included only by the files of the
// instruction-set targets, each of which instantiates it with types of its own namespace.
#include <cstring>

#include "lic/batch_kernel.h"
#include "lic/runge_kutta.h"

namespace fastlic {

/// The keys of a batch's traced points, [k][chain] for the point k steps along chain (k = 0 is the
/// seed), each of which the field's cell() turns into a grid cell. Chain 2 s runs forward from
/// seed s, chain 2 s + 1 backward.
template <int kSeeds>
using TracedKeys = int[kStreamlineSteps + 1][2 * kSeeds];

/// A field that finds the table index of a position by plain integer arithmetic, for any grid the
/// table can index, on the lanes of Target (which holds the (x, y) of Target::kChains chains).
/// With kClamp, NaN coordinates go to the table's sink ring, where every entry is outside.
template <typename Target, bool kClamp>
struct PlainField {
  using Lanes = typename Target::Lanes;
  static constexpr int kChains = Target::kChains;
  struct Key {
    int index[kChains];
  };

  explicit PlainField(const FlowTable::View& table)
      : directions(table.directions),
        width(table.width),
        origin(table.origin),
        lowest(-FlowTable::kMargin),
        highestRow(table.rows + FlowTable::kMargin - 1),
        highestCol(table.cols + FlowTable::kMargin - 1) {}

  Key key(Lanes p) const {
    double xy[2 * kChains];
    std::memcpy(xy, &p, sizeof xy);
    Key key;
    for (int c = 0; c < kChains; ++c) {
      double x = xy[2 * c];
      double y = xy[2 * c + 1];
      if constexpr (kClamp) {
        // Written so that NaN fails the first comparison and lands on the lowest entry.
        x = x >= lowest ? (x <= highestRow ? x : highestRow) : lowest;
        y = y >= lowest ? (y <= highestCol ? y : highestCol) : lowest;
      }
      key.index[c] = static_cast<int>(x) * width + static_cast<int>(y) + origin;
    }
    return key;
  }
  Lanes direction(const Key& key) const {
    double xy[2 * kChains];
    for (int c = 0; c < kChains; ++c) {
      xy[2 * c] = directions[2 * key.index[c]];
      xy[2 * c + 1] = directions[2 * key.index[c] + 1];
    }
    Lanes lanes;
    std::memcpy(&lanes, xy, sizeof lanes);
    return lanes;
  }
  /// Writes the keys of key's chains to keys[0..kChains).
  void storeKeys(const Key& key, int* keys) const {
    std::memcpy(keys, key.index, sizeof key.index);
  }
  /// The grid cell of a chain's stored key (-1 outside).
  int cell(const FlowTable::View& table, int chainKey) const { return table.cells[chainKey]; }

  const double* directions;
  int width;
  int origin;
  double lowest;
  double highestRow;
  double highestCol;
};

/// traceStreamline for the cells seeds[0..kSeeds), keeping only each point's key: the
/// forward and the backward chain of every seed, stepped together by the one Runge-Kutta step.
/// Field::Lanes holds Field::kChains consecutive chains.
template <int kSeeds, typename Field>
void traceBatch(const Field& field, int cols, const int* seeds, TracedKeys<kSeeds>& keys) {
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
      h[2 * slot] = h[2 * slot + 1] = chain % 2 == 0 ? kStepLength : -kStepLength;
    }
    std::memcpy(&position[n], xy, sizeof xy);
    std::memcpy(&step[n], h, sizeof h);
    at[n] = field.key(position[n]);
    field.storeKeys(at[n], &keys[0][n * kChains]);
  }
  for (int k = 1; k <= kStreamlineSteps; ++k) {
    rungeKuttaStep(field, position, at, step);
    for (int n = 0; n < kValues; ++n) field.storeKeys(at[n], &keys[k][n * kChains]);
  }
}

}  // namespace fastlic
