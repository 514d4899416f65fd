#pragma once

#include <cstdint>
#include <vector>

namespace fastlic {

/// The shape of the convolution's weights w(k), k = -K..K.
enum class LicKernelShape {
  kBox,       // w(k) = 1, filtered incrementally
  kTent,      // w(k) = K + 1 - |k|
  kParabola,  // w(k) = (K + 1)^2 - k^2
  kWeights,   // LicParameters::weights, 2K + 1 of them
};

/// How positions along one axis are located.
enum class LicBoundary {
  kPeriodic,  // truncate, add the size, remainder: one size of wrap-around either way
  kClosed,    // inside when 0 <= p < size as real numbers; the index is p truncated
};

/// Which cells hold no data.
enum class LicMask {
  kNone,
  kCells,      // LicParameters::maskCells, row-major, non-zero = left out
  kNonFinite,  // the cells whose vector has a NaN or infinite component
};

/// What the LIC pass computes; every value but the defaults changes the picture. The defaults are
/// the fixed picture: 10, 9, 12, 0.5, box, periodic on both axes, no mask, directed field, one
/// pass.
struct LicParameters {
  /// K: a result centred on streamline point c averages the samples c - K .. c + K; 1 to 1000.
  int halfLength = 10;
  /// C: results are recorded at the seed and at C centres on each side; 0 to 1000. The tracer
  /// takes K + C steps each way.
  int centres = 9;
  /// A cell seeds a streamline while fewer results than this have been recorded in it; 1 to
  /// 1000000.
  int threshold = 12;
  /// The tracer's step length in cells, finite, above 0 and at most 1e6.
  double step = 0.5;
  LicKernelShape kernel = LicKernelShape::kBox;
  /// With kWeights: 2 halfLength + 1 finite, non-negative weights whose middle one is positive.
  /// Empty otherwise.
  std::vector<double> weights;
  LicBoundary rowBoundary = LicBoundary::kPeriodic;
  LicBoundary colBoundary = LicBoundary::kPeriodic;
  LicMask mask = LicMask::kNone;
  /// With LicMask::kCells: rows x cols flags in row-major order, non-zero for a cell left out.
  std::vector<std::uint8_t> maskCells;
  /// Whether v and -v are the same direction (polarization, stress, director fields).
  bool headless = false;
  /// Pass n + 1 convolves pass n's intensities instead of the texture; 1 to 100.
  int iterations = 1;
};

/// The fast preset: a picture hard to tell from the default's (intensities correlated at least
/// 0.95 on the sample flows) for a fraction of the work, by the method's own means of speed: each
/// streamline records results along more of its length, so a lower threshold leaves fewer cells
/// to seed one.
LicParameters fastPreset();

/// Throws std::invalid_argument naming the first parameter out of its range, and the range.
/// Checks everything that does not depend on the grid.
void validateLicParameters(const LicParameters& parameters);

/// validateLicParameters, and also that a mask of cells has rows x cols entries.
void validateLicParameters(const LicParameters& parameters, int rows, int cols);

/// The weights w(-K) .. w(K) of a valid parameter set, as doubles; box gives 2K + 1 ones.
std::vector<double> licKernelWeights(const LicParameters& parameters);

/// Whether the parameters are today's fixed picture (mask cells and weights aside, which the
/// defaults do not use).
bool isDefaultPicture(const LicParameters& parameters);

}  // namespace fastlic
