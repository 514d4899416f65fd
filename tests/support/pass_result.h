#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "fastlic/grid/reg_grid.h"

namespace fastlic::support {

/// What a LIC pass leaves in a grid, to compare passes bit for bit: every accumulator's bits and
/// every hit count.
struct PassResult {
  std::vector<std::uint64_t> accumBits;
  std::vector<int> hits;
  bool operator==(const PassResult&) const = default;
};

inline PassResult resultOf(const RegGrid& grid) {
  PassResult result;
  for (std::size_t n = 0; n < grid.accum.size(); ++n) {
    std::uint64_t b = 0;
    std::memcpy(&b, &grid.accum.data()[n], sizeof b);
    result.accumBits.push_back(b);
  }
  result.hits.assign(grid.hits.data(), grid.hits.data() + grid.hits.size());
  return result;
}

}  // namespace fastlic::support
