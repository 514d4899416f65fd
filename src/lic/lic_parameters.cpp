/*
 * Checks LIC parameter sets against their ranges, builds the convolution weight list, and supplies
 * the fast preset and a test for the default picture. Every check goes through require, so a
 * validation call stops at the first failing rule and reports it as std::invalid_argument. The
 * grid-aware validateLicParameters runs the grid-independent checks first and then sizes the mask.
 * licKernelWeights relies on a set that has already passed validation.
 */
#include "fastlic/lic/lic_parameters.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace fastlic {

namespace {

// Checks run in order, so the message thrown names the first rule that fails.
void require(bool holds, const std::string& message) {
  if (!holds) throw std::invalid_argument(message);
}

void checkWeights(const LicParameters& p) {
  // The size a weight list must have, 2K + 1: K = 10 gives 21. halfLength is range-checked before
  // this runs, so the size_t arithmetic never sees a negative value.
  const std::size_t expected = 2 * static_cast<std::size_t>(p.halfLength) + 1;
  if (p.kernel != LicKernelShape::kWeights) {
    require(p.weights.empty(), "kernel weights are given only with the weight-list kernel");
    return;
  }
  // An even or too-short list gets this message before the count check can report it.
  require(p.weights.size() >= 3 && p.weights.size() % 2 == 1,
          "kernel weights must be an odd number of weights, at least 3; got " +
              std::to_string(p.weights.size()));
  require(p.weights.size() == expected,
          "kernel weights must number 2 * half-length + 1 = " + std::to_string(expected) +
              "; got " + std::to_string(p.weights.size()));
  for (std::size_t k = 0; k < p.weights.size(); ++k) {
    const double w = p.weights[k];
    require(
        std::isfinite(w) && w >= 0.0,
        "kernel weights must be finite and non-negative; weight " + std::to_string(k) + " is not");
  }
  // The middle weight sits at size / 2, index 10 of 21, which is the weight of the centre sample
  // (k = 0).
  require(p.weights[p.weights.size() / 2] > 0.0,
          "kernel weights: the middle weight must be positive");
}

}  // namespace

LicParameters fastPreset() {
  LicParameters p;
  // Only centres and threshold differ from the defaults.
  p.centres = 20;
  p.threshold = 2;
  return p;
}

void validateLicParameters(const LicParameters& p) {
  require(p.halfLength >= 1 && p.halfLength <= 1000, "half-length must be 1 to 1000");
  require(p.centres >= 0 && p.centres <= 1000, "centres must be 0 to 1000");
  require(p.threshold >= 1 && p.threshold <= 1000000, "threshold must be 1 to 1000000");
  require(std::isfinite(p.step) && p.step > 0.0 && p.step <= 1e6,
          "step must be finite, above 0 and at most 1e6");
  switch (p.kernel) {
    case LicKernelShape::kBox:
    case LicKernelShape::kTent:
    case LicKernelShape::kParabola:
    case LicKernelShape::kWeights:
      break;
    // Catches enum values outside the four named shapes, such as one cast from an integer.
    default:
      throw std::invalid_argument("kernel must be box, tent, parabola or a list of weights");
  }
  checkWeights(p);
  const auto boundaryKnown = [](LicBoundary b) {
    return b == LicBoundary::kPeriodic || b == LicBoundary::kClosed;
  };
  require(boundaryKnown(p.rowBoundary), "row boundary must be periodic or closed");
  require(boundaryKnown(p.colBoundary), "column boundary must be periodic or closed");
  require(p.mask == LicMask::kNone || p.mask == LicMask::kCells || p.mask == LicMask::kNonFinite,
          "mask must be none, an array of cells or nan");
  require(p.mask == LicMask::kCells || p.maskCells.empty(),
          "mask cells are given only with the mask of cells");
  require(p.iterations >= 1 && p.iterations <= 100, "iterations must be 1 to 100");
}

void validateLicParameters(const LicParameters& p, int rows, int cols) {
  validateLicParameters(p);
  // Only a mask of cells carries per-cell data whose size depends on the grid.
  if (p.mask != LicMask::kCells) return;
  // Computed in size_t so that rows x cols cannot overflow int.
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  require(p.maskCells.size() == cells, "mask must have rows x cols = " + std::to_string(rows) +
                                           " x " + std::to_string(cols) + " cells; got " +
                                           std::to_string(p.maskCells.size()));
}

// Tent with K = 2 gives 1, 2, 3, 2, 1; parabola gives 9 - d², that is 5, 8, 9, 8, 5; box falls to
// the default branch and gives ones.
std::vector<double> licKernelWeights(const LicParameters& p) {
  if (p.kernel == LicKernelShape::kWeights) return p.weights;
  const int k = p.halfLength;
  std::vector<double> weights;
  weights.reserve(2 * static_cast<std::size_t>(k) + 1);
  for (int d = -k; d <= k; ++d) {
    const int distance = d < 0 ? -d : d;
    switch (p.kernel) {
      case LicKernelShape::kTent:
        weights.push_back(static_cast<double>(k + 1 - distance));
        break;
      case LicKernelShape::kParabola:
        weights.push_back(static_cast<double>((k + 1) * (k + 1) - d * d));
        break;
      default:
        weights.push_back(1.0);
        break;
    }
  }
  return weights;
}

// Weights and mask cells are left out of the comparison, since the defaults use neither.
bool isDefaultPicture(const LicParameters& p) {
  const LicParameters defaults;
  return p.halfLength == defaults.halfLength && p.centres == defaults.centres &&
         p.threshold == defaults.threshold && p.step == defaults.step &&
         p.kernel == LicKernelShape::kBox && p.rowBoundary == LicBoundary::kPeriodic &&
         p.colBoundary == LicBoundary::kPeriodic && p.mask == LicMask::kNone && !p.headless &&
         p.iterations == 1;
}

}  // namespace fastlic
