/*
 * Fills a grid's texture with noise that depends only on a seed, and reads that seed from text.
 * Each fill draws from one mt19937, and grained noise spends its draws one row of cells at a time,
 * so its draws come in the same order as uniform noise over the coarser grid. A grain of 1 hands
 * the work to fillUniformNoise.
 */
#include "fastlic/input/uniform_noise.h"

#include <charconv>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fastlic {

void fillUniformNoise(RegGrid& grid, std::uint32_t seed) {
  std::mt19937 generator(seed);
  for (int i = 0; i < grid.rows; ++i) {
    int* row = grid.texture[i];
    for (int j = 0; j < grid.cols; ++j) row[j] = static_cast<int>(generator() % 256);
  }
}

void fillGrainedNoise(RegGrid& grid, std::uint32_t seed, int grain) {
  if (grain < 1 || grain > kMostNoiseGrain) {
    throw std::invalid_argument("grain must be 1 to " + std::to_string(kMostNoiseGrain));
  }
  if (grain == 1) {
    fillUniformNoise(grid, seed);
    return;
  }
  // One row of cells at a time: the grain's rows of pixels repeat it.
  const int cellCols = (grid.cols + grain - 1) / grain;
  // One value per column of cells, rounded up: 10 columns with grain 4 give 3 cells, and pixel
  // column 9 reads cell 2.
  std::vector<int> cells(static_cast<std::size_t>(cellCols));
  std::mt19937 generator(seed);
  for (int i = 0; i < grid.rows; ++i) {
    // Fresh cells are drawn only on the first row of each band of grain rows. The rows that follow
    // reuse them.
    if (i % grain == 0) {
      for (int& cell : cells) cell = static_cast<int>(generator() % 256);
    }
    int* row = grid.texture[i];
    for (int j = 0; j < grid.cols; ++j) row[j] = cells[static_cast<std::size_t>(j / grain)];
  }
}

std::uint32_t noiseSeedFromText(std::string_view text) {
  std::uint32_t seed = 0;
  // from_chars on a uint32_t stops at the first non-digit. This check and the end test together
  // reject signs, spaces and trailing text.
  const bool digits =
      !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  // error catches values that overflow 32 bits, such as "4294967296".
  if (!digits || error != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument("'" + std::string(text) + "' is not a whole number from 0 to " +
                                std::to_string(kMaxNoiseSeed));
  }
  return seed;
}

}  // namespace fastlic
