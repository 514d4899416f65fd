#pragma once

#include <cstdint>
#include <string_view>

#include "fastlic/grid/reg_grid.h"

namespace fastlic {

/// Fills grid's texture, in row-major order, with uniform noise in 0..255: each value is the next
/// number of a std::mt19937 seeded with seed, modulo 256. The standard fixes mt19937's sequence
/// and 256 divides 2^32, so the same seed gives the same texture on every platform.
void fillUniformNoise(RegGrid& grid, std::uint32_t seed);

/// Fills grid's texture with noise of grain g: cell (r, c) takes value (r div g, c div g) of the
/// noise fillUniformNoise gives for ceil(rows / g) x ceil(cols / g) cells, filled row by row. g = 1
/// is fillUniformNoise. Throws std::invalid_argument unless g is 1 to kMostNoiseGrain.
void fillGrainedNoise(RegGrid& grid, std::uint32_t seed, int grain);

/// The coarsest noise grain.
inline constexpr int kMostNoiseGrain = 64;

/// The largest noise seed.
inline constexpr std::uint32_t kMaxNoiseSeed = 4294967295U;

/// The seed written in text: a whole decimal number from 0 to kMaxNoiseSeed, digits only. Throws
/// std::invalid_argument ("'<text>' is not a whole number from 0 to 4294967295") otherwise.
std::uint32_t noiseSeedFromText(std::string_view text);

}  // namespace fastlic
