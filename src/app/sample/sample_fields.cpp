/*
 * Computes analytic sample flows at cell centres, then either fills a grid in memory or writes the
 * flow and seeded noise as the two text input files. sampleFlowVector is the one source of vectors
 * for both paths, so the files and the in-memory grids agree. Each file is built as a single
 * string, written in one go, and checked after it is closed.
 */
#include "app/sample/sample_fields.h"

#include <array>
#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/common/fixed_run.h"
#include "fastlic/grid/reg_grid.h"
#include "fastlic/input/uniform_noise.h"

namespace fastlic {

std::optional<SampleFlow> sampleFlowNamed(std::string_view name) {
  if (name == "vortex") return SampleFlow::kVortex;
  if (name == "saddle") return SampleFlow::kSaddle;
  if (name == "mix") return SampleFlow::kMix;
  return std::nullopt;
}

namespace {

struct Singularity {
  double x, y;    // position as a fraction of the grid size
  double swirl;   // strength of the rotation around it
  double spread;  // strength of the outflow (negative: a sink)
};

// Two vortices turning opposite ways, a source and a sink.
constexpr std::array<Singularity, 4> kMix = {{
    {0.30, 0.30, 1.0, 0.0},
    {0.70, 0.65, -1.0, 0.2},
    {0.30, 0.75, 0.0, 1.0},
    {0.72, 0.25, 0.3, -1.0},
}};

}  // namespace

Vector3D sampleFlowVector(SampleFlow flow, int i, int j, int rows, int cols) {
  // Maps cell centres to -0.5..0.5 across the grid; with 256 rows, i = 0 gives x = 0.5/256 - 0.5 ≈
  // -0.498.
  const double x = (i + 0.5) / rows - 0.5;
  const double y = (j + 0.5) / cols - 0.5;
  switch (flow) {
    case SampleFlow::kVortex:
      // A rotation about the grid centre, with speed that grows with distance from it.
      return {-y, x, 0.0};
    case SampleFlow::kSaddle:
      return {x, -y, 0.0};
    case SampleFlow::kMix: {
      Vector3D v;
      for (const Singularity& s : kMix) {
        // Adding 0.5 back puts the point in the 0..1 fractions that the singularity positions use.
        const double dx = x + 0.5 - s.x;
        const double dy = y + 0.5 - s.y;
        // Strong near each centre, fading with distance, never infinite.
        const double weight = 1.0 / (dx * dx + dy * dy + 0.01);
        // spread pushes along (dx, dy), away from the centre when positive, and swirl adds the
        // perpendicular (-dy, dx).
        v.x += weight * (s.spread * dx - s.swirl * dy);
        v.y += weight * (s.spread * dy + s.swirl * dx);
      }
      return v;
    }
  }
  return {};
}

void fillSampleField(RegGrid& grid, SampleFlow flow, std::uint32_t noiseSeed) {
  for (int i = 0; i < grid.rows; ++i) {
    for (int j = 0; j < grid.cols; ++j) {
      grid.vectors[i][j] = sampleFlowVector(flow, i, j, grid.rows, grid.cols);
    }
  }
  fillUniformNoise(grid, noiseSeed);
}

namespace {

void checkWritten(const std::ofstream& file, const std::filesystem::path& path) {
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

// Six decimals, as vector fields are commonly written; more digits would only add noise.
void appendNumber(std::string& line, double value) {
  // Fixed notation of the largest double needs 309 integer digits plus a sign, a point and six
  // decimals, all of which fit in 400 characters.
  std::array<char, 400> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                    std::chars_format::fixed, 6);
  line.append(digits.data(), result.ptr);
}

}  // namespace

void writeSampleInputs(const std::filesystem::path& folder, SampleFlow flow, std::uint32_t seed) {
  std::filesystem::create_directories(folder);

  const std::filesystem::path vectorPath = folder / kVectorFileName;
  std::string text;
  for (int i = 0; i < kRunRows; ++i) {
    for (int j = 0; j < kRunCols; ++j) {
      const Vector3D v = sampleFlowVector(flow, i, j, kRunRows, kRunCols);
      appendNumber(text, v.x);
      text += ' ';
      appendNumber(text, v.y);
      text += '\n';
    }
  }
  // Binary mode writes the newline bytes exactly as built, on every platform.
  std::ofstream vectors(vectorPath, std::ios::binary);
  vectors << text;
  // The stream is closed before the check so that a failed final flush also counts as a write
  // failure.
  vectors.close();
  checkWritten(vectors, vectorPath);

  const std::filesystem::path texturePath = folder / kTextureFileName;
  RegGrid noise(kRunRows, kRunCols);
  fillUniformNoise(noise, seed);
  text.clear();
  for (int i = 0; i < kRunRows; ++i) {
    for (int j = 0; j < kRunCols; ++j) {
      text += std::to_string(noise.texture[i][j]);
      text += '\n';
    }
  }
  std::ofstream texture(texturePath, std::ios::binary);
  texture << text;
  texture.close();
  checkWritten(texture, texturePath);
}

}  // namespace fastlic
