// Fields on their own coordinates: sampled onto the picture's lattice, then the pass and the
// colouring exactly as for an index field with the lattice's components and mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fastlic/grid/lattice_locator.h"
#include "fastlic/grid/lattice_sampling.h"
#include "fastlic/input/field_source.h"
#include "fastlic/input/uniform_noise.h"
#include "fastlic/lic/compute_lic.h"
#include "fastlic/output/render.h"

namespace fastlic {
namespace {

// A field on its own nodes: coordinates plus row-major interleaved (u, v) pairs, 2 × rows × cols
// values.
struct NodeFieldData {
  int rows;
  int cols;
  FieldCoordinates xy;
  std::vector<double> uv;  // (u, v) pairs
};

// A swirl on a polar grid in the (x, z) plane, and a shear on a stretched rectilinear grid.
NodeFieldData polarField() {
  // Curvilinear coordinates give one x and one y per node. Radius runs from 0.2 to 1.35 and θ from
  // 0 to π, a half annulus.
  NodeFieldData field{24, 40, {{}, {}, true}, {}};
  const double pi = std::acos(-1.0);
  for (int i = 0; i < field.rows; ++i) {
    for (int j = 0; j < field.cols; ++j) {
      const double r = 0.2 + 0.05 * i;
      const double theta = pi * j / (field.cols - 1);
      field.xy.x.push_back(r * std::sin(theta));
      field.xy.y.push_back(r * std::cos(theta));
      field.uv.push_back(std::cos(theta) + 0.3 * std::sin(theta));
      field.uv.push_back(-std::sin(theta) + 0.1 * r);
    }
  }
  return field;
}

NodeFieldData stretchedField() {
  // Rectilinear coordinates give one x per column and one y per row. The columns are spaced
  // quadratically, from 0 to 0.02 × 26² = 13.52. The rows fall from 5.0 to -0.1.
  NodeFieldData field{18, 27, {{}, {}, false}, {}};
  for (int j = 0; j < field.cols; ++j) field.xy.x.push_back(0.02 * j * j);
  for (int i = 0; i < field.rows; ++i) field.xy.y.push_back(5.0 - 0.3 * i);  // decreasing
  for (int i = 0; i < field.rows; ++i) {
    for (int j = 0; j < field.cols; ++j) {
      field.uv.push_back(1.0 + 0.1 * i);
      field.uv.push_back(std::sin(0.3 * j));
    }
  }
  // Index 80 is the u of node 40, which is row 1, column 13 in 27 columns.
  field.uv[2 * 40] = std::numeric_limits<double>::quiet_NaN();  // a node without data
  return field;
}

std::vector<int> noise(int rows, int cols, std::uint32_t seed) {
  RegGrid grid(rows, cols);
  fillUniformNoise(grid, seed);
  // Copies out the texture fillUniformNoise made for this seed, so every render in a test shares
  // one texture.
  return {grid.texture.data(), grid.texture.data() + grid.texture.size()};
}

RenderOptions coordinateOptions(const NodeFieldData& field, int rows, int cols) {
  RenderOptions options;
  // Only the field's coordinates and the picture's size are set; everything else keeps its
  // default.
  options.placement.coordinates = field.xy;
  options.placement.rows = rows;
  options.placement.cols = cols;
  return options;
}

TEST(CoordinateRenderTest, IsTheIndexPassOnTheSampledLatticeWithItsMask) {
  for (const NodeFieldData& field : {polarField(), stretchedField()}) {
    SCOPED_TRACE(field.xy.curvilinear ? "polar" : "stretched");
    const int rows = 61;
    const int cols = 83;
    const std::vector<int> texture = noise(rows, cols, 7);
    const RenderOptions options = coordinateOptions(field, rows, cols);
    const Rendering got = render(field.rows, field.cols, field.uv, texture, options);
    ASSERT_EQ(got.rows, rows);
    ASSERT_EQ(got.cols, cols);

    // The same picture assembled by hand: the stage, then an index field with closed edges.
    const PictureFrame frame = pictureFrame(options.placement, field.rows, field.cols);
    std::vector<Vector3D> nodes;
    for (std::size_t k = 0; k < field.uv.size(); k += 2) {
      nodes.push_back({field.uv[k], field.uv[k + 1], 0.0});
    }
    // Samples the node vectors onto the picture's lattice. samples.masked counts lattice cells
    // that get no data.
    const LatticeLocator locator(field.xy, field.rows, field.cols, frame);
    RegGrid lattice(rows, cols);
    const LatticeSamples samples =
        sampleField(locator, frame, {field.rows, field.cols, nodes, {}}, lattice);
    // Both bounds must hold so that the comparison covers masked and unmasked cells alike.
    ASSERT_GT(samples.masked, 0U);
    ASSERT_LT(samples.masked, static_cast<std::size_t>(rows) * cols);
    // Copied before writeLatticeVectors, so the magnitudes checked below come from the
    // interpolated (u, v).
    std::vector<Vector3D> physical(lattice.vectors.data(),
                                   lattice.vectors.data() + lattice.vectors.size());
    writeLatticeVectors(samples, frame, lattice);
    std::vector<double> pairs;
    for (std::size_t p = 0; p < lattice.vectors.size(); ++p) {
      pairs.push_back(lattice.vectors.data()[p].x);
      pairs.push_back(lattice.vectors.data()[p].y);
    }
    RenderOptions indexOptions;
    // Closed edges and the sampled mask are what the coordinate path must match.
    indexOptions.lic.rowBoundary = LicBoundary::kClosed;
    indexOptions.lic.colBoundary = LicBoundary::kClosed;
    indexOptions.lic.mask = LicMask::kCells;
    indexOptions.lic.maskCells = samples.mask;
    const Rendering want = render(rows, cols, pairs, texture, indexOptions);
    ASSERT_EQ(got.intensity.size(), want.intensity.size());
    for (std::size_t p = 0; p < want.intensity.size(); ++p) {
      // NaN never equals NaN, so NaN positions are compared first and values only where both are
      // numbers.
      ASSERT_EQ(std::isnan(got.intensity[p]), std::isnan(want.intensity[p])) << p;
      if (!std::isnan(want.intensity[p])) {
        ASSERT_EQ(got.intensity[p], want.intensity[p]) << p;
      }
    }
    // Colours follow the interpolated (u, v), not the lattice vectors.
    double largest = 0.0;
    for (std::size_t p = 0; p < samples.mask.size(); ++p) {
      if (samples.mask[p] != 0) continue;
      largest = std::max(largest,
                         std::sqrt(physical[p].x * physical[p].x + physical[p].y * physical[p].y));
    }
    EXPECT_EQ(got.maxMagnitude, largest);
  }
}

// Every kernel that availableLicKernels reports, at 1, 2 and 5 threads, must match the default
// render. memcmp checks the intensity bits, NaNs included, which EXPECT_EQ on doubles could not.
TEST(CoordinateRenderTest, EveryThreadCountAndInstructionSetGivesTheSameBits) {
  const NodeFieldData field = polarField();
  const int rows = 96;
  const int cols = 130;
  const std::vector<int> texture = noise(rows, cols, 11);
  RenderOptions options = coordinateOptions(field, rows, cols);
  const Rendering reference = render(field.rows, field.cols, field.uv, texture, options);
  for (const LicKernelInfo& kernel : availableLicKernels()) {
    for (const int threads : {1, 2, 5}) {
      SCOPED_TRACE(testing::Message() << kernel.name << ", " << threads << " threads");
      options.execution.kernel = kernel.kernel;
      options.execution.threads = threads;
      const Rendering got = render(field.rows, field.cols, field.uv, texture, options);
      EXPECT_EQ(got.rgb, reference.rgb);
      ASSERT_EQ(got.intensity.size(), reference.intensity.size());
      EXPECT_EQ(std::memcmp(got.intensity.data(), reference.intensity.data(),
                            got.intensity.size() * sizeof(double)),
                0);
    }
  }
}

TEST(CoordinateRenderTest, APictureEntirelyOutsideTheGridIsAllBackground) {
  const NodeFieldData field = stretchedField();
  RenderOptions options = coordinateOptions(field, 12, 20);
  // These bounds lie far from the field's x span (0 to 13.52) and y span (-0.1 to 5.0), so no
  // pixel gets data.
  options.placement.extent = Extent{100, 200, -50, -40};
  const Rendering got = render(field.rows, field.cols, field.uv, noise(12, 20, 3), options);
  const auto& background = options.coloring.background;
  for (std::size_t p = 0; p < got.intensity.size(); ++p) {
    EXPECT_TRUE(std::isnan(got.intensity[p]));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got.rgb[3 * p + k], background[k]);
  }
}

TEST(CoordinateRenderTest, AColourScalarOnTheNodesIsInterpolatedAndOneOnThePixelsIsTakenAsItIs) {
  const NodeFieldData field = stretchedField();
  const int rows = 30;
  const int cols = 40;
  const std::vector<int> texture = noise(rows, cols, 5);
  RenderOptions options = coordinateOptions(field, rows, cols);
  options.coloring.color = ColorSource::kScalar;
  std::vector<double> nodeScalar;
  for (int i = 0; i < field.rows; ++i) {
    // 18 × 27 node values: the scalar grows down the rows and falls across the columns.
    for (int j = 0; j < field.cols; ++j) nodeScalar.push_back(i * 0.5 - j);
  }
  options.coloring.scalar = nodeScalar;
  const Rendering fromNodes = render(field.rows, field.cols, field.uv, texture, options);
  const PictureFrame frame = pictureFrame(options.placement, field.rows, field.cols);
  const LatticeLocator locator(field.xy, field.rows, field.cols, frame);
  // sampleScalar gives the per-pixel scalar, which must colour the picture exactly as the node
  // scalar did.
  options.coloring.scalar = sampleScalar(locator, frame, field.cols, nodeScalar);
  const Rendering fromPixels = render(field.rows, field.cols, field.uv, texture, options);
  EXPECT_EQ(fromNodes.rgb, fromPixels.rgb);
  // Seven values match neither the node count nor the pixel count, so the render must refuse them.
  options.coloring.scalar.assign(7, 1.0);
  EXPECT_THROW(render(field.rows, field.cols, field.uv, texture, options), std::invalid_argument);
}

TEST(CoordinateRenderTest, BadInputIsRefusedNamingTheArgument) {
  const NodeFieldData field = stretchedField();
  const std::vector<int> texture = noise(10, 10, 1);
  struct Bad {
    const char* named;
    void (*spoil)(RenderOptions&);
  };
  // Each entry breaks one argument, and the message must start with the given name. The x entry
  // drops one column coordinate, and the y entry repeats a row coordinate.
  const Bad bad[] = {
      {"x:", [](RenderOptions& o) { o.placement.coordinates.x.pop_back(); }},
      {"y:", [](RenderOptions& o) { o.placement.coordinates.y[3] = o.placement.coordinates.y[2]; }},
      {"extent:",
       [](RenderOptions& o) {
         o.placement.extent = Extent{1, 1, 0, 1};
       }},
      {"picture:", [](RenderOptions& o) { o.placement.rows = -1; }},
      {"grain", [](RenderOptions& o) { o.grain = 65; }},
      {"grain:", [](RenderOptions& o) { o.grain = 2; }},
      {"texture:", [](RenderOptions& o) { o.placement.cols = 11; }},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.named);
    RenderOptions options = coordinateOptions(field, 10, 10);
    b.spoil(options);
    // The frame is built from the spoiled placement so the intensity buffer has the picture's
    // size, or 0 when a side is not positive.
    const PictureFrame frame{options.placement.rows, options.placement.cols, {}};
    std::vector<double> intensity(
        frame.rows > 0 && frame.cols > 0 ? static_cast<std::size_t>(frame.rows) * frame.cols : 0);
    try {
      ArrayFieldSource source(field.rows, field.cols, field.uv, texture, {10, 10});
      RenderTargets targets;
      targets.intensity = intensity;
      render(source, options, targets);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()).rfind(b.named, 0), 0U) << error.what();
    }
  }
}

TEST(CoordinateRenderTest, AGrainOfOneIsTodaysNoiseAndCoarserGrainsChangeThePicture) {
  const NodeFieldData field = stretchedField();
  // The picture's rows and cols are 0 here, and the intensity buffers below are sized to the
  // field's 18 × 27.
  RenderOptions options = coordinateOptions(field, 0, 0);
  auto renderSeeded = [&](int grain) {
    auto grid = std::make_unique<RegGrid>(field.rows, field.cols);
    for (int k = 0; k < field.rows * field.cols; ++k) {
      grid->vectors.data()[k] = {field.uv[2 * k], field.uv[2 * k + 1], 0.0};
    }
    // A source whose texture comes from a seed, as the runner's and the module's do.
    class Seeded : public FilledGridSource {
     public:
      using FilledGridSource::FilledGridSource;
      void fillTexture(RegGrid& picture, const RegGrid&, int g) override {
        // Noise comes from seed 99 at the requested grain.
        fillGrainedNoise(picture, 99, g);
      }
    };
    Seeded source(std::move(grid));
    options.grain = grain;
    std::vector<double> intensity(static_cast<std::size_t>(field.rows) * field.cols);
    RenderTargets targets;
    targets.intensity = intensity;
    render(source, options, targets);
    return intensity;
  };
  // Same seed, 99, so a grain of 1 must reproduce this uniform noise exactly.
  const std::vector<int> seedNoise = noise(field.rows, field.cols, 99);
  const Rendering plain = render(field.rows, field.cols, field.uv, seedNoise, options);
  const std::vector<double> one = renderSeeded(1);
  ASSERT_EQ(one.size(), plain.intensity.size());
  for (std::size_t p = 0; p < one.size(); ++p) {
    // Only positions where both are NaN are skipped; every other position must agree bit for bit.
    if (!std::isnan(one[p]) || !std::isnan(plain.intensity[p])) {
      ASSERT_EQ(one[p], plain.intensity[p]) << p;
    }
  }
  const std::vector<double> four = renderSeeded(4);
  std::size_t differ = 0;
  for (std::size_t p = 0; p < one.size(); ++p) differ += four[p] != one[p] ? 1 : 0;
  // A grain of 4 must change more than half of the intensities.
  EXPECT_GT(differ, one.size() / 2);
}

}  // namespace
}  // namespace fastlic
