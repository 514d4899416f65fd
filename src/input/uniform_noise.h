#pragma once

#include <cstdint>

#include "grid/reg_grid.h"

namespace fastlic {

/// Fills grid's texture, in row-major order, with uniform noise in 0..255: each value is the next
/// number of a std::mt19937 seeded with seed, modulo 256. The standard fixes mt19937's sequence
/// and 256 divides 2^32, so the same seed gives the same texture on every platform.
void fillUniformNoise(RegGrid& grid, std::uint32_t seed);

}  // namespace fastlic
