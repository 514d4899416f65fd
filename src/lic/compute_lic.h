#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "fastlic/grid/reg_grid.h"
#include "fastlic/lic/lic_parameters.h"
#include "fastlic/lic/streamline.h"
#include "fastlic/lic/streamline_filters.h"

namespace fastlic {

/// The ways the pass can run; every one gives the same bits. kLookup is the straightforward
/// evaluation through traceStreamline, seedConvolve and the advance steps, one cell at a time on
/// the calling thread; the others trace batches of seeds through a per-pass lookup table with the
/// instruction set they are named after (kPortable in plain code, for any processor).
enum class LicKernel { kAuto, kAvx512, kAvx2, kSse2, kPortable, kLookup };

/// A kernel of this build and whether this processor can run it.
struct LicKernelInfo {
  LicKernel kernel;
  const char* name;
  bool available;
};

/// Every kernel of the build but kAuto, fastest first, each with whether it can run here.
std::vector<LicKernelInfo> licKernels();

/// The kernels that can run on this processor, fastest first; kAuto runs the first.
std::vector<LicKernelInfo> availableLicKernels();

/// The kernel of a name: "auto", "avx512", "avx2", "sse2", "portable" or "lookup"; nothing for any
/// other name.
std::optional<LicKernel> licKernelNamed(std::string_view name);

/// The most threads a pass may be asked for.
inline constexpr int kMostLicThreads = 1024;

/// The thread count of the options run and the Python calls when none is asked for: every
/// processor this process may run on (its affinity mask, where the system has one, else
/// std::thread::hardware_concurrency), 1 to kMostLicThreads. LicOptions itself defaults to one
/// thread, as the fixed run does.
int defaultLicThreads();

/// How a pass runs; none of it changes a single bit of the result. What the pass computes is
/// LicParameters.

struct LicOptions {
  /// The kernel to run; kAuto takes the fastest this processor offers.
  LicKernel kernel = LicKernel::kAuto;
  /// Threads the pass may use, 1 to kMostLicThreads, each one run; the result is the same at every
  /// count. kLookup always runs on the calling thread alone.
  int threads = 1;
  /// Called now and then from the calling thread with the fraction of cells done, 0 to 1.
  std::function<void(double)> progress;
  /// Whether the caller needs the grid's vectors no more: the pass may then keep its lookup table
  /// in their memory instead of taking more, and leaves grid.vectors empty when it does.
  bool vectorsDisposable = false;
};

/// The line integral convolution of grid's texture (its realTexture where it has one) along its
/// field: every cell whose hit count is below the threshold when its row-major turn comes traces
/// a streamline and records 2C + 1 filtered means along it; then every sum becomes a mean. NaN
/// and infinite vectors are followed as the arithmetic has it (a position that becomes NaN
/// locates outside from then on). Cells left out by the mask seed nothing, receive nothing and
/// end with hits 0 and accum NaN. With several iterations, each pass after the first convolves
/// the means of the one before, and hits and accum hold the last pass's. Expects hits and accum
/// all zero. Touches nothing but grid, so passes over different grids may run on different
/// threads at once. Throws std::invalid_argument, before touching grid, when a parameter is out
/// of its range (see validateLicParameters), options.threads is outside 1 to 1024 or options.kernel
/// cannot run on this processor; throws std::overflow_error, leaving grid partly summed, when more
/// results than an int holds fall in one cell (possible only where C h passes 500 on grids of over
/// a million cells).
void computeLIC(RegGrid& grid, const LicParameters& parameters, const LicOptions& options = {});

/// computeLIC with the default parameters: the fixed picture.
void computeLIC(RegGrid& grid, const LicOptions& options = {});

/// computeLIC on CurrentGrid, with the default options (one thread).
void computeLIC();

/// The mean of the samples pointAt(-10)..pointAt(10) that lie inside, recorded in the seed's cell.
/// count receives the number of samples inside; the result is returned (0.0, unrecorded, if the
/// seed lies outside).
double seedConvolve(RegGrid& grid, const Streamline& s, int& count);

/// Moves the running mean from centre m - 1 to centre m (1..9) by one entering and one leaving
/// sample, and records it in the cell of pointAt(m). Nothing changes when that point is outside.
void advanceForward(RegGrid& grid, const Streamline& s, double& value, int m, int& count);

/// The mirror of advanceForward for m from -1 to -9.
void advanceBackward(RegGrid& grid, const Streamline& s, double& value, int m, int& count);

/// Divides every cell's accumulated sum by its hit count.
void normalizeAccumulators(RegGrid& grid);

}  // namespace fastlic
