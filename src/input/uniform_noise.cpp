#include "fastlic/input/uniform_noise.h"

#include <charconv>
#include <random>
#include <stdexcept>
#include <string>

namespace fastlic {

void fillUniformNoise(RegGrid& grid, std::uint32_t seed) {
  std::mt19937 generator(seed);
  for (int i = 0; i < grid.rows; ++i) {
    int* row = grid.texture[i];
    for (int j = 0; j < grid.cols; ++j) row[j] = static_cast<int>(generator() % 256);
  }
}

std::uint32_t noiseSeedFromText(std::string_view text) {
  std::uint32_t seed = 0;
  const bool digits =
      !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (!digits || error != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument("'" + std::string(text) + "' is not a whole number from 0 to " +
                                std::to_string(kMaxNoiseSeed));
  }
  return seed;
}

}  // namespace fastlic
