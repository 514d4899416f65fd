/*
 * Checks the LIC parameter rules: validateLicParameters must refuse each bad value with a
 * std::invalid_argument that names the parameter and its range, and must accept every range's
 * edges. Each bad case starts from default LicParameters, changes only the fields under test, and
 * validates against a 3 x 4 grid, which is the shape the mask cases count against. A last test
 * checks the weights each kernel shape yields at half-length 2.
 */
#include "fastlic/lic/lic_parameters.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace fastlic {
namespace {

// The spoiler is a captureless lambda turned into a function pointer, so the whole table can be a
// constant array; named only has to appear somewhere in the message.
struct BadCase {
  const char* name;
  void (*spoil)(LicParameters&);
  const char* named;  // what the message must name
};

// Namespace-scope constants can be used inside the captureless spoilers without being captured.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const BadCase kBadCases[] = {
    {"half_length_0", [](LicParameters& p) { p.halfLength = 0; }, "half-length must be 1 to 1000"},
    {"half_length_1001", [](LicParameters& p) { p.halfLength = 1001; }, "half-length"},
    {"centres_negative", [](LicParameters& p) { p.centres = -1; }, "centres must be 0 to 1000"},
    {"centres_1001", [](LicParameters& p) { p.centres = 1001; }, "centres"},
    {"threshold_0", [](LicParameters& p) { p.threshold = 0; }, "threshold must be 1 to 1000000"},
    {"threshold_too_high", [](LicParameters& p) { p.threshold = 1000001; }, "threshold"},
    {"step_nan", [](LicParameters& p) { p.step = kNaN; }, "step must be finite"},
    {"step_zero", [](LicParameters& p) { p.step = 0.0; }, "step"},
    {"step_negative", [](LicParameters& p) { p.step = -0.5; }, "step"},
    {"step_infinite", [](LicParameters& p) { p.step = kInf; }, "step"},
    {"step_above_1e6", [](LicParameters& p) { p.step = 1.0000001e6; }, "step"},
    {"one_weight",
     [](LicParameters& p) {
       p.kernel = LicKernelShape::kWeights;
       p.weights = {1.0};
     },
     "kernel weights"},
    {"even_weights",
     [](LicParameters& p) {
       // Four weights can never be 2 * half-length + 1, whatever the half-length.
       p.kernel = LicKernelShape::kWeights;
       p.weights = {1.0, 2.0, 2.0, 1.0};
     },
     "kernel weights"},
    {"weights_disagree_with_half_length",
     [](LicParameters& p) {
       p.kernel = LicKernelShape::kWeights;
       // Half-length 2 needs five weights, so three is a wrong count, and the message must show
       // the expected count worked out.
       p.halfLength = 2;
       p.weights = {1.0, 2.0, 1.0};
     },
     "2 * half-length + 1 = 5"},
    {"negative_weight",
     [](LicParameters& p) {
       p.kernel = LicKernelShape::kWeights;
       p.halfLength = 1;
       p.weights = {1.0, 2.0, -0.5};
     },
     "non-negative"},
    {"nan_weight",
     [](LicParameters& p) {
       p.kernel = LicKernelShape::kWeights;
       p.halfLength = 1;
       p.weights = {kNaN, 2.0, 1.0};
     },
     "finite"},
    {"zero_middle_weight",
     [](LicParameters& p) {
       // Only the middle weight has to be positive; zeros elsewhere are accepted, as the edge test
       // shows.
       p.kernel = LicKernelShape::kWeights;
       p.halfLength = 1;
       p.weights = {1.0, 0.0, 1.0};
     },
     "middle weight must be positive"},
    {"weights_without_the_weight_kernel",
     [](LicParameters& p) {
       // The kernel shape is left at its default, so weights given without kWeights are refused.
       p.weights = {1.0, 1.0, 1.0};
     },
     "kernel weights"},
    {"unknown_kernel", [](LicParameters& p) { p.kernel = static_cast<LicKernelShape>(9); },
     "kernel must be"},
    {"unknown_row_boundary", [](LicParameters& p) { p.rowBoundary = static_cast<LicBoundary>(5); },
     "row boundary"},
    {"unknown_column_boundary",
     [](LicParameters& p) { p.colBoundary = static_cast<LicBoundary>(5); }, "column boundary"},
    {"unknown_mask", [](LicParameters& p) { p.mask = static_cast<LicMask>(7); }, "mask"},
    {"mask_cells_without_the_cell_mask",
     [](LicParameters& p) {
       // Mask cells given while the mask kind is left at its default are refused.
       p.maskCells = {0, 1};
     },
     "mask"},
    {"mask_of_the_wrong_shape",
     [](LicParameters& p) {
       p.mask = LicMask::kCells;
       // The 3 x 4 grid passed to the validator needs 12 cells, so 11 is refused.
       p.maskCells.assign(11, 0);
     },
     "mask must have rows x cols = 3 x 4 cells; got 11"},
    {"iterations_0", [](LicParameters& p) { p.iterations = 0; }, "iterations must be 1 to 100"},
    {"iterations_101", [](LicParameters& p) { p.iterations = 101; }, "iterations"},
};

TEST(LicParametersTest, BadValuesAreRefusedWithTheParameterAndItsRange) {
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(c.name);
    LicParameters p;
    c.spoil(p);
    // try and catch are used instead of EXPECT_THROW so that the message text can be checked.
    try {
      validateLicParameters(p, 3, 4);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
  }
}

TEST(LicParametersTest, TheEdgesOfEveryRangeAreAccepted) {
  // Each setter adjusts a default LicParameters and must then validate without throwing.
  const auto accepted = [](void (*set)(LicParameters&)) {
    LicParameters p;
    set(p);
    validateLicParameters(p, 3, 4);
  };
  EXPECT_NO_THROW(accepted([](LicParameters&) {}));
  EXPECT_NO_THROW(accepted([](LicParameters& p) { p.halfLength = 1; }));
  EXPECT_NO_THROW(accepted([](LicParameters& p) { p.halfLength = 1000; }));
  EXPECT_NO_THROW(accepted([](LicParameters& p) { p.centres = 0; }));
  EXPECT_NO_THROW(accepted([](LicParameters& p) { p.centres = 1000; }));
  EXPECT_NO_THROW(accepted([](LicParameters& p) { p.threshold = 1000000; }));
  EXPECT_NO_THROW(accepted([](LicParameters& p) { p.step = 1e6; }));
  // Step has no lower bound other than being above zero.
  EXPECT_NO_THROW(accepted([](LicParameters& p) { p.step = 1e-300; }));
  EXPECT_NO_THROW(accepted([](LicParameters& p) { p.iterations = 100; }));
  EXPECT_NO_THROW(accepted([](LicParameters& p) {
    p.kernel = LicKernelShape::kWeights;
    p.halfLength = 1;
    p.weights = {0.0, 1e-300, 0.0};
  }));
  EXPECT_NO_THROW(accepted([](LicParameters& p) {
    p.mask = LicMask::kCells;
    p.maskCells.assign(12, 1);  // every cell left out is a picture of background, not an error
  }));
}

// With half-length 2, the offsets k run from -2 to 2.
TEST(LicParametersTest, KernelShapesGiveTheirWeights) {
  LicParameters p;
  p.halfLength = 2;
  EXPECT_EQ(licKernelWeights(p), (std::vector<double>{1, 1, 1, 1, 1}));
  p.kernel = LicKernelShape::kTent;
  // The tent weight is h + 1 - |k|, which gives 3 at the middle and 1 at the ends.
  EXPECT_EQ(licKernelWeights(p), (std::vector<double>{1, 2, 3, 2, 1}));
  p.kernel = LicKernelShape::kParabola;
  // The parabola weight is (h + 1)^2 - k^2, so 9 - 4 = 5 at the ends and 9 - 1 = 8 next to the
  // middle.
  EXPECT_EQ(licKernelWeights(p), (std::vector<double>{5, 8, 9, 8, 5}));
  p.kernel = LicKernelShape::kWeights;
  p.weights = {0.25, 0, 3, 0, 7};
  // Explicit weights come back unchanged, zeros included.
  EXPECT_EQ(licKernelWeights(p), p.weights);
}

}  // namespace
}  // namespace fastlic
