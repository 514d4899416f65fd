#include "input/uniform_noise.h"

#include <random>

namespace fastlic {

void fillUniformNoise(RegGrid& grid, std::uint32_t seed) {
  std::mt19937 generator(seed);
  for (int i = 0; i < grid.rows; ++i) {
    int* row = grid.texture[i];
    for (int j = 0; j < grid.cols; ++j) row[j] = static_cast<int>(generator() % 256);
  }
}

}  // namespace fastlic
